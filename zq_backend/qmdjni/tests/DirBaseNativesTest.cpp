// The natives of kvt_zq_qmd.QMDDIRBase in the real virtual machine beside a
// control database: the live-instance counters against the library's own,
// the creation state of a new object, the kind names, retrieval by id and
// kind (an owning result), collections, the id copy, the texts, and the
// refusals of invalid handles. And the sweep over the class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DIRBase.h"
#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDDRCorrelation.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

class QmdjniDirBase : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    jclass base() { return findClass("kvt_zq_qmd/QMDDIRBase"); }
    jint counter(int kind) { return Java_kvt_1zq_1qmd_QMDDIRBase_getInstCounter(jenv, base(), kind); }
    jobject newBase() { return owner("kvt_zq_qmd/QMDDIRBase", &Java_kvt_1zq_1qmd_QMDDIRBase_peerInitialize); }
    jobject id(const std::string& value) {
        jobject wrapper = allocWrapper("kvt_zq_qmd/QMDDIRId");
        Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(jenv, wrapper, jstr(value));
        return wrapper;
    }
    std::string idOf(jobject object) {
        jobject copy = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, object);
        EXPECT_NE(copy, nullptr);
        if (!copy) return {};
        const std::string value = text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, copy));
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, copy);
        return value;
    }
};

TEST_F(QmdjniDirBase, TheAttributeCounterFollowsItsWrappersObject) {
    const unsigned before = DIRBase::getInstCounter(DIRBase::AttributeType);
    EXPECT_EQ(counter(6), static_cast<jint>(before));
    jobject column = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
    EXPECT_EQ(counter(6), static_cast<jint>(before + 1));
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AttributeType), before + 1);
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, column);
    EXPECT_EQ(counter(6), static_cast<jint>(before));
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AttributeType), before);
    for (int outside : {-1, DIRBase::kKinds, 1 << 30}) EXPECT_EQ(counter(outside), 0) << outside;
}

TEST_F(QmdjniDirBase, ANewObjectIsNotCreatedAndNothingIsThrownIntoTheMachine) {
    jobject object = newBase();
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRBase_isCreated(jenv, object));
    EXPECT_FALSE(jenv->ExceptionCheck());
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, object), 0);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, object);
}

TEST_F(QmdjniDirBase, KindNamesBothWays) {
    const struct {
        int kind;
        const char* text;
    } names[] = {{6, "Attribute"}, {1, "BusinessView"}, {32, "DRCorrelation"}, {0, "None"}, {33, "None"}, {-5, "None"}};
    for (const auto& n : names)
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_objectTypeToString(jenv, base(), n.kind)), n.text) << n.kind;
    const struct {
        const char* text;
        int kind;
    } kinds[] = {{"Attribute", 6}, {"DRCorrelation", 32}, {"attribute", 0}, {"None", 0}, {"", 0}, {"Attribute ", 0}};
    for (const auto& k : kinds)
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_objectTypeFromString(jenv, base(), jstr(k.text)), k.kind) << k.text;
}

TEST_F(QmdjniDirBase, IsNotFoundOnlyFor3142InTheMetadataDomain) {
    const struct {
        int code;
        int domain;
        bool notFound;
    } cases[] = {{3142, 2, true}, {3142, 3, false}, {3141, 2, false}, {0, 2, false}};
    for (const auto& c : cases) {
        jobject rc = newRc();
        Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, c.code);
        Java_kvt_1zq_1com_ZQRC_setDomainType(jenv, rc, c.domain);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_isNotFound(jenv, base(), rc), c.notFound) << c.code << "/" << c.domain;
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
    }
}

TEST_F(QmdjniDirBase, RetrieveIdBaseGivesTheCallerTheObject) {
    const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
    const jint before = counter(DIRBase::DataResourceType);
    jobject rc = newRc();
    jobject table = Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(jenv, base(), id(stored.table), 5, rc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(flagsOf(table), 1);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, table), 5);
    EXPECT_EQ(idOf(table), stored.table);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRBase_isCreated(jenv, table)) << "read, not inserted";
    EXPECT_EQ(counter(DIRBase::DataResourceType), before + 1);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, table);
    EXPECT_EQ(counter(DIRBase::DataResourceType), before) << "its peerFinalize frees it";

    // No row, and a kind without a class: no object, the reason in rc.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(jenv, base(), id("T999999999"), 5, rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNotFound);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(jenv, base(), id(stored.table), 11, rc), nullptr);
    EXPECT_NE(codeOf(rc), 0);
    EXPECT_EQ(counter(DIRBase::DataResourceType), before);
}

