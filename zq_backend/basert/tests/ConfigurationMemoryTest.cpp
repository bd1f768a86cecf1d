// The configuration store in memory: getters, setters and trace levels, and
// the writers' refusals that come before any database work.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "trace.h"
#include "tracelevels.h"

namespace {

ZQConfiguration& config() { return *ZQConfiguration::getInstance(); }

// A record whose other fields the getters must leave alone.
ZQRC marked() {
    ZQRC rc;
    rc.SetSQLState("keep");
    return rc;
}

// Checks the refusals that carry the domain WhsQMD and the row's name as first token. Refusals
// with another domain or token, such as the blank texts below, are compared field by field in
// their tests.
void expectFailure(const ZQRC& rc, int code, const char* method, const char* name) {
    EXPECT_EQ(rc, code);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING(method));
    EXPECT_EQ(rc.token(0), ZQSTRING(name));
}

// Each test starts from the empty configuration of a new process.
class ConfigurationInMemory : public testing::Test {
protected:
    void SetUp() override { ZQConfiguration::resetForTests(); }
    // The debug level is not part of what resetForTests is relied on to clear;
    // PrintMasksThePassword raises it to 3, and later tests should start from 0 again.
    void TearDown() override { setDebugBasert(0); }
};

TEST_F(ConfigurationInMemory, BeforeInitEveryGetterFails) {
    ZQRC rc = marked();
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_QMD, "TRACELVL", rc), -1);
    expectFailure(rc, 9162, "ZQConfiguration::getValueInt", "TRACELVL");
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("keep"));
    // A new record for each getter, so that a code left by the getter before cannot pass for this
    // one's failure.
    rc = marked();
    EXPECT_TRUE(ZQConfiguration::getValueString(COMP_QMD, "dbName", rc).empty());
    expectFailure(rc, 9162, "ZQConfiguration::getValueString", "dbName");
    rc = marked();
    EXPECT_TRUE(ZQConfiguration::getShortName(COMP_RTK, "x", rc).empty());
    expectFailure(rc, 9162, "ZQConfiguration::getShortName", "x");
    rc = marked();
    ZQSTRING name = "x";
    // The result is unsigned, so the failure value -1 arrives as the largest unsigned number. A
    // caller that only tests for non-zero would take a failure for a text row.
    EXPECT_EQ(ZQConfiguration::getIsString(COMP_RTK, name, rc), static_cast<unsigned>(-1));
    expectFailure(rc, 9162, "ZQConfiguration::getIsString", "x");
    EXPECT_TRUE(ZQConfiguration::getPrefix().empty());
    for (int c = 0; c < kComponentCount; ++c)
        EXPECT_EQ(traceLevel(static_cast<ComponentEnum>(c)), 0);
}

TEST_F(ConfigurationInMemory, RowsOfTheWrongKindAreRefused) {
    // One text row and one integer row. Reading or writing a text row as an integer gives 9163,
    // and treating an integer row as text gives 9164.
    ASSERT_EQ(config().setValueString(COMP_RTK, "HOST", "h1", "hs"), 0);
    ASSERT_EQ(config().setValueInt(COMP_RTK, "PORT", 11000, "ps"), 0);
    ZQRC rc;
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_RTK, "HOST", rc), -1);
    expectFailure(rc, 9163, "ZQConfiguration::getValueInt", "HOST");
    rc = ZQRC();
    EXPECT_TRUE(ZQConfiguration::getValueString(COMP_RTK, "PORT", rc).empty());
    expectFailure(rc, 9164, "ZQConfiguration::getValueString", "PORT");
    expectFailure(config().setValueInt(COMP_RTK, "HOST", 1, ""), 9163,
                  "ZQConfiguration::setValueInt", "HOST");
    expectFailure(config().setValueString(COMP_RTK, "PORT", "x", ""), 9164,
                  "ZQConfiguration::setValueString", "PORT");
    rc = ZQRC();
    // The refused setters must not have touched the rows: HOST is still h1 and PORT still 11000,
    // not the 1 and x offered above.
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_RTK, "HOST", rc), ZQSTRING("h1"));
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_RTK, "PORT", rc), 11000);
    ZQSTRING host = "HOST", port = "PORT";
    EXPECT_EQ(ZQConfiguration::getIsString(COMP_RTK, host, rc), 1u);
    EXPECT_EQ(ZQConfiguration::getIsString(COMP_RTK, port, rc), 0u);
    EXPECT_EQ(ZQConfiguration::getShortName(COMP_RTK, "PORT", rc), ZQSTRING("ps"));
    EXPECT_EQ(rc, 0);
    // The same name under another component is another row.
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_LOG, "PORT", rc), -1);
}

