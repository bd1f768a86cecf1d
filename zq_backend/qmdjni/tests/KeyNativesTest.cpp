// The natives of kvt_zq_qmd.QMDKey, QMDForeignKey and QMDKeyMap in the real
// virtual machine beside a control database: a key stored and loaded, the
// needs-ALTER flag set without a statement, the three Vectors of
// createKeyMaps (empty, null, filled; the GUI's pairs stay the GUI's), the
// comparison of pairs, a foreign key without a primary key, foreign Vector
// elements refused, and the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ForeignKey.h"
#include "KeyMap.h"
#include "NativeSweep.h"
#include "ZQOdbcCursor.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDForeignKey.h"
#include "kvt_zq_qmd_QMDKey.h"
#include "kvt_zq_qmd_QMDKeyMap.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

class QmdjniKeyNatives : public qmdjnitest::StepNativesTest {
protected:
    void TearDown() override {
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        StepNativesTest::TearDown();
    }
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jobject newKey() { return kept(owner("kvt_zq_qmd/QMDKey", &Java_kvt_1zq_1qmd_QMDKey_peerInitialize)); }
    jobject newForeignKey() {
        return kept(owner("kvt_zq_qmd/QMDForeignKey", &Java_kvt_1zq_1qmd_QMDForeignKey_peerInitialize));
    }
    jobject newPair(long orderNo) {
        jobject p = kept(owner("kvt_zq_qmd/QMDKeyMap", &Java_kvt_1zq_1qmd_QMDKeyMap_peerInitialize));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKeyMap_setOrderNo(jenv, p, orderNo)), 0);
        return p;
    }
    // A foreign key of the source "ZQJNI warehouse" and table "T.TGT", stored.
    jobject storedForeignKey() {
        jobject k = newForeignKey();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, k, jstr("ZQJNI FK"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setIRName(jenv, k, jstr("ZQJNI warehouse"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setDRName(jenv, k, jstr("T.TGT"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_create(jenv, k, JNI_TRUE)), 0);
        return k;
    }
    jobject ids(std::initializer_list<const char*> values) {
        std::vector<jobject> wrappers;
        for (const char* v : values) wrappers.push_back(kept(idWrapper(v)));
        jobject vector = vectorOf({});
        jclass vectorClass = findClass("java/util/Vector");
        jmethodID add = jenv->GetMethodID(vectorClass, "addElement", "(Ljava/lang/Object;)V");
        for (jobject w : wrappers) {
            jenv->CallVoidMethod(vector, add, w);
            EXPECT_EQ(takeException(), "");
        }
        return vector;
    }
    long long pairRows() { return db().number("SELECT count(*) FROM " + db().table("KeyMap")); }

private:
    std::vector<jobject> made_;
};

TEST_F(QmdjniKeyNatives, KeyStoredAndLoadedWithItsNames) {
    jobject k = newKey();
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDKey_isValid(jenv, k));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setIRName(jenv, k, jstr("ZQJNI source"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setDRName(jenv, k, jstr("S.T1"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setDRName(jenv, newKey(), jstr("S.A&B"))),
              qmd::kAmpersandInName);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_create(jenv, k, JNI_TRUE)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDKey_isValid(jenv, k));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_update(jenv, k)), 0);

    jobject loaded = newKey();
    jobject id = kept(idWrapper(idOf(k)));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_retrieveId(jenv, loaded, id)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDKey_isValid(jenv, loaded));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDKey_getIRName(jenv, loaded)), "ZQJNI source");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDKey_getDRName(jenv, loaded)), "S.T1");
}

TEST_F(QmdjniKeyNatives, NeedsAlterSetAndResetWithoutAStatement) {
    for (jobject k : {newKey(), newForeignKey()}) {
        const std::uint32_t before = ZQOdbcCursor::executeCount.load();
        Java_kvt_1zq_1qmd_QMDKey_makeNeedsAlter(jenv, k);
        EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDKey_getNeedsAlter(jenv, k));
        Java_kvt_1zq_1qmd_QMDKey_resetNeedsAlter(jenv, k);
        EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDKey_getNeedsAlter(jenv, k));
        Java_kvt_1zq_1qmd_QMDKey_makeNeedsAlter(jenv, k);
        EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDKey_getNeedsAlter(jenv, k));
        EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before);
    }
}

