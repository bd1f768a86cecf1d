// resmon, the resource-monitor harness, run as a program: it loads
// libclusterres.so and brings a two-node test instance online and offline,
// the journal of its status reports and log lines in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "KvtClusterRig.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The journal's lines of one resource, without repeats of a progress report
// (a report that only raises the checkpoint) and with the poll's time shown
// as hh:mm:ss.mmm.
std::vector<std::string> journalOf(const std::vector<std::string>& journal, const std::string& resource) {
    const std::regex progress("status " + resource + " state=(\\d+) checkpoint=\\d+ waithint=\\d+");
    const std::regex time("[ 12][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}\\.$");
    std::vector<std::string> lines;
    std::string lastState;
    for (const std::string& line : journal) {
        if (line.find(" " + resource + " ") == std::string::npos) continue;
        std::smatch m;
        if (std::regex_match(line, m, progress)) {
            if (m[1] == lastState) continue;
            lastState = m[1];
            lines.push_back("status " + resource + " state=" + lastState);
            continue;
        }
        lines.push_back(std::regex_replace(line, time, "hh:mm:ss.mmm."));
    }
    return lines;
}

class ResMon : public testing::Test {
protected:
    ResMon() : m_rig(2, {ZQ_SERVICE_TOOL, KVT_FAKESVC, KVT_INSTD}, {KVT_SYS_LIBRARY}) {}

    zqtest::ProgramEnd run(const std::vector<std::string>& steps) {
        std::vector<std::string> args = {RESMON, CLUSTERRES_LIBRARY};
        args.insert(args.end(), steps.begin(), steps.end());
        return zqtest::ProgramRun(m_scratch, "resmon")
            .run(args, {{"KVT_TIME_SCALE", "100"}, {"KVT_COMPUTERNAME", "localhost"}});
    }
    // Brings both nodes online, polls them and takes them offline again.
    std::vector<std::string> onlineAndOffline() {
        const zqtest::ProgramEnd end =
            run({"open", "KVTT-0", "open", "KVTT-1", "online", "KVTT-0", "wait", "KVTT-0", "online,failed", "60",
                 "online", "KVTT-1", "wait", "KVTT-1", "online,failed", "60", "isalive", "KVTT-0", "looksalive",
                 "KVTT-1", "offline", "KVTT-1", "wait", "KVTT-1", "offline,online", "60", "offline", "KVTT-0",
                 "wait", "KVTT-0", "offline,online", "60", "close", "KVTT-0", "close", "KVTT-1"});
        EXPECT_EQ(end.status, 0) << end.err;
        return linesOf(end.out);
    }

    const zqtest::ScratchFolder m_scratch{"resmontest"};
    zqtest::KvtClusterRig m_rig;
};

TEST_F(ResMon, BringsTwoFakeNodesOnlineAndOfflineWithTheReportsInOrder) {
    m_rig.installFake("KVTT-0", 0);
    m_rig.installFake("KVTT-1", 1, {"--start-delay", "100"});
    const std::vector<std::string> journal = onlineAndOffline();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "call Startup -> 0");
    EXPECT_EQ(journalOf(journal, "KVTT-1"),
              (std::vector<std::string>{"call Open KVTT-1 -> 2", "call Online KVTT-1 -> 997", "status KVTT-1 state=129",
                                        "status KVTT-1 state=2", "call LooksAlive KVTT-1 -> 1",
                                        "log KVTT-1 information CLUSTERRES2: Polled at IsAlive hh:mm:ss.mmm.",
                                        "call Offline KVTT-1 -> 997", "status KVTT-1 state=130",
                                        "status KVTT-1 state=3", "call Close KVTT-1 -> 0",
                                        "log KVTT-1 information CLUSTERRES2: Polled at IsAlive hh:mm:ss.mmm."}));
    EXPECT_EQ(journalOf(journal, "KVTT-0")[3], "status KVTT-0 state=2");
    EXPECT_EQ(m_rig.record("KVTT-1"),
              (std::vector<std::string>{"start NOMSG SN", "running", "control 1", "stopped"}));
    EXPECT_EQ(m_rig.state("KVTT-0"), 1u);
}

TEST_F(ResMon, BringsTwoNodeProcessesOnlineAndOffline) {
    for (int node : {0, 1})
        m_rig.installService("KVTT-" + std::to_string(node),
                             {m_rig.install().program("kvtinstd"), "--root", m_rig.root(), "--instance", "KVTT",
                              "--node", std::to_string(node)});
    const std::vector<std::string> journal = onlineAndOffline();
    for (const char* node : {"KVTT-0", "KVTT-1"}) {
        const std::vector<std::string> lines = journalOf(journal, node);
        for (const char* line : {"status %s state=2", "call %s -> 1", "status %s state=3"}) {
            char wanted[64];
            std::snprintf(wanted, sizeof wanted, line, node);
            const bool alive = std::string(line).rfind("call", 0) == 0;
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return alive ? l.find("Alive " + std::string(node) + " -> 1") != std::string::npos : l == wanted;
            })) << wanted << "\n" << testing::PrintToString(lines);
        }
    }
    EXPECT_EQ(m_rig.state("KVTT-0"), 1u);
    EXPECT_EQ(m_rig.state("KVTT-1"), 1u);
}

TEST_F(ResMon, ReportsStartupFailuresAndAWaitThatIsNotMet) {
    m_rig.installFake("KVTT-0", 0);
    zqtest::ProgramEnd end = run({"startup", "OTHER", "open", "KVTT-0"});
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.out, "call Startup -> 126\n") << "no table: nothing to open";
    end = run({"startup", "KVT", "0x101", "0x200"});
    EXPECT_EQ(end.out, "call Startup -> 1306\n");
    end = run({"open", "KVTT-0", "offline", "KVTT-0", "wait", "KVTT-0", "offline", "0"});
    EXPECT_EQ(end.status, 2);
    EXPECT_NE(end.err.find("reported none of the states offline"), std::string::npos) << end.err;
    EXPECT_NE(end.out.find("call Offline KVTT-0 -> 5007\n"
                           "log KVTT-0 error Offline resource sanity check failed! ResourceId = 1.\n"),
              std::string::npos)
        << end.out;
    end = run({"bogus"});
    EXPECT_EQ(end.status, 1);
}

}  // namespace