TEST_F(QmdjniDirBase, CollectionsByNameAndSide) {
    jobject correlation = owner("kvt_zq_qmd/QMDDRCorrelation", &Java_kvt_1zq_1qmd_QMDDRCorrelation_peerInitialize);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getCollection(jenv, correlation, jstr("NO_SUCH_RELATION"), JNI_FALSE),
              nullptr);
    jobject steps = Java_kvt_1zq_1qmd_QMDDIRBase_getCollection(jenv, correlation, jstr("BV_TO_Correlation"), JNI_TRUE);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(flagsOf(steps), 0) << "borrowed: the correlation owns it";
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getCollection(jenv, correlation, jstr("BV_TO_Correlation"), JNI_FALSE),
              nullptr)
        << "the other side";

    // A collection registered with its owner is never registered again:
    // not with another object, not with its owner a second time.
    jobject other = newBase();
    Java_kvt_1zq_1qmd_QMDDIRBase_addCollection(jenv, other, steps);
    Java_kvt_1zq_1qmd_QMDDIRBase_addCollection(jenv, correlation, steps);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getCollection(jenv, other, jstr("BV_TO_Correlation"), JNI_TRUE), nullptr);
    // Its owner gone, the collection's handle is stale: nothing is reached.
    Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, correlation);
    Java_kvt_1zq_1qmd_QMDDIRBase_addCollection(jenv, other, steps);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getCollection(jenv, other, jstr("BV_TO_Correlation"), JNI_TRUE), nullptr);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, other);
}

TEST_F(QmdjniDirBase, GetDIRIdAndGetUpdateTsAreCopies) {
    jobject correlation = owner("kvt_zq_qmd/QMDDRCorrelation", &Java_kvt_1zq_1qmd_QMDDRCorrelation_peerInitialize);
    jobject before = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, correlation);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(flagsOf(before), 1);
    jobject stamp = Java_kvt_1zq_1qmd_QMDDIRBase_getUpdateTs(jenv, correlation);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(flagsOf(stamp), 1);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_create(jenv, correlation, JNI_TRUE)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, before)), "XXXXXXXXXX") << "the object's new id is not in it";
    EXPECT_NE(idOf(correlation), "XXXXXXXXXX");
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, before);
    Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, correlation);
}

TEST_F(QmdjniDirBase, TextsAndTheirLimits) {
    jobject object = newBase();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, object, jstr("ZQJNI name"))), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, object)), "ZQJNI name");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, object, jstr(std::string(81, 'n')))),
              qmd::kTooLong);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, object)), "ZQJNI name") << "kept";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setShortDescription(jenv, object, jstr("short"))), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getShortDescription(jenv, object)), "short");
    Java_kvt_1zq_1qmd_QMDDIRBase_setLongDescription(jenv, object, jstr("a long description"));
    jobject rc = newRc();
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getLongDescription(jenv, object, rc)), "a long description");
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getUpdateId(jenv, object)), "");
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, object);
}

TEST_F(QmdjniDirBase, InvalidHandlesAreRefused) {
    jobject forged = allocWrapper("kvt_zq_qmd/QMDDIRBase");
    jenv->SetIntField(forged, jenv->GetFieldID(base(), "peer", "I"), 0x7fff0001);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, forged)), "");
    jobject refused = Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, forged, jstr("x"));
    EXPECT_EQ(codeOf(refused), qmd::kNullObject);
    EXPECT_EQ(domainOf(refused), 2);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, forged), nullptr);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRBase_isCreated(jenv, forged));
    // An object of another class is no insert list.
    jobject object = newBase();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLInsert(jenv, object, JNI_TRUE, object, 0)), qmd::kNullObject);
    jobject rc = newRc();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(jenv, base(), object, 5, rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, object);
}

TEST_F(QmdjniDirBase, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDIRBase"},
                                         {.copies = {"getDIRId", "getUpdateTs", "retrieveIdBase"}, .skipped = {}}),
                IsEmpty());
}

}  // namespace
