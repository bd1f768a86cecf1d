// The natives of kvt_zq_qmd.QMDenumTable in the real virtual machine: the
// singleton borrowed under one handle, a table of the GUI's loaded once
// from the control database, lookups of texts the table does not hold, a
// message number the catalogue lacks, and the resource-string export at
// level 0. And the sweep over the class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDenumIterator.h"
#include "kvt_zq_qmd_QMDenumTable.h"
#include "qmdjni.h"
#include "qmdtrace.h"

namespace {

using testing::IsEmpty;

template <class Base>
class EnumFixture : public qmdjnitest::DirFixture<Base> {
protected:
    jclass table() { return this->findClass("kvt_zq_qmd/QMDenumTable"); }
    jobject newTable() { return this->owner("kvt_zq_qmd/QMDenumTable", &Java_kvt_1zq_1qmd_QMDenumTable_peerInitialize); }
};

class QmdjniEnumNatives : public EnumFixture<qmdjnitest::JvmTest> {};
class QmdjniEnumNativesDb : public EnumFixture<qmdjnitest::JvmControlDbTest> {
protected:
    long long storedRows() { return db().number("SELECT COUNT(*) FROM " + db().table("enumTable")); }
};

TEST_F(QmdjniEnumNatives, TwoInstancesShareOneBorrowedPeerThatOutlivesThem) {
    jobject a = Java_kvt_1zq_1qmd_QMDenumTable_getInstance(jenv, table());
    jobject b = Java_kvt_1zq_1qmd_QMDenumTable_getInstance(jenv, table());
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(jenv->IsSameObject(a, b));
    EXPECT_EQ(peerOf(a), peerOf(b));
    EXPECT_EQ(flagsOf(a), 0);
    const jint peer = peerOf(a);
    const std::string date = text(Java_kvt_1zq_1qmd_QMDenumTable_enumToString(jenv, table(), 7, 1, 0));
    EXPECT_NE(date, "");
    Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(jenv, a);
    Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(jenv, b);
    EXPECT_EQ(peerOf(Java_kvt_1zq_1qmd_QMDenumTable_getInstance(jenv, table())), peer);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDenumTable_enumToString(jenv, table(), 7, 1, 0)), date);
    // The text reads back as its value; the long's high bits are not the value's.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumTable_enumFromString(jenv, table(), 7, jstr(date), JNI_FALSE), 1);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDenumTable_enumToString(jenv, table(), 7, (jlong{1} << 32) + 1, 0)), date);
}

TEST_F(QmdjniEnumNatives, UnknownTextsAreMinusOneAndMissingMessagesEmpty) {
    for (int domain : {0, 1, 7, 8, 99})
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumTable_enumFromString(jenv, table(), domain, jstr("ZQJNI no such text"),
                                                                JNI_FALSE),
                  jlong{-1})
            << domain;
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumTable_enumFromString(jenv, table(), 7, nullptr, JNI_TRUE), jlong{-1});
    for (jlong id : {jlong{999999}, jlong{-1}, (jlong{1} << 32) + 999999})
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDenumTable_NLSLoadResString(jenv, table(), id)), "") << id;
}

TEST_F(QmdjniEnumNatives, AListingWalksADomainWithTheGuisIterator) {
    jobject it = owner("kvt_zq_qmd/QMDenumIterator", &Java_kvt_1zq_1qmd_QMDenumIterator_peerInitialize);
    std::vector<std::string> texts;
    for (std::string t = text(Java_kvt_1zq_1qmd_QMDenumTable_listFirst(jenv, table(), 7, it)); !t.empty();
         t = text(Java_kvt_1zq_1qmd_QMDenumTable_listNext(jenv, table(), 7, it)))
        texts.push_back(t);
    ASSERT_FALSE(texts.empty());
    for (const std::string& t : texts) {
        const jlong value = Java_kvt_1zq_1qmd_QMDenumTable_enumFromString(jenv, table(), 7, jstr(t), JNI_FALSE);
        EXPECT_NE(value, -1) << t;
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDenumTable_enumToString(jenv, table(), 7, value, 0)), t);
    }
    Java_kvt_1zq_1qmd_QMDenumIterator_peerFinalize(jenv, it);
}

TEST_F(QmdjniEnumNatives, AFinalisedTableRefusesWith3106) {
    jobject own = newTable();
    Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(jenv, own);
    Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(jenv, own);
    for (jobject rc : {Java_kvt_1zq_1qmd_QMDenumTable_createKVTTable(jenv, own),
                       Java_kvt_1zq_1qmd_QMDenumTable_load(jenv, own, jstr("ZQ")),
                       Java_kvt_1zq_1qmd_QMDenumTable_store(jenv, own)})
        EXPECT_EQ(resultCode(rc), 3106);
    // A borrowed wrapper frees nothing: the singleton answers after it.
    jobject borrowed = Java_kvt_1zq_1qmd_QMDenumTable_getInstance(jenv, table());
    Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(jenv, borrowed);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDenumTable_createKVTTable(jenv, borrowed)), 3106) << "its peer is 0 now";
    EXPECT_NE(text(Java_kvt_1zq_1qmd_QMDenumTable_enumToString(jenv, table(), 7, 1, 0)), "");
}

TEST_F(QmdjniEnumNatives, TheResourceStringExportAtLevelZeroTouchesNothing) {
    ASSERT_EQ(getDebugQMD(), 0);
    char16_t buffer[] = u"kept";
    unsigned long rc = 77;
    testing::internal::CaptureStdout();
    RZT2GetResourceString(1234, buffer, 5, &rc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::u16string(buffer), u"kept");
    EXPECT_EQ(rc, 77u);
}

// store writes this table's rows; so the rows that a second load would
// have added show in the control table.
TEST_F(QmdjniEnumNativesDb, LoadReadsTheControlTableOnce) {
    jobject filled = newTable();
    // Every built-in row is appended; the code is that of a national-language
    // text the configuration lacks, if any.
    (void)resultCode(Java_kvt_1zq_1qmd_QMDenumTable_createKVTTable(jenv, filled));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDenumTable_store(jenv, filled)), 0);
    const long long rows = storedRows();
    ASSERT_GT(rows, 0);

    jobject loaded = newTable();
    EXPECT_EQ(flagsOf(loaded), 1);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDenumTable_load(jenv, loaded, jstr(db().prefix()))), 0);
    ASSERT_EQ(db().exec("INSERT INTO " + db().table("enumTable") +
                        " (zqenumType, specificEnum, stringEquivalent) VALUES (7, 99, 'ZQJNI extra')"),
              0);
    EXPECT_EQ(storedRows(), rows + 1);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDenumTable_load(jenv, loaded, jstr(db().prefix()))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDenumTable_store(jenv, loaded)), 0);
    EXPECT_EQ(storedRows(), rows) << "the second load read nothing";
    for (jobject t : {filled, loaded}) Java_kvt_1zq_1qmd_QMDenumTable_peerFinalize(jenv, t);
}

TEST_F(QmdjniEnumNativesDb, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDenumTable"}), IsEmpty());
}

}  // namespace
