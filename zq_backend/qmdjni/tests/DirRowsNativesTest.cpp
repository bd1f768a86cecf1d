// QMDDIRInsert, QMDDIRSelect and the SQL natives of QMDDIRBase beside a
// control database: column lists built in Java frames that are gone before
// the statements run insert, select, update and delete real rows of the
// control table BVSCHEDULE; a refused table name runs nothing; without a
// log-on every statement reports the unconnected connection. And the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NativeSweep.h"
#include "ZQOdbc.h"
#include "ZQConfiguration.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDDIRInsert.h"
#include "kvt_zq_qmd_QMDDIRSelect.h"
#include "qmdfailure.h"
#include "zqcodes.h"

namespace {

using testing::IsEmpty;

class QmdjniDirRows : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        if (HasFatalFailure()) return;
        rows = findClass("QmdjniDirRows");
        base = findClass("kvt_zq_qmd/QMDDIRBase");
    }

    // The Java builders of QmdjniDirRows.java; each column by one native call.
    jobject javaInsert(int hour, int minute) {
        return callStatic("insertOf", "(II)Lkvt_zq_qmd/QMDDIRInsert;", hour, minute);
    }
    jobject javaSelect(const char* where) {
        return callStatic("selectOf", "(Ljava/lang/String;)Lkvt_zq_qmd/QMDDIRSelect;", jstr(where));
    }
    jobject javaSelectByHour(int hour) { return callStatic("selectByHour", "(I)Lkvt_zq_qmd/QMDDIRSelect;", hour); }
    template <class... A>
    jobject callStatic(const char* name, const char* signature, A... args) {
        jobject made = jenv->CallStaticObjectMethod(rows, jenv->GetStaticMethodID(rows, name, signature), args...);
        EXPECT_EQ(takeException(), "");
        return made;
    }
    void churn() {
        jenv->CallStaticVoidMethod(rows, jenv->GetStaticMethodID(rows, "churn", "()V"));
        EXPECT_EQ(takeException(), "");
    }
    jobject newBase() { return owner("kvt_zq_qmd/QMDDIRBase", &Java_kvt_1zq_1qmd_QMDDIRBase_peerInitialize); }
    // A stored row of BVSCHEDULE named name; the object that inserted it.
    jobject insertRow(const char* name, int hour, int minute) {
        jobject insert = javaInsert(hour, minute);
        churn();
        jobject object = newBase();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, object, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLInsert(jenv, object, JNI_TRUE, insert, 0)), 0);
        Java_kvt_1zq_1qmd_QMDDIRInsert_peerFinalize(jenv, insert);
        return object;
    }
    long long stored(const char* column, jobject object) {
        return db().number("SELECT " + ZQSTRING(column) + " FROM " + db().table("bvschedule") + " WHERE rztid = '" +
                           ZQSTRING(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(
                               jenv, Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, object)))) +
                           "'");
    }
    // The names of the rows a select fetches into one reader, in order.
    std::vector<std::string> fetchAll(jobject select, int* end = nullptr) {
        std::vector<std::string> names;
        jobject reader = newBase();
        jobject rc = newRc();
        for (int guard = 0; guard < 100 && Java_kvt_1zq_1qmd_QMDDIRBase_SQLFetch(jenv, reader, select, 0, rc); ++guard)
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, reader)));
        if (end) *end = codeOf(rc);
        Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, reader);
        return names;
    }

    jclass rows = nullptr;
    jclass base = nullptr;
};

TEST_F(QmdjniDirRows, ListsBuiltInJavaFramesInsertAndReadBackARow) {
    jobject select = javaSelect("");
    jobject written = insertRow("ZQJNI row", 17, 42);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDDIRBase_isCreated(jenv, written));
    EXPECT_EQ(stored("hour", written), 17);
    EXPECT_EQ(stored("minute", written), 42);
    churn();

    jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, written);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelectId(jenv, base, select, id, 0)), 0);
    jobject reader = newBase();
    jobject rc = newRc();
    ASSERT_TRUE(Java_kvt_1zq_1qmd_QMDDIRBase_SQLFetch(jenv, reader, select, 0, rc));
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, reader)), "ZQJNI row");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRSelect_getColValue(jenv, select, 0), 17);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRSelect_getColValue(jenv, select, 1), 42);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRSelect_getColIndicator(jenv, select, 0), 4);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRSelect_getColValue(jenv, select, 2), 0) << "no such column";
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRBase_isCreated(jenv, reader)) << "read, not inserted";
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDIRBase_SQLFetch(jenv, reader, select, 0, rc)) << "one row";
    EXPECT_EQ(codeOf(rc), 0);
    for (jobject o : {reader, written}) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, select);
}

