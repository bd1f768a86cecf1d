// The natives of kvt_zq_qmd.QMDDIRString and QMDDIRBinary beside a control
// database: names cut to the 19 bytes of the library's field on a
// character boundary, texts and bytes stored under an owner and read back
// by a fresh holder, the byte-array rules, and an owner that is unset or
// gone. And the sweep over both classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_qmd_QMDDIRBinary.h"
#include "kvt_zq_qmd_QMDDIRString.h"
#include "kvt_zq_qmd_QMDDRCorrelation.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

// The natives are called as plain C functions with the fixture's jenv, so each check passes
// through the JNI layer on its way to the control database. A correlation stored at set-up is the
// owner, and a value is found by that owner together with its name. The helpers build holders from
// such a pair, write through one holder and read through another, which shows that a value came
// from its row and not from memory. Holders made in a test are finalized by hand, and the shared
// owner goes last, at tear-down.
class QmdjniDirValues : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        // A fatal failure inside the base set-up leaves only that function, so it has to be asked
        // for here; otherwise storedOwner would run without a working machine or database.
        if (HasFatalFailure()) return;
        owner_ = storedOwner();
    }
    void TearDown() override {
        // The test framework calls TearDown even when SetUp stopped early, and then owner_ is
        // still null. The peer is freed before the base tear-down, while jenv is still usable.
        if (owner_) Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, owner_);
        DirFixture::TearDown();
    }

    // A stored correlation, whose id keys the values.
    jobject storedOwner() {
        jobject c = owner("kvt_zq_qmd/QMDDRCorrelation", &Java_kvt_1zq_1qmd_QMDDRCorrelation_peerInitialize);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
        // failed create is reported, and the test goes on with an owner that has no row.
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_create(jenv, c, JNI_TRUE)), 0);
        return c;
    }
    // Sets only the key, name and owner; the value is left for the caller to set or read. The
    // owner may be null, which gives the unowned holder of the last test. The caller finalizes the
    // holder.
    jobject longText(const std::u16string& name, jobject of) {
        jobject t = owner("kvt_zq_qmd/QMDDIRString", &Java_kvt_1zq_1qmd_QMDDIRString_peerInitialize);
        Java_kvt_1zq_1qmd_QMDDIRString_setName(jenv, t, javaString(name));
        Java_kvt_1zq_1qmd_QMDDIRString_setOwner(jenv, t, of);
        return t;
    }
    jobject binary(const std::u16string& name, jobject of) {
        jobject b = owner("kvt_zq_qmd/QMDDIRBinary", &Java_kvt_1zq_1qmd_QMDDIRBinary_peerInitialize);
        Java_kvt_1zq_1qmd_QMDDIRBinary_setName(jenv, b, javaString(name));
        Java_kvt_1zq_1qmd_QMDDIRBinary_setOwner(jenv, b, of);
        return b;
    }
    // The stored text of the name, as a fresh holder reads it ("" for none).
    std::u16string storedText(const std::u16string& name, int* code = nullptr) {
        jobject t = longText(name, owner_);
        jobject rc = newRc();
        const std::u16string value = unitsOf(Java_kvt_1zq_1qmd_QMDDIRString_getValue(jenv, t, rc));
        // An empty text alone does not tell a missing row from a refused read, as both give "".
        // Callers that need the difference pass code.
        if (code) *code = codeOf(rc);
        Java_kvt_1zq_1qmd_QMDDIRString_peerFinalize(jenv, t);
        return value;
    }
    void store(const std::u16string& name, const std::u16string& value) {
        jobject t = longText(name, owner_);
        Java_kvt_1zq_1qmd_QMDDIRString_setValue(jenv, t, javaString(value));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRString_store(jenv, t)), 0);
        Java_kvt_1zq_1qmd_QMDDIRString_peerFinalize(jenv, t);
    }
    jbyteArray bytes(const std::vector<jbyte>& b) {
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(b.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return array;
    }
    // The bytes of a byte-array result; nullopt for null.
    std::optional<std::vector<jbyte>> bytesOf(jbyteArray array) {
        // Null and empty stay apart because they mean different things here: a refused read gives
        // null, a value without bytes gives an array of length 0.
        if (!array) return std::nullopt;
        std::vector<jbyte> b(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return b;
    }
    // Unlike storedText this reads the holder it is given, so it also shows bytes that were set
    // but not stored. To prove what the database holds, pass a holder that has not seen the bytes.
    std::optional<std::vector<jbyte>> dataOf(jobject holder, int* code = nullptr) {
        jobject rc = newRc();
        auto b = bytesOf(Java_kvt_1zq_1qmd_QMDDIRBinary_getData(jenv, holder, rc));
        if (code) *code = codeOf(rc);
        return b;
    }

    jobject owner_ = nullptr;
};

TEST_F(QmdjniDirValues, NamesKeepNineteenBytesCutOnACharacterBoundary) {
    const std::u16string nineteen(19, u'n');
    store(nineteen, u"whole");
    EXPECT_EQ(storedText(nineteen), u"whole");
    // One character less is another key and finds nothing. Were the limit 18 bytes, both names
    // would be cut to the same key and this would read "whole".
    EXPECT_EQ(storedText(nineteen.substr(0, 18)), u"") << "all 19 bytes are the key";
    // Asks the table itself for the full name. Reading through a holder cannot show this alone,
    // because a store and a read that cut the name alike would still meet.
    EXPECT_EQ(db().number("SELECT COUNT(*) FROM " + db().table("rztstrings") + " WHERE name = '" +
                          ZQSTRING(nineteen) + "'"),
              1);

    store(std::u16string(25, u'l'), u"cut");
    EXPECT_EQ(storedText(std::u16string(19, u'l')), u"cut") << "stored under its first 19 bytes";

    // Twelve 2-byte characters: nine fit in 19 bytes, half of the tenth does not.
    const std::u16string wide(12, u'\u00e9');
    // The name has 24 bytes. Nine characters take 18, and the one byte left is too small for the
    // tenth, so the key ends at 18 bytes and not at 19.
    store(wide, u"multi-byte");
    EXPECT_EQ(storedText(wide.substr(0, 9)), u"multi-byte");
    // Nine wide characters and an x are exactly 19 bytes, so this name is used whole and must
    // differ from the 18-byte key stored above.
    EXPECT_EQ(storedText(wide.substr(0, 9) + u"x"), u"") << "no half character in the key";
}

TEST_F(QmdjniDirValues, TextAndBytesAreReadBackAfterAFreshLoad) {
    store(u"ZQJNI text", u"a long text \u00fc\u4e2d");
    EXPECT_EQ(storedText(u"ZQJNI text"), u"a long text \u00fc\u4e2d");

    // The zeros at both ends would be lost if the block were handled as a terminated string; -1,
    // 127 and -128 show that the sign and the limits of a byte survive.
    const std::vector<jbyte> data{0, 1, -1, 127, -128, 0};
    jobject b = binary(u"ZQJNI bytes", owner_);
    Java_kvt_1zq_1qmd_QMDDIRBinary_setData(jenv, b, static_cast<jint>(data.size()), bytes(data));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBinary_store(jenv, b)), 0);
    Java_kvt_1zq_1qmd_QMDDIRBinary_peerFinalize(jenv, b);

    jobject fresh = binary(u"ZQJNI bytes", owner_);
    jobject rc = newRc();
    // The length is asked for before any getData, so getLength has to bring in the stored value by
    // itself.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBinary_getLength(jenv, fresh, rc), static_cast<jint>(data.size()));
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(dataOf(fresh), data);
    // removeDB deletes the rows: a fresh holder finds none.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBinary_removeDB(jenv, fresh)), 0);
    Java_kvt_1zq_1qmd_QMDDIRBinary_peerFinalize(jenv, fresh);
    // A third holder, so that the answer cannot come from bytes that the second one had already
    // read.
    jobject gone = binary(u"ZQJNI bytes", owner_);
    EXPECT_EQ(dataOf(gone), std::vector<jbyte>{}) << "no bytes: an empty array, not null";
    Java_kvt_1zq_1qmd_QMDDIRBinary_peerFinalize(jenv, gone);
}

