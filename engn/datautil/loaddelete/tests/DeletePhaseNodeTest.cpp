// The delete phase and LOAD QUERY through a running node, as processes
// (`ctest -R DeletePhaseNode`): kvtinstd of a test instance with the real
// libdatautil.so, a page-store table with a unique index; a load of rows
// with duplicate keys through the node's channel keeps the earliest row of
// each key (read back by kvteng from the stopped node's files, the index
// checked); a node killed in the delete phase restarts, LOAD QUERY on one
// connection hands out the stopped load's messages and then its counters,
// TERMINATE ends the load and the next load keeps one row per key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

// Line i has key 1000 + i, except every 7th line, which repeats the key 3 lines before.
std::string inputOf(int rows, std::vector<std::string>* kept) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        const bool repeat = i % 7 == 6;
        const std::string line = std::to_string(repeat ? 1000 + i - 3 : 1000 + i) + ",\"r" + std::to_string(i) + "\"";
        text += line + "\n";
        if (!repeat) kept->push_back(line);
    }
    return text;
}

using zqtest::queryFrame;
using QueryAnswer = zqtest::LoadQueryAnswer;
using zqtest::parse;

class DeletePhaseNode : public ::testing::Test {
protected:
    void SetUp() override {
        install_.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        folder_ = install_.layout().databaseFolder(0, 1);
        ASSERT_EQ(program("kvteng", {"create", folder_}).status, 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_.catalogPageStore("SAMPLE", 1), 0);
        const std::string ddl = scratch_.write("ddl.sql",
                                               "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                               "CREATE TABLE APP.T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SMS1;\n"
                                               "CREATE UNIQUE INDEX APP.TX ON APP.T (C1);\n");
        const zqtest::ProgramEnd made = program("kvteng", {"ddl", folder_, ddl});
        ASSERT_EQ(made.status, 0) << made.out << made.err;
    }
    void TearDown() override { (void)program("kvtstop", {"NOMSG", "FORCE"}); }
    zqtest::ProgramEnd program(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), install_.program(name));
        return zqtest::ProgramRun(scratch_, name + std::to_string(++runs_)).run(args, {});
    }
    void start(const std::string& killpoint = "") {
        if (!killpoint.empty()) setenv("KVT_KILLPOINT", killpoint.c_str(), 1);
        const zqtest::ProgramEnd started = program("kvtstart", {"NOMSG"});
        unsetenv("KVT_KILLPOINT");
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { (void)program("kvtstop", {"NOMSG", "FORCE"}); }
    std::vector<std::string> rows() {
        const zqtest::ProgramEnd dump = program("kvteng", {"dump", folder_, "APP.T", "--canonical-csv"});
        EXPECT_EQ(dump.status, 0) << dump.err;
        std::vector<std::string> out;
        std::istringstream in(dump.out);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    void expectIndexSound() {
        const zqtest::ProgramEnd check = program("kvteng", {"check-index", folder_, "APP.T"});
        EXPECT_EQ(check.status, 0) << check.out.substr(0, 400) << check.err;
    }
    zqtest::ScratchFolder scratch_{"deletenode"};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY}};
    std::string folder_;
    int runs_ = 0;
};

TEST_F(DeletePhaseNode, ALoadThroughTheChannelKeepsTheEarliestRowOfEachKey) {
    std::vector<std::string> kept;
    const std::string file = scratch_.write("rows.del", inputOf(1400, &kept));
    start();
    const zqtest::LoadAnswer a =
        zqtest::LoadNodeClient("KVTT", "sample").run(zqtest::loadFrame("APP", "T", 'R', file), 300000);
    ASSERT_TRUE(a.answered);
    EXPECT_GE(a.ca.sqlcode, 0) << a.ca.sqlcode;
    stop();
    std::vector<std::string> got = rows();
    std::sort(got.begin(), got.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(got, kept);
    expectIndexSound();
}

TEST_F(DeletePhaseNode, ANodeKilledInTheDeletePhaseThenLoadQueryGivesTheMessagesAndTheCounters) {
    std::vector<std::string> kept;
    const std::string file = scratch_.write("rows.del", inputOf(700, &kept));
    start("deletephase.row:3");
    const zqtest::LoadAnswer a =
        zqtest::LoadNodeClient("KVTT", "sample").run(zqtest::loadFrame("APP", "T", 'R', file), 120000);
    EXPECT_FALSE(a.answered) << "the node ends at the kill point";
    stop();
    start();  // restart recovery
    const zqtest::LoadNodeClient client("KVTT", "sample");
    const int fd = client.open();
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> answer;
    QueryAnswer first;
    ASSERT_TRUE(zqtest::LoadNodeClient::exchange(fd, queryFrame("APP.T", 0x01, 20), answer));
    ASSERT_TRUE(parse(answer, &first)) << answer.size();
    EXPECT_EQ(first.ca.sqlcode, 0);
    EXPECT_NE(first.words[12] & 0x40, 0u) << "load pending";
    ASSERT_GE(first.filled, 2);
    EXPECT_EQ(first.slots[0].sqlcode, 3532);
    int calls = 0;
    for (;;) {
        QueryAnswer next;
        ASSERT_TRUE(zqtest::LoadNodeClient::exchange(fd, queryFrame("APP.T", 0, 20), answer));
        ASSERT_TRUE(parse(answer, &next));
        ASSERT_EQ(next.ca.sqlcode, 0);
        if (next.filled == 0) {
            EXPECT_EQ(next.words[0], 700u) << "rows read";
            break;
        }
        ASSERT_LT(++calls, 50);
    }
    kvtChannelClose(fd);
    const zqtest::LoadAnswer t = client.run(zqtest::loadFrame("APP", "T", 'T', ""), 300000);
    ASSERT_TRUE(t.answered);
    EXPECT_GE(t.ca.sqlcode, 0) << t.ca.sqlcode;
    QueryAnswer after;
    const int again = client.open();
    ASSERT_GE(again, 0);
    ASSERT_TRUE(zqtest::LoadNodeClient::exchange(again, queryFrame("APP.T", 0x01, 20), answer));
    ASSERT_TRUE(parse(answer, &after));
    kvtChannelClose(again);
    EXPECT_EQ(after.ca.sqlcode, 0);
    EXPECT_EQ(after.filled, 0);
    EXPECT_EQ(after.words[12] & 0x40, 0u);
    stop();
    EXPECT_TRUE(rows().empty()) << "REPLACE terminated";
    // The terminated load left its index marked for a rebuild: the next load makes it.
    start();
    const zqtest::LoadAnswer b = client.run(zqtest::loadFrame("APP", "T", 'R', file), 300000);
    ASSERT_TRUE(b.answered);
    EXPECT_GE(b.ca.sqlcode, 0) << b.ca.sqlcode;
    stop();
    std::vector<std::string> got = rows();
    std::sort(got.begin(), got.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(got, kept);
    expectIndexSound();
}

}  // namespace