TEST_F(ConfigurationInMemory, ProtectedNamesRefuseAnEmptyText) {
    for (const char* name : {"AGENTMODULE", "CONTROLDATABASEID", "DAEMONSERVICENAME", "DBVERSION",
                             "KERNELSERVICENAME", "LOGSERVICENAME", "dbName", "prefix"}) {
        const ZQRC rc = config().setValueString(COMP_QMD, name, "", "");
        // 9164 is also the code for a row of the wrong kind; the domain WhsSrv and the comment
        // tell a blank text apart from that case.
        EXPECT_EQ(rc, 9164) << name;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
        EXPECT_EQ(rc.GetComment(), ZQSTRING("value==blank"));
        EXPECT_EQ(rc.token(0), ZQSTRING(name));
    }
    // A refused write leaves no row behind. This has to be checked before the next two writes,
    // which are accepted and do add rows.
    EXPECT_TRUE(ZQConfiguration::getListAll().isEmpty());
    EXPECT_EQ(config().setValueString(COMP_QMD, "PREFIX", "", ""), 0);  // case counts
    EXPECT_EQ(config().setValueString(COMP_QMD, "other", "", ""), 0);
}

TEST_F(ConfigurationInMemory, ChangedRowMovesToTheEndAndKeepsItsShortName) {
    ASSERT_EQ(config().setValueInt(COMP_AGENT, "A", 1, "a"), 0);
    ASSERT_EQ(config().setValueString(COMP_AGENT, "B", "b1", "b"), 0);
    ASSERT_EQ(config().setValueInt(COMP_LOG, "C", 3, "c"), 0);
    // The rows stood as A, B, C. The change takes A out of first place and puts it last, giving B,
    // C, A, so index 2 below is A with the new value 2 and the old short name.
    ASSERT_EQ(config().setValueInt(COMP_AGENT, "A", 2, "ignored"), 0);
    const ZQLIST<ZQConfigurationElement> all = ZQConfiguration::getListAll();
    ASSERT_EQ(all.entries(), 3u);
    EXPECT_EQ(all[2].name, ZQSTRING("A"));
    EXPECT_EQ(all[2].valueInt, 2);
    EXPECT_EQ(all[2].shortName, ZQSTRING("a"));
    // The list of one component keeps the order of the full list: B, C, A without the Log row C is
    // B, A.
    const ZQLIST<ZQConfigurationElement> agent = ZQConfiguration::getList(COMP_AGENT);
    ASSERT_EQ(agent.entries(), 2u);
    EXPECT_EQ(agent[0].name, ZQSTRING("B"));
    EXPECT_EQ(agent[1].name, ZQSTRING("A"));
    ComponentEnum component;
    ZQSTRING name, shortName, value;
    // Both numbers start at -1, a value that neither check below accepts, so the 1 and the 0 must
    // have been written by get. For a text row the number comes out as 0.
    int isString = -1;
    long number = -1;
    agent[0].get(component, name, shortName, isString, value, number);
    EXPECT_EQ(component, COMP_AGENT);
    EXPECT_EQ(shortName, ZQSTRING("b"));
    EXPECT_EQ(isString, 1);
    EXPECT_EQ(value, ZQSTRING("b1"));
    EXPECT_EQ(number, 0);
}