TEST_F(QmdjniDirValues, ByteLengthsOutsideTheArrayStoreNothing) {
    jobject b = binary(u"ZQJNI bytes", owner_);
    Java_kvt_1zq_1qmd_QMDDIRBinary_setData(jenv, b, 0, bytes({9}));
    EXPECT_EQ(dataOf(b), std::vector<jbyte>{}) << "length 0: an empty array";
    Java_kvt_1zq_1qmd_QMDDIRBinary_setData(jenv, b, 2, bytes({1, 2, 3}));
    // The array has 3 bytes: -1 is below the range, 4 is one past it, 1 << 30 is far past it. The
    // 7s differ from the earlier content, so an accepted call would show in the read below.
    for (jint length : {-1, 4, 1 << 30}) Java_kvt_1zq_1qmd_QMDDIRBinary_setData(jenv, b, length, bytes({7, 7, 7}));
    Java_kvt_1zq_1qmd_QMDDIRBinary_setData(jenv, b, 1, nullptr);
    EXPECT_EQ(dataOf(b), (std::vector<jbyte>{1, 2})) << "the last valid setData stands";
    Java_kvt_1zq_1qmd_QMDDIRBinary_peerFinalize(jenv, b);
}

TEST_F(QmdjniDirValues, WithoutALiveOwnerNothingReachesTheDatabase) {
    jobject unowned = longText(u"ZQJNI text", nullptr);
    jobject rc = newRc();
    EXPECT_EQ(unitsOf(Java_kvt_1zq_1qmd_QMDDIRString_getValue(jenv, unowned, rc)), u"");
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRString_removeDB(jenv, unowned)), qmd::kNullObject);
    // A text counted as read needs no owner to be read, nor an unchanged one to be stored.
    Java_kvt_1zq_1qmd_QMDDIRString_setResolvedFlag(jenv, unowned, JNI_TRUE);
    // The same call that was refused above now succeeds: the owner is needed only when the value
    // has to be fetched from the database.
    EXPECT_EQ(unitsOf(Java_kvt_1zq_1qmd_QMDDIRString_getValue(jenv, unowned, rc)), u"");
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRString_store(jenv, unowned)), 0);
    Java_kvt_1zq_1qmd_QMDDIRString_peerFinalize(jenv, unowned);

    // The owner freed after setOwner: its handle is stale, and the holders refuse.
    jobject doomed = storedOwner();
    jobject t = longText(u"ZQJNI text", doomed);
    jobject b = binary(u"ZQJNI bytes", doomed);
    // Both holders need a changed value before the owner goes. An unchanged one is stored with
    // code 0 without an owner, as above, and the refusal would not be reached.
    Java_kvt_1zq_1qmd_QMDDIRString_setValue(jenv, t, javaString(u"changed"));
    Java_kvt_1zq_1qmd_QMDDIRBinary_setData(jenv, b, 1, bytes({1}));
    Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, doomed);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRString_store(jenv, t)), qmd::kNullObject);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBinary_store(jenv, b)), qmd::kNullObject);
    // Marks the bytes as not yet read, so that getData must go to the database and meets the stale
    // owner instead of answering from memory.
    Java_kvt_1zq_1qmd_QMDDIRBinary_setResolvedFlag(jenv, b, JNI_FALSE);
    int code = 0;
    EXPECT_EQ(dataOf(b, &code), std::nullopt) << "a refused read is null";
    EXPECT_EQ(code, qmd::kNullObject);
    Java_kvt_1zq_1qmd_QMDDIRString_peerFinalize(jenv, t);
    Java_kvt_1zq_1qmd_QMDDIRBinary_peerFinalize(jenv, b);
}

TEST_F(QmdjniDirValues, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDIRString", "kvt_zq_qmd.QMDDIRBinary"}), IsEmpty());
}

}  // namespace