TEST_F(QmdjniDirRows, ParametersUpdateAndDelete) {
    jobject a = insertRow("ZQJNI a", 5, 1);
    jobject b = insertRow("ZQJNI b", 6, 2);
    jobject byHour = javaSelectByHour(6);
    churn();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, byHour, 0)), 0);
    EXPECT_EQ(fetchAll(byHour), std::vector<std::string>{"ZQJNI b"});

    // The same select again, after an update of b's hour.
    jobject update = javaInsert(5, 3);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLUpdate(jenv, b, update, 0)), 0);
    EXPECT_EQ(stored("minute", b), 3);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, byHour, 0)), 0);
    EXPECT_EQ(fetchAll(byHour), std::vector<std::string>{}) << "no row of hour 6 now";

    jobject byFive = javaSelect("WHERE hour = 5 ORDER BY name");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, byFive, 0)), 0);
    EXPECT_EQ(fetchAll(byFive), (std::vector<std::string>{"ZQJNI a", "ZQJNI b"}));

    jobject aId = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, a);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLDeleteId(jenv, base, jstr(db().table("bvschedule")), aId, 0)),
              0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, byFive, 0)), 0);
    EXPECT_EQ(fetchAll(byFive), std::vector<std::string>{"ZQJNI b"});
    EXPECT_NE(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLDeleteId(jenv, base, jstr("bvschedule; DROP TABLE x"), aId, 0)),
              0);
    Java_kvt_1zq_1qmd_QMDDIRInsert_peerFinalize(jenv, update);
    for (jobject s : {byHour, byFive}) Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, s);
    for (jobject o : {a, b}) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
}

TEST_F(QmdjniDirRows, ARefusedTableNameRunsNothing) {
    for (const char* table : {"BVSCHEDULE; DELETE FROM BVSCHEDULE", "A.B.C", "", "BV SCHEDULE"}) {
        SCOPED_TRACE(table);
        jobject select = allocWrapper("kvt_zq_qmd/QMDDIRSelect");
        Java_kvt_1zq_1qmd_QMDDIRSelect_peerInitialize(jenv, select, jstr(table), jstr("WHERE 1 = 1"));
        EXPECT_EQ(flagsOf(select), 1);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, select, 0)), qmd::kNameRefused);
        int end = 0;
        EXPECT_EQ(fetchAll(select, &end), std::vector<std::string>{});
        EXPECT_EQ(end, qmd::kNameRefused);
        Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, select);
    }
}

TEST_F(QmdjniDirRows, ValueBuffersOfAnySizeAskedFor) {
    // cbValueMax below an int, and above the cap: the buffers are 4 and 32767 bytes.
    for (jlong size : {0LL, 2LL, 4LL, 100000LL, -1LL, 1LL << 40}) {
        jobject select = allocWrapper("kvt_zq_qmd/QMDDIRSelect");
        Java_kvt_1zq_1qmd_QMDDIRSelect_peerInitialize(jenv, select, jstr("BVSCHEDULE"), jstr(""));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRSelect_addCol(jenv, select, jstr("hour"), -16, 7, size, 0)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRSelect_getColValue(jenv, select, 0), 7) << "starts with the Java value";
        Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, select);
    }
}

TEST_F(QmdjniDirRows, WithoutALogOnEveryStatementReportsTheUnconnectedConnection) {
    jobject insert = javaInsert(1, 1);
    jobject select = javaSelect("");
    jobject object = newBase();
    jobject id = owner("kvt_zq_qmd/QMDDIRId", &Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__);
    // Logged off: the environment's control connection is not connected, and
    // no statement can be had on it.
    ZQOdbc::free();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLInsert(jenv, object, JNI_TRUE, insert, 0)),
              zqcode::kOdbcStatementHandle);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLUpdate(jenv, object, insert, 0)), zqcode::kOdbcStatementHandle);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, select, 0)), zqcode::kOdbcStatementHandle);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelectId(jenv, base, select, id, 0)),
              zqcode::kOdbcStatementHandle);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLDeleteId(jenv, base, jstr("BVSCHEDULE"), id, 0)),
              zqcode::kOdbcStatementHandle);
    int end = 0;
    EXPECT_EQ(fetchAll(select, &end), std::vector<std::string>{});
    EXPECT_EQ(end, zqcode::kOdbcStatementHandle);
    Java_kvt_1zq_1qmd_QMDDIRInsert_peerFinalize(jenv, insert);
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, select);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, object);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
}

// A select whose connection went away between SQLSelect and SQLFetch.
TEST_F(QmdjniDirRows, AFetchAfterTheConnectionWentAwayFetchesNothing) {
    jobject written = insertRow("ZQJNI row", 8, 0);
    ASSERT_EQ(db().connection().commit(), 0);
    jobject select = javaSelect("");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, select, 0)), 0);
    ZQOdbc::free();
    int end = 0;
    EXPECT_EQ(fetchAll(select, &end), std::vector<std::string>{});
    EXPECT_EQ(end, zqcode::kOdbcNoConnection);
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, select);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, written);
}

TEST_F(QmdjniDirRows, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDIRInsert", "kvt_zq_qmd.QMDDIRSelect"}), IsEmpty());
}

}  // namespace
