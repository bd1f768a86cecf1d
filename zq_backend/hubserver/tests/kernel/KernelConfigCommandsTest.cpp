// The configuration commands through the kernel on the test's control
// database: the fetch without the server's password, updates by what the
// configuration holds, a failing record, the refused connection rows and
// the kernel trace level that an update changes at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

// Sends updates and fetches straight to the kernel in this process and checks what they leave in
// two places: the configuration in memory and its table, read back by SQL. SetUp seeds and stores
// known rows first, since an update can store a row only if the table already has it. The rows of
// an update go into one message in the order given, and that order counts: the first failing row
// ends the update. Tests therefore often put a TRACELVL row last, whose unchanged 0 shows that it
// was not reached.
ZQCfgParm parm(const char* name, const char* component, const char* type, const char* text, int value) {
    ZQCfgParm p;
    p.CfgName = name;
    p.CfgComp = component;
    p.CfgValType = type;
    p.CfgValChar = text;
    p.CfgValInt = value;
    return p;
}

class KernelConfigCommands : public servertest::ReportingDatabase {
protected:
    // The base class comes first because the steps below use its database. A failed ASSERT here
    // keeps the test body from running, so no test works on half a configuration.
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        db.setText("password", "ctlSecret9");
        ASSERT_EQ(config().setValueString(COMP_RTK, "KERNELHOSTNAME", "hostA", ""), 0);
        ASSERT_EQ(config().setValueString(COMP_RTK, "INITSCHEDULEMODE", "MANUAL", ""), 0);
        ASSERT_EQ(config().setValueInt(COMP_RTK, "TRACELVL", 0, ""), 0);
        ASSERT_EQ(config().setValueInt(COMP_AGENT, "AGENTSTARTSTOPTO", 30, ""), 0);
        ASSERT_EQ(config().store(), 0);
    }
    void TearDown() override {
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }
    static ZQConfiguration& config() { return *ZQConfiguration::getInstance(); }
    // The row's values as the table holds them: "text/number", or "none".
    std::string stored(const char* component, const char* name) {
        const std::string where = " FROM " + table("configuration") + " WHERE component = '" + component +
                                  "' AND name = '" + name + "'";
        // No row and duplicate rows both give "none", so a comparison with a number fails for
        // either.
        if (db.number(ZQSTRING("SELECT COUNT(*)" + where)) != 1) return "none";
        return std::to_string(db.number(ZQSTRING("SELECT value_int" + where)));
    }
    // Hands back the kernel's result unchecked, so that a test can look at its code, domain and
    // tokens. An empty list is a valid call.
    static ZQRC update(std::initializer_list<ZQCfgParm> rows) {
        ZQKernelMessage m;
        for (const ZQCfgParm& p : rows) m.CfgParmList.append(p);
        return ZQKernel::Instance()->UpdateConfigParms(m);
    }
};

TEST_F(KernelConfigCommands, AFetchSendsEveryRowButThePassword) {
    ZQKernelMessage m;
    // An entry from before the fetch: if the fetch appended instead of replacing, the count below
    // would be one too high.
    m.CfgParmList.append(parm("stale", "RTK", "N", "", 1));
    ASSERT_EQ(ZQKernel::Instance()->FetchConfigParms(m), 0);
    ASSERT_EQ(m.CfgParmList.entries(), ZQConfiguration::getListAll().entries()) << "the list replaced";
    // Checks inside the loop do not run for a row that is missing, so these flags prove that both
    // rows were met.
    bool sawPassword = false, sawHost = false;
    for (const ZQCfgParm& p : m.CfgParmList) {
        // Compared on every row, not just the one named password, so the value may not turn up
        // under another name either.
        EXPECT_NE(p.CfgValChar, ZQSTRING("ctlSecret9")) << p.CfgName.toAscii();
        if (p.CfgName == u"password" && p.CfgComp == u"QMD") {
            sawPassword = true;
            EXPECT_EQ(p.CfgValType, ZQSTRING("C"));
        }
        if (p.CfgName == u"KERNELHOSTNAME") {
            sawHost = true;
            EXPECT_EQ(p.CfgComp, ZQSTRING("RTK"));
            EXPECT_EQ(p.CfgValChar, ZQSTRING("hostA"));
        }
        if (p.CfgName == u"AGENTSTARTSTOPTO") {
            EXPECT_EQ(p.CfgValType, ZQSTRING("N"));
            EXPECT_EQ(p.CfgValInt, 30);
        }
    }
    EXPECT_TRUE(sawPassword);
    EXPECT_TRUE(sawHost);
}

TEST_F(KernelConfigCommands, AFetchOfAnEmptyConfigurationIsAnEmptyList) {
    // Drops the rows that SetUp put in memory. Having nothing to send is a success, not an error,
    // and the earlier entry must still go.
    ZQConfiguration::resetForTests();
    ZQKernelMessage m;
    m.CfgParmList.append(parm("stale", "RTK", "N", "", 1));
    EXPECT_EQ(ZQKernel::Instance()->FetchConfigParms(m), 0);
    EXPECT_EQ(m.CfgParmList.entries(), 0u);
}

