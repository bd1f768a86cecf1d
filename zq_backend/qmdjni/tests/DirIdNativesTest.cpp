// The natives of kvt_zq_qmd.QMDDIRId in the real virtual machine: the unset
// id, random ids, equality of the 10 characters, and texts cut to 10 bytes
// on a character boundary. And the sweep over the class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_qmd_QMDDIRId.h"

namespace {

using testing::IsEmpty;
using testing::MatchesRegex;

class QmdjniDirId : public qmdjnitest::DirFixture<qmdjnitest::JvmTest> {
protected:
    jobject newId() { return owner("kvt_zq_qmd/QMDDIRId", &Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__); }
    jobject idOf(const std::u16string& value) {
        jobject id = allocWrapper("kvt_zq_qmd/QMDDIRId");
        Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(jenv, id, javaString(value));
        return id;
    }
    std::u16string valueOf(jobject id) { return unitsOf(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id)); }
};

TEST_F(QmdjniDirId, ANewIdIsUnsetAndARandomOneIsTenDigits) {
    jobject id = newId();
    EXPECT_EQ(flagsOf(id), 1);
    EXPECT_EQ(valueOf(id), u"XXXXXXXXXX");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_toString(jenv, id)), "XXXXXXXXXX");
    Java_kvt_1zq_1qmd_QMDDIRId_setRandom(jenv, id);
    EXPECT_THAT(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id)), MatchesRegex("[0-9]{10}"));
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
}

TEST_F(QmdjniDirId, TextsKeepTenBytesCutOnACharacterBoundary) {
    const struct {
        std::u16string given;
        std::u16string kept;
    } cases[] = {
        {u"0123456789", u"0123456789"},
        {u"0123456789A", u"0123456789"},
        {u"12345", u"12345"},
        {u"", u""},
        {u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", u"\u00e9\u00e9\u00e9\u00e9\u00e9"},  // 2 bytes each
        {u"123456789\u00e9", u"123456789"},                                          // no half character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ZQSTRING(c.given).toAscii());
        jobject made = idOf(c.given);
        EXPECT_EQ(valueOf(made), c.kept);
        jobject set = newId();
        Java_kvt_1zq_1qmd_QMDDIRId_setValue(jenv, set, javaString(c.given));
        EXPECT_EQ(valueOf(set), c.kept);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, made);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, set);
    }
}

TEST_F(QmdjniDirId, EqualsComparesTheTenCharacters) {
    jobject a = idOf(u"0000000042");
    jobject b = newId();
    Java_kvt_1zq_1qmd_QMDDIRId_setValue(jenv, b, javaString(u"00000000421"));  // its first 10 are a's
    jobject c = idOf(u"0000000043");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDDIRId_equals(jenv, a, b));
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDDIRId_equals(jenv, b, a));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRId_equals(jenv, a, c));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRId_equals(jenv, a, nullptr)) << "refused";
    for (jobject id : {a, b, c}) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
}

TEST_F(QmdjniDirId, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDIRId"}), IsEmpty());
}

}  // namespace
