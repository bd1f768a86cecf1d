// ZQOdbcConnect::executeCreateTable on the memory driver: a table goes into
// the control database's table space where the back end has table spaces,
// and is made without one where the table space is missing.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ZQOdbc.h"
#include "memorydriver.h"
#include "sqlerrors.h"
#include "tracelevels.h"

namespace {

class ExecuteCreateTable : public ::testing::Test {
protected:
    void TearDown() override {
        resetTraceLevels();
        EXPECT_EQ(c.disconnect(), 0);
        ZQOdbc::free();
    }

    // Connects to a new data source of the stem and builds the statement of
    // a table of it.
    void connect(const std::string& stem) {
        const ZQSTRING source = memorySource(stem);
        ASSERT_EQ(c.connect(source, "", "", 1), 0);
        ASSERT_EQ(
            c.dialect().createTable(source, "t", {{.name = "k", .type = SqlType::Integer}}, sql),
            0);
    }
    // The statements that the connection ran for one call, in order.
    std::vector<std::string> statementsOf(const std::function<void()>& call) {
        setTraceLevel(COMP_ZQODBC, 1);  // the connection traces what it runs
        testing::internal::CaptureStdout();
        call();
        std::istringstream out(testing::internal::GetCapturedStdout());
        setTraceLevel(COMP_ZQODBC, 0);
        std::vector<std::string> ran;
        for (std::string line; std::getline(out, line);)
            if (line == "------------ Executing:" && std::getline(out, line)) ran.push_back(line);
        return ran;
    }

    ZQOdbcConnect c;
    ZQSTRING sql;
};

TEST_F(ExecuteCreateTable, GoesIntoTheTableSpaceWhereTheBackEndHasOne) {
    connect("MEMSPACE");
    ZQRC rc(1);
    const auto ran = statementsOf([&] { rc = c.executeCreateTable(sql); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ran, std::vector<std::string>{sql.toAscii() + " IN BXW32K"});
}

TEST_F(ExecuteCreateTable, IsMadeWithoutTheTableSpaceWhereItIsMissing) {
    connect("MEMNOSPACE");
    ZQRC rc(1);
    const auto ran = statementsOf([&] { rc = c.executeCreateTable(sql); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{sql.toAscii() + " IN BXW32K", sql.toAscii()}));
}

TEST_F(ExecuteCreateTable, ReturnsWhatTheStatementItselfFailsWith) {
    connect("MEMSPACE");
    ASSERT_EQ(c.executeCreateTable(sql), 0);
    const ZQRC again = c.executeCreateTable(sql);
    EXPECT_EQ(again, 2012);
    EXPECT_EQ(again.GetSecondaryCode(), kSqlObjectExists);
    EXPECT_EQ(again.token(0), sql);  // the attempt without the clause
}

}  // namespace