TEST_F(QmdjniKeyNatives, CreateKeyMapsPassesEmptyNullAndFilledListsAndLeavesThePairsTheGUIs) {
    jobject fk = storedForeignKey();
    ForeignKey direct;
    // The library decides what empty and missing lists mean: the same answer as its own call.
    ZQLIST<KeyMap*> noPairs;
    ZQLIST<DIRId> noIds;
    const int emptyCode = direct.create(1) == 0 ? direct.createKeyMaps(&noPairs, &noIds, &noIds).GetCode() : -1;
    const int nullCode = direct.createKeyMaps(nullptr, nullptr, nullptr).GetCode();
    EXPECT_NE(emptyCode, 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDForeignKey_createKeyMaps(jenv, fk, vectorOf({}), vectorOf({}),
                                                                        vectorOf({}))),
              emptyCode);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDForeignKey_createKeyMaps(jenv, fk, nullptr, nullptr, nullptr)),
              nullCode);
    // Two pairs and one column list short: the library counts the lists it was given.
    jobject first = newPair(1), second = newPair(2);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDForeignKey_createKeyMaps(
                  jenv, fk, vectorOf({first, second}), ids({"A000000001", "A000000002"}), ids({"A000000003"}))),
              qmd::kPairColumnsMiss);
    EXPECT_EQ(pairRows(), 0);

    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDForeignKey_createKeyMaps(jenv, fk, vectorOf({first, second}),
                                                                        ids({"A000000001", "A000000002"}),
                                                                        ids({"A000000003", "A000000004"}))),
              0);
    EXPECT_EQ(pairRows(), 2);
    // The GUI's pairs: still owned by their wrappers, still usable.
    for (auto [pair, orderNo] : {std::pair{first, 1}, std::pair{second, 2}}) {
        EXPECT_EQ(flagsOf(pair), 1);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDKeyMap_getOrderNo(jenv, pair), orderNo);
    }
    // The stored pairs, listed by their key; each names the key it belongs to.
    jobject walker = newPair(0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKeyMap_listFirstByRef(jenv, walker, fk)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDKeyMap_getOrderNo(jenv, walker), 1);
    jobject rc = newRc();
    jobject owner = Java_kvt_1zq_1qmd_QMDKeyMap_getForeignKey(jenv, walker, rc);
    ASSERT_NE(owner, nullptr) << recordTexts(rc);
    EXPECT_EQ(flagsOf(owner), 0);
    EXPECT_EQ(idOf(owner), idOf(fk));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDKey_getDRName(jenv, owner)), "T.TGT");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKeyMap_listNext(jenv, walker)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDKeyMap_getOrderNo(jenv, walker), 2);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKeyMap_listNext(jenv, walker)), qmd::kNotFound);
}

TEST_F(QmdjniKeyNatives, CompareKeyMapsIsTrueForANonZeroAnswer) {
    jobject fk = storedForeignKey();
    jobject unstored = newForeignKey();
    struct Case {
        const char* name;
        jobject key;
        jobject pair;  // the one pair given, or none
        bool nullVector;
        bool same;
        int code;
    };
    const Case cases[] = {
        {"no pairs stored, none given: answer 1", fk, nullptr, false, true, 0},
        {"no pairs stored, a null Vector: answer 1", fk, nullptr, true, true, 0},
        {"no pairs stored, one given: answer 0", fk, newPair(1), false, false, 0},
        {"a key never stored: answer 0", unstored, nullptr, false, false, qmd::kNotStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobject vector = c.pair ? vectorOf({c.pair}) : vectorOf({});
        jobject rc = newRc();
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDForeignKey_compareKeyMaps(jenv, c.key, c.nullVector ? nullptr : vector, rc),
                  c.same ? JNI_TRUE : JNI_FALSE);
        EXPECT_EQ(codeOf(rc), c.code) << recordTexts(rc);
    }
}

TEST_F(QmdjniKeyNatives, GetPrimaryKeyOfAForeignKeyWithoutOneIsNull) {
    jobject fk = storedForeignKey();
    jobject rc = newRc();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDForeignKey_getPrimaryKey(jenv, fk, rc), nullptr);
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    jobject pair = newPair(1);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDKeyMap_getPrimaryKey(jenv, pair, rc), nullptr);
}

TEST_F(QmdjniKeyNatives, AForeignOrFinalisedVectorElementFailsTheCallWithNothingStored) {
    jobject fk = storedForeignKey();
    jobject finalised = newPair(1);
    Java_kvt_1zq_1qmd_QMDKeyMap_peerFinalize(jenv, finalised);
    jobject live = newPair(2);
    jobject anId = kept(idWrapper("A000000001"));
    struct Case {
        const char* name;
        jobject pairs, primary, foreign;
    };
    const Case cases[] = {
        {"a finalised pair", vectorOf({finalised}), ids({"A000000001"}), ids({"A000000002"})},
        {"an id among the pairs", vectorOf({anId}), ids({"A000000001"}), ids({"A000000002"})},
        {"a null pair", vectorOf({nullptr}), ids({"A000000001"}), ids({"A000000002"})},
        {"a pair among the ids", vectorOf({live}), vectorOf({live}), ids({"A000000002"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobject rc = Java_kvt_1zq_1qmd_QMDForeignKey_createKeyMaps(jenv, fk, c.pairs, c.primary, c.foreign);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject) << recordTexts(rc);
        EXPECT_EQ(commentOf(rc), "invalid native handle");
        jobject keymapRc = Java_kvt_1zq_1qmd_QMDKeyMap_createKeyMaps(jenv, live, fk, c.pairs, c.primary, c.foreign);
        EXPECT_EQ(codeOf(keymapRc), qmd::kNullObject) << recordTexts(keymapRc);
        jobject compared = newRc();
        EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDForeignKey_compareKeyMaps(jenv, fk, c.pairs, compared));
        EXPECT_EQ(pairRows(), 0);
    }
}

TEST_F(QmdjniKeyNatives, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDKey", "kvt_zq_qmd.QMDForeignKey", "kvt_zq_qmd.QMDKeyMap"}),
                IsEmpty());
}

}  // namespace
