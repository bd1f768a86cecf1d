// The load sub-agent of the real libdatautil.so in a kvtinstd node of a
// test instance started by kvtstart: this process asks the node as the
// coordinator does, learns the node's data port from the start reply, and
// a child process sends the records. A whole stream is loaded and its
// counters come back; a sender killed with SIGKILL midway fails the load,
// leaves the table load pending (TERMINATE settles it) and no kvtlload
// thread in the node, which goes on answering.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvtCommandRun.h"
#include "LdReqDesc.h"
#include "LoadNodeClient.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "datautilnodetest.h"
#include "loadsatestsupport.h"
#include "loopbackports.h"
#include "sqleagent.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusFlagsWord.h"
#include "sqlusLoadSA.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusSARouter.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Input {
    std::string text;
    std::vector<std::string> good;
};
Input makeInput(int rows) {
    Input in;
    for (int i = 0; i < rows; ++i) {
        const bool bad = i % 1000 == 11;
        const std::string c1 = bad ? "z" : std::to_string(i);
        in.text += c1 + ",\"p" + std::to_string(i) + "\"\n";
        if (!bad) in.good.push_back(c1 + ",\"p" + std::to_string(i) + "\"");
    }
    return in;
}

class LoadSAProcess : public partloadtest::DatautilNodeTest {
protected:
    LoadSAProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    void SetUp() override {
        DatautilNodeTest::SetUp();
        if (HasFatalFailure()) return;
        // The tables, made while the node is down.
        (void)run("kvtstop", {"NOMSG", "FORCE"});
        m_folder = m_install.layout().databaseFolder(0, 1);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(m_install.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        const std::string ddl = m_scratch.write("ddl.sql",
                                                "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                                "CREATE TABLE APP.T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN SMS1;\n");
        const kvtpeerstest::ProgramRun made = run("kvteng", {"ddl", m_folder, ddl});
        ASSERT_EQ(made.status, 0) << made.errors;
        // The table space's id as kvteng lists it, the table's object id
        // from its data file's name.
        const kvtpeerstest::ProgramRun pools = run("kvteng", {"pools", m_folder});
        for (const std::string& line : linesOf(pools.output)) {
            std::istringstream words(line);
            int id = -1;
            std::string name;
            if (words >> id >> name && name == "SMS1") m_poolId = uint16_t(id);
        }
        for (const auto& f : fs::directory_iterator(fs::path(m_folder) / "sms1")) {
            const std::string n = f.path().filename().string();
            if (n.size() == 10 && n[0] == 'O' && n.substr(6) == ".DAT") m_table = uint16_t(std::stoi(n.substr(1, 5)));
        }
        ASSERT_GT(m_poolId, 0);
        ASSERT_GT(m_table, 0);
        const kvtpeerstest::ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
    }
    void TearDown() override { (void)run("kvtstop", {"NOMSG", "FORCE"}); }

    // A new load of APP.T on node 0 whose rows come over its data socket
    // from one sender, the child process `sender` runs with the port and
    // the secret; the final reply's sqlca and counters.
    void load(sqlca* final, uint64_t* counters, const std::function<void(int32_t, const uint8_t*)>& sender) {
        sqlusLoadSAReq request;
        ASSERT_EQ(request.init(m_pool.pool), 0);
        loadsatest::fillRequest(m_pool.pool, request, "APP", "T", "stream");
        sqluTableInfo* info = request.descriptor->tableInfo;
        info->poolId = m_poolId;
        info->objectId = m_table;
        info->numTableSpaces = 1;
        info->tableSpaceIds[0] = int16_t(m_poolId);
        loadsatest::streamFromOneSender(m_pool.pool, request);
        sqlusLoadSARep reply;
        (void)reply.init(m_pool.pool);
        // A load refused before its input opened answers at once.
        const loadsatest::Answers a = loadsatest::askLoad(m_pool.pool, &m_agent, 0, request, true, &reply, nullptr,
                                                          [&](int32_t port) { sender(port, request.secret); });
        EXPECT_EQ(a.rc, 0);
        *final = a.final;
        std::memcpy(counters, reply.stats.loadTotals, sizeof reply.stats.loadTotals);
        (void)reply.term();
        (void)request.term();
    }
    // The sender as a child process: it sends `records`, or with `cut` the
    // records before that offset and then waits to be killed.
    pid_t spawnSender(int32_t port, const uint8_t* secret, const std::string& records, size_t cut, int* midway) {
        int ready[2] = {-1, -1};
        EXPECT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            const bool ok = partloadtest::sendRecords(0, port, secret, records, cut, [&] {
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                for (;;) pause();
            });
            _exit(ok ? 0 : 1);
        }
        ::close(ready[1]);
        *midway = ready[0];
        return pid;
    }
    int waitChild(pid_t pid) {
        int status = 0;
        const testing::AssertionResult ended =
            zqtest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, "the sender's end");
        if (!ended) {
            ADD_FAILURE() << ended.message();
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return status;
    }

    // The node's process id, as its service's pid file records it.
    int runningNode() const {
        for (const auto& f : fs::directory_iterator(m_install.serviceFolder()))
            if (f.path().extension() == ".pid") {
                std::ifstream in(f.path());
                int pid = 0;
                if (in >> pid && pid > 0 && ::kill(pid, 0) == 0) return pid;
            }
        return 0;
    }

    std::string m_folder;
    uint16_t m_poolId = 0, m_table = 0;
};

TEST_F(LoadSAProcess, AStreamIsLoadedAndASenderKilledMidwayLeavesTheTableLoadPending) {
    const Input in = makeInput(4000);
    {
        SCOPED_TRACE("whole stream");
        sqlca final{};
        uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
        int status = -1;
        load(&final, counters, [&](int32_t port, const uint8_t* secret) {
            int midway = -1;
            const pid_t pid = spawnSender(port, secret, in.text, std::string::npos, &midway);
            ::close(midway);
            status = waitChild(pid);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_GE(final.sqlcode, 0) << final.sqlcode;
        EXPECT_EQ(counters[0], 4000u);
        EXPECT_EQ(counters[2], in.good.size());
        EXPECT_EQ(counters[3], 4u);
    }
    {
        SCOPED_TRACE("sender killed midway");
        sqlca final{};
        uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
        load(&final, counters, [&](int32_t port, const uint8_t* secret) {
            int midway = -1;
            const pid_t pid = spawnSender(port, secret, in.text, in.text.size() / 2, &midway);
            char byte = 0;
            EXPECT_EQ(::read(midway, &byte, 1), 1) << "the sender came midway";
            ::close(midway);
            kill(pid, SIGKILL);
            (void)waitChild(pid);
        });
        EXPECT_LT(final.sqlcode, 0) << "a stream cut short is no success";
    }
    const int node = runningNode();
    ASSERT_GT(node, 0) << "the node runs";
    EXPECT_TRUE(zqtest::waitUntil([&] { return loadsatest::threadsNamed(std::to_string(node), "kvtlload") == 0; },
                                      "the end of the node's kvtlload threads"));
    // The cut load left the table load pending: TERMINATE through the
    // node's load entry settles it, a second one finds nothing to do.
    const zqtest::LoadAnswer first =
        zqtest::LoadNodeClient("KVTT", "sample").run(zqtest::loadFrame("APP", "T", 'T', "", 0), 300000);
    ASSERT_TRUE(first.answered);
    EXPECT_EQ(first.ca.sqlcode, 0);
    const zqtest::LoadAnswer second =
        zqtest::LoadNodeClient("KVTT", "sample").run(zqtest::loadFrame("APP", "T", 'T', "", 0), 300000);
    ASSERT_TRUE(second.answered);
    EXPECT_EQ(second.ca.sqlcode, -27902) << "terminated already";
    (void)run("kvtstop", {"NOMSG", "FORCE"});
    const kvtpeerstest::ProgramRun dump = run("kvteng", {"dump", m_folder, "APP.T", "--canonical-csv"});
    std::vector<std::string> rows = linesOf(dump.output);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> good = in.good;
    std::sort(good.begin(), good.end());
    EXPECT_TRUE(rows == good) << rows.size() << " rows: the first load's, none of the cut one's";
}

}  // namespace