TEST_F(ConfigurationInMemory, OnlyIntegerTracelvlRowsSetTheLevel) {
    ASSERT_EQ(config().setValueInt(COMP_RTK, "TRACELVL", 4, ""), 0);
    EXPECT_EQ(traceLevel(COMP_RTK), 4);
    // A text row named TRACELVL is stored like any other, but its 5 does not reach the trace
    // level.
    ASSERT_EQ(config().setValueString(COMP_LOG, "TRACELVL", "5", ""), 0);
    EXPECT_EQ(traceLevel(COMP_LOG), 0);
    // This component number is one past the last one that has a trace level. The row is still
    // accepted, and the levels have no place for its 3.
    ASSERT_EQ(config().setValueInt(static_cast<ComponentEnum>(kComponentCount), "TRACELVL", 3, ""), 0);
}

TEST_F(ConfigurationInMemory, WritersRefuseBeforeTouchingTheDatabase) {
    // The variable is looked up before the prefix: both are absent here, and the refusal names the
    // variable.
    const ZQRC missing = config().storeVariable(COMP_QMD, "nope");
    expectFailure(missing, 9162, "ZQConfiguration::storeVariable", "nope");
    // With this row in memory storeVariable gets past its lookup, so the next thing found missing
    // is the prefix. The code is 9162 again, and only the token shows which row was lacking.
    ASSERT_EQ(config().setValueInt(COMP_QMD, "known", 1, ""), 0);
    // Without the row "prefix" no table can be named.
    for (const ZQRC& rc : {config().store(), config().storeNewVariable(COMP_QMD, "known"),
                           config().storeVariable(COMP_QMD, "known")}) {
        EXPECT_EQ(rc, 9162);
        EXPECT_EQ(rc.token(0), ZQSTRING("prefix"));
    }
    // Either no ODBC environment has been made at all, or its first connection is in state 0. The
    // null test must come first, as the second half reads through the pointer.
    EXPECT_EQ(ZQOdbc::env == nullptr || ZQOdbc::env->connections[0].state() == 0, true);
}

TEST_F(ConfigurationInMemory, ReadersSeeWholeRowsWhileAWriterChangesThem) {
    ASSERT_EQ(config().setValueInt(COMP_RTK, "COUNTER", 0, ""), 0);
    std::atomic<bool> done{false};
    // The readers count their failures here and the main thread compares the total once they have
    // ended.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done) {
                ZQRC rc;
                // The counter only runs from 0 to 2000, so a negative result can only be the
                // getter's -1 for a row it did not find.
                if (ZQConfiguration::getValueInt(COMP_RTK, "COUNTER", rc) < 0 || rc != 0) ++bad;
                // A change moves the row to the end of the list. A reader let in halfway could
                // count 0 rows or 2 instead of 1.
                if (ZQConfiguration::getListAll().entries() != 1) ++bad;
            }
        });
    for (int i = 1; i <= 2000; ++i) ASSERT_EQ(config().setValueInt(COMP_RTK, "COUNTER", i, ""), 0);
    // The readers loop until this is set, so joining them first would wait for ever.
    done = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(bad, 0);
}

TEST_F(ConfigurationInMemory, PrintMasksThePassword) {
    ASSERT_EQ(config().setValueInt(COMP_ZQODBC, "TRACELVL", 1, ""), 0);
    ASSERT_EQ(config().setValueString(COMP_QMD, "password", "Secret9", ""), 0);
    setDebugBasert(3);
    testing::internal::CaptureStdout();
    config().print();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Secret9"), std::string::npos) << out;
    // The mask keeps the length and the kind of each character: in Secret9 the S becomes X, the
    // five small letters become x and the 9 becomes N.
    EXPECT_NE(out.find("vcconfigElement::print valueString = ; Value : XxxxxxN"), std::string::npos)
        << out;
    // Rows set in memory do not make the configuration loaded; the flag stays 0 without an init.
    EXPECT_NE(out.find("vcconfig::print ZQConfiguration isLoaded = ; Value : 0"), std::string::npos);
}

}  // namespace
