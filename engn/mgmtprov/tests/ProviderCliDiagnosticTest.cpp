// The CLI rule on a real back end (ZQ_TEST_DB chooses SQLite or
// PostgreSQL): a failing SQLExecute gives a kind-3 record with the
// SQLSTATE, the engine's SQLCODE and the driver's message; a result that is
// not a failure records nothing.
#include <cstring>

#include <gtest/gtest.h>

#include "CliSession.h"
#include "clirule.h"
#include "kvtfault.h"
#include "wmiErrorRecord.h"

using mgmtprovtest::CliSession;

namespace {

class ProviderCliDiagnostic : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cli_.connected()); }
    void TearDown() override {
        kvtFaultReset();
        wmiResetErrorRecord(err_);
    }

    CliSession cli_;
    wmiErrorRecord err_{};
    struct sqlca ca_{};
};

TEST_F(ProviderCliDiagnostic, AFailingExecuteGivesKindThreeWithTheStateAndTheSqlCode) {
    ASSERT_GE(cli_.execDirect("CREATE TABLE T1 (A INTEGER NOT NULL PRIMARY KEY)"), 0);
    ASSERT_EQ(wmiCliOutcome(cli_.prepare("INSERT INTO T1 VALUES (1)"), u"SQLPrepare", CliSession::kHandleStatement,
                            cli_.statement(), &ca_, &err_),
              0);
    ASSERT_GE(cli_.execute(), 0);
    const int16_t rc = cli_.execute();
    EXPECT_EQ(wmiCliOutcome(rc, u"SQLExecute", CliSession::kHandleStatement, cli_.statement(), &ca_, &err_),
              CliSession::kError);
    EXPECT_EQ(err_.kind, wmiDiagnosticText);
    ASSERT_NE(err_.operation, nullptr);
    EXPECT_EQ(std::u16string(err_.operation), u"SQLExecute");
    EXPECT_EQ(ca_.sqlcode, -803) << "the engine's code for a duplicate key";
    const std::string state(ca_.sqlstate, 5);
    // The driver's own state: PostgreSQL's for a unique violation, SQLite's general one.
    EXPECT_EQ(state, cli_.postgres() ? "23505" : "HY000");
    EXPECT_EQ(std::memcmp(&err_.sqlca, &ca_, sizeof ca_), 0);
    EXPECT_GT(std::strlen(err_.text), 0u);
    EXPECT_TRUE(wmiHoldsError(err_));
}

TEST_F(ProviderCliDiagnostic, ResultsThatAreNotFailuresLeaveTheRecordUntouched) {
    for (int16_t rc : {int16_t(0), CliSession::kSuccessWithInfo, CliSession::kNoData}) {
        EXPECT_EQ(wmiCliOutcome(rc, u"SQLFetch", CliSession::kHandleStatement, cli_.statement(), &ca_, &err_), rc);
        EXPECT_EQ(err_.operation, nullptr);
        EXPECT_EQ(err_.kind, 0);
        EXPECT_EQ(ca_.sqlcode, 0);
    }
}

TEST_F(ProviderCliDiagnostic, AFailedStatementAllocationIsReadFromTheConnection) {
    kvtFaultFailCli("SQLAllocHandle", 1, "HY001", -930, 1);
    void* other = nullptr;
    const int16_t rc = cli_.allocateStatement(&other);
    EXPECT_EQ(wmiCliOutcome(rc, u"SQLAllocHandle", CliSession::kHandleConnection, cli_.connection(), &ca_, &err_),
              CliSession::kError);
    EXPECT_EQ(std::string(ca_.sqlstate, 5), "HY001");
    EXPECT_EQ(ca_.sqlcode, -930);
    EXPECT_EQ(err_.kind, wmiDiagnosticText);
    ASSERT_NE(err_.operation, nullptr);
    EXPECT_EQ(std::u16string(err_.operation), u"SQLAllocHandle");
}

TEST_F(ProviderCliDiagnostic, ADiagnosticThatCannotBeReadLeavesTheRecordAsItWas) {
    // A failure on a handle without a record: SQLGetDiagRec answers no data.
    EXPECT_EQ(wmiCliOutcome(CliSession::kError, u"SQLExecute", CliSession::kHandleStatement, cli_.statement(), &ca_,
                            &err_),
              CliSession::kError);
    EXPECT_EQ(err_.operation, nullptr);
    EXPECT_EQ(err_.kind, 0);
    EXPECT_EQ(ca_.sqlcode, 0);
}

}  // namespace