// Both records carry a text and a number and name the wrong type on purpose. The integer row has
// to take 45 and not "99", the text row "AUTOMATIC" and not 7.
TEST_F(KernelConfigCommands, RowsAreSetByWhatTheConfigurationHolds) {
    // "C" for an integer row sets its number; the value type is not read.
    ASSERT_EQ(update({parm("AGENTSTARTSTOPTO", "Agent", "C", "99", 45),
                      parm("INITSCHEDULEMODE", "RTK", "N", "AUTOMATIC", 7)}),
              0);
    ZQRC rc;
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_AGENT, "AGENTSTARTSTOPTO", rc), 45);
    EXPECT_EQ(ZQConfiguration::getValueString(COMP_RTK, "INITSCHEDULEMODE", rc), ZQSTRING("AUTOMATIC"));
    EXPECT_EQ(stored("Agent", "AGENTSTARTSTOPTO"), "45");
    EXPECT_EQ(db.number(ZQSTRING("SELECT COUNT(*) FROM ") + db.table("configuration") +
                        " WHERE name = 'INITSCHEDULEMODE' AND value_char = 'AUTOMATIC'"),
              1);
}

// Each row is stored before the next is looked at, and a failure undoes nothing: 41 stays,
// NOSUCHROW fails, and TRACELVL changes neither in the table nor in memory.
TEST_F(KernelConfigCommands, AFailingRecordEndsTheUpdate) {
    // A row the configuration does not hold is set as an integer row in
    // memory, but it has no row in the table to store.
    const ZQRC rc = update({parm("AGENTSTARTSTOPTO", "Agent", "N", "", 41), parm("NOSUCHROW", "RTK", "N", "", 1),
                            parm("TRACELVL", "RTK", "N", "", 3)});
    EXPECT_NE(rc, 0);
    EXPECT_EQ(stored("Agent", "AGENTSTARTSTOPTO"), "41") << "the first stays stored";
    EXPECT_EQ(stored("RTK", "TRACELVL"), "0") << "the third untouched";
    ZQRC held;
    EXPECT_EQ(ZQConfiguration::getValueInt(COMP_RTK, "TRACELVL", held), 0);
}

// The log is drained first, so the reports compared at the end come from this update alone.
TEST_F(KernelConfigCommands, ARecordRefusedInMemoryIsReportedOnce) {
    (void)logger->drain();
    const ZQRC rc = update({parm("AGENTSTARTSTOPTO", "Agent", "N", "", 42), parm("userid", "QMD", "C", "intruder", 0),
                            parm("TRACELVL", "RTK", "N", "", 3)});
    // The caller gets the code of the whole update; the reason for the refusal appears only in the
    // log.
    EXPECT_EQ(rc, srvcode::kConfigRowNotChanged);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(stored("Agent", "AGENTSTARTSTOPTO"), "42") << "the first stays stored";
    EXPECT_EQ(stored("RTK", "TRACELVL"), "0") << "the third untouched";
    // The refusal as its cause, then the one report.
    EXPECT_THAT(servertest::serverReports(*logger),
                testing::ElementsAre(srvcode::kNotAuthorised, srvcode::kConfigRowNotChanged));
}

TEST_F(KernelConfigCommands, TheServersConnectionRowsAreRefused) {
    for (const char* name : {"prefix", "userid", "password"}) {
        SCOPED_TRACE(name);
        const ZQRC rc = update({parm(name, "QMD", "C", "intruder", 0), parm("TRACELVL", "RTK", "N", "", 3)});
        EXPECT_EQ(rc, srvcode::kConfigRowNotChanged);
        // The tokens tell the client which row was refused: its name, then its component.
        EXPECT_EQ(rc.token(0), ZQSTRING(name));
        EXPECT_EQ(rc.token(1), ZQSTRING("QMD"));
        ZQRC held;
        EXPECT_NE(ZQConfiguration::getValueString(COMP_QMD, name, held), ZQSTRING("intruder"));
        EXPECT_EQ(stored("RTK", "TRACELVL"), "0") << "the loop ended";
    }
}

TEST_F(KernelConfigCommands, ANewKernelTraceLevelTakesEffectAtOnce) {
    ASSERT_EQ(kernelTraceLevel(), 0);
    {
        // Capture starts before the update, and the fetch that follows must write its entry line.
        // That shows the new level is in use, not merely recorded.
        CapturedTrace trace;
        ASSERT_EQ(update({parm("TRACELVL", "RTK", "N", "", 4)}), 0);
        EXPECT_EQ(kernelTraceLevel(), 4);
        EXPECT_EQ(stored("RTK", "TRACELVL"), "4");
        ZQKernelMessage m;
        ASSERT_EQ(ZQKernel::Instance()->FetchConfigParms(m), 0);
        EXPECT_THAT(trace.lines(), testing::Contains(testing::HasSubstr("enter method ZQKernel::FetchConfigParms")));
    }
    // An empty list renews the level from the configuration as well.
    ASSERT_EQ(config().setValueInt(COMP_RTK, "TRACELVL", 2, ""), 0);
    // No record in this update names the level, so the change from 4 to 2 can only come from the
    // kernel reading the configuration again after the rows.
    EXPECT_EQ(update({}), 0);
    EXPECT_EQ(kernelTraceLevel(), 2);
    // Renewing the level must not lose the other trace settings, such as the executable's name.
    EXPECT_EQ(kernelTraceSettings()->executableName, ZQSTRING("HUBSERVER"));
}

}  // namespace
