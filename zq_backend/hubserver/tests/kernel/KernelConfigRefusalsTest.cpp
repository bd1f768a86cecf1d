// The configuration rows that a client may not change, through hubserver
// as a real process on the test's control database with an administrator's
// proof: every row of the set-up program's vocabulary that names a program,
// a command line, a library, a folder, a file, a host, a service or a data
// source, and the text rows outside it, each refused with 7047 and nothing
// stored; the rows that name nothing change as before. And hublogger runs
// its alert command without a shell, as a real process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "LoggerHarness.h"
#include "ServerHarness.h"
#include "ZQConfiguration.h"
#include "commandcodes.h"
#include "configurationrows.h"
#include "filledmessages.h"
#include "hubconsole.h"
#include "queries.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

struct Row {
    std::string component;
    std::string name;
};

// The rows that no client may change: those of the vocabulary that say so,
// and the text rows outside it (the server's connection rows, the peers).
std::vector<Row> refusedRows() {
    std::vector<Row> rows;
    for (const ConfigurationRow& row : defaultConfigurationRows())
        if (!row.clientMayChange()) rows.push_back({ComponentEnumToString(row.component).toAscii(), row.name});
    for (const char* name : {"prefix", "userid", "password", "CONTROLDATABASEID"}) rows.push_back({"QMD", name});
    rows.push_back({"RTK", "PEERALLOWLIST"});
    return rows;
}

ZQCfgParm parm(const Row& row, const char* type, const std::string& text, int number) {
    ZQCfgParm p;
    p.CfgName = ZQSTRING(row.name);
    p.CfgComp = ZQSTRING(row.component);
    p.CfgValType = type;
    p.CfgValChar = ZQSTRING(text);
    p.CfgValInt = number;
    return p;
}

class KernelConfigRefusals : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        // Text rows outside the vocabulary, which the server then holds.
        ZQConfiguration* configuration = ZQConfiguration::getInstance();
        for (const auto& [component, name, value] : {std::tuple{COMP_QMD, "CONTROLDATABASEID", "CDB1"},
                                                     std::tuple{COMP_RTK, "PEERALLOWLIST", "localhost"}}) {
            ASSERT_EQ(configuration->setValueString(component, name, value, ""), 0) << name;
            ASSERT_EQ(configuration->storeNewVariable(component, name), 0) << name;
        }
        ASSERT_NO_FATAL_FAILURE(servertest::startHubConsole(hub, db));
    }
    void TearDown() override {
        servertest::stopHubConsole(hub);
        ServerDatabase::TearDown();
    }
    // The update's answer: its return code, none when none came.
    ZQRC update(const std::vector<ZQCfgParm>& rows) {
        EXPECT_EQ(db.connection().commit(), 0);
        EXPECT_EQ(hub->client().send(UPDATE_CONFIG, true,
                                     [&](ZQKernelMessage& m) {
                                         for (const ZQCfgParm& p : rows) m.CfgParmList.append(p);
                                     }),
                  0);
        const auto answer = hub->client().answer(60000);
        EXPECT_TRUE(answer.has_value()) << hub->output();
        ZQRC rc(-1);
        if (answer) (void)answer->GetRCFromReply(rc);
        return rc;
    }
    // The configuration table as a read of its own sees it.
    std::vector<std::vector<std::string>> table() {
        EXPECT_EQ(db.connection().commit(), 0);
        return zqtest::queryRows(db.connection(), ZQSTRING("SELECT component, name, value_char, value_int FROM " +
                                                           ServerDatabase::table("configuration") +
                                                           " ORDER BY component, name"));
    }

    std::unique_ptr<ServerHarness> hub;
};

TEST_F(KernelConfigRefusals, EveryRowThatNamesAPlaceIsRefusedAndNothingStored) {
    const auto before = table();
    const Row traceLevel{"RTK", "TRACELVL"};
    const std::vector<Row> refused = refusedRows();
    for (const Row& row : refused) {
        SCOPED_TRACE(row.component + " " + row.name);
        // As text and as a number; the row after it is not reached.
        for (const char* type : {"C", "N"}) {
            const ZQRC rc = update({parm(row, type, "/tmp/zq-evil; touch /tmp/zq-evil-ran", 1),
                                    parm(traceLevel, "N", "", 4)});
            EXPECT_EQ(rc.GetCode(), srvcode::kConfigRowNotChanged) << type;
            EXPECT_EQ(rc.token(0), ZQSTRING(row.name));
            EXPECT_EQ(rc.token(1), ZQSTRING(row.component));
        }
    }
    EXPECT_EQ(table(), before) << "no row changed";
    for (const char* named : {"AGENTMODULE", "ALERTONERRORCL", "LOGDIRECTORY", "KERNELSERVICENAME"}) {
        EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [&](const Row& r) { return r.name == named; }))
            << named << " is among the refused rows";
    }
}

TEST_F(KernelConfigRefusals, RowsThatNameNothingChangeAsBefore) {
    const ZQRC rc = update({parm({"RTK", "TRACELVL"}, "N", "", 2), parm({"RTK", "INITSCHEDULEMODE"}, "C", "AUTOMATIC", 0)});
    EXPECT_EQ(rc.GetCode(), 0);
    EXPECT_EQ(zqtest::queryNumber(db.connection(), ZQSTRING("SELECT value_int FROM " + ServerDatabase::table("configuration") +
                                                            " WHERE component = 'RTK' AND name = 'TRACELVL'")),
              2);
    EXPECT_EQ(zqtest::queryRows(db.connection(), ZQSTRING("SELECT value_char FROM " +
                                                          ServerDatabase::table("configuration") +
                                                          " WHERE component = 'RTK' AND name = 'INITSCHEDULEMODE'")),
              (std::vector<std::vector<std::string>>{{"AUTOMATIC"}}));
}

// The alert command is an argument vector: a ";" in it is text for the
// command, never a second command of a shell.
TEST(KernelConfigRefusalsLogger, TheAlertCommandRunsWithoutAShell) {
    LoggerHarness logger;
    ASSERT_TRUE(logger.prepare());
    const zqtest::ScratchFolder folder{"zqalert"};
    const std::string touched = folder.file("x");
    ASSERT_EQ(logger.setNumber("ALERTONERROR", 1), 0);
    ASSERT_EQ(logger.setText("ALERTONERRORCL", "echo alerted ; touch " + touched), 0);
    ASSERT_EQ(logger.startService(), 0);
    ZQLogMessage error = zqtest::filledLogMessage(14);  // a run-time error
    ASSERT_EQ(logger.send(error), 0);
    const std::string shown = "alerted ; touch " + touched;
    EXPECT_TRUE(zqtest::eventually([&] { return logger.logFile("HUBLOGGER.LOG").find(shown) != std::string::npos; }))
        << "the command ran, its whole line one argument list\n" << logger.logFile("HUBLOGGER.LOG");
    int status = 0;
    EXPECT_EQ(logger.stopService(status), 0);
    EXPECT_FALSE(std::filesystem::exists(touched)) << "no shell ran the second command";
}

}  // namespace
