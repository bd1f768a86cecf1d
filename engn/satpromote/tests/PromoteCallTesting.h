// Test support of the promotion's routines in the test's own process, on
// the fixture servers of the store the test chose: the servers made, the
// local database LOCALDB (the one promote runs in), a CLI environment and
// connection in the place of promote's connection B, and the library's
// steps and fault hooks put back after every test.
#pragma once

#include <gtest/gtest.h>

#include "PromoteTesting.h"
#include "kvtfault.h"
#include "promotecall.h"

namespace satpromotetest {

// An environment and a connection, automatic commit off as promote has it;
// rolled back, disconnected and freed at the end.
class CliPair {
public:
    CliPair() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLSetConnectAttr(dbc, 102, nullptr, SQL_NTS);
    }
    ~CliPair() {
        SQLTransact(env, dbc, 1);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    CliPair(const CliPair&) = delete;
    CliPair& operator=(const CliPair&) = delete;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
};

class PromoteCallTest : public kvtstoretest::PromoteServersTest {
protected:
    PromoteCallTest() = default;
    void SetUp() override {
        PromoteServersTest::SetUp();
        kvtFaultReset();
        kvtcliSetLocalDataSource("LOCALDB");
    }
    void TearDown() override {
        kvtFaultReset();
        kvtcliRecordStatements(0);
        kvtcliResetRecordedStatements();
        satpromote::promoteSteps() = satpromote::defaultPromoteSteps();
        kvtcliSetLocalDataSource(nullptr);
    }
    // Runs statements on a server through a connection of the test, committed.
    void runOn(const std::string& alias, const std::vector<std::string>& statements) {
        kvtstoretest::StoreSession session;
        ASSERT_TRUE(session.connect(alias)) << alias;
        for (const std::string& sql : statements) ASSERT_EQ(session.run(sql), 0) << sql << ": " << session.lastMessage();
    }
    std::string rowsOn(const std::string& alias, const std::string& sql) {
        kvtstoretest::StoreSession session;
        EXPECT_TRUE(session.connect(alias)) << alias;
        return session.rows(sql);
    }
    // The texts given to SQLPrepare since the recorder was switched on.
    static std::vector<std::string> preparedTexts() {
        std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
        kvtcliRecordedStatements(records.data(), records.size());
        std::vector<std::string> texts;
        for (const auto& r : records)
            if (r.call && r.text && std::string(r.call) == "SQLPrepare") texts.push_back(r.text);
        return texts;
    }
};

}  // namespace satpromotetest
