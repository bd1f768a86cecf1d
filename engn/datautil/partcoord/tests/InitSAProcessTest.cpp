// The init sub-agent of the real libdatautil.so in a kvtinstd node of a
// test instance started by kvtstart: a folder named as the input the node
// splits gives -3025 with the name; a hostile request (a table name longer
// than any) is refused before anything is sized by it, and the node goes
// on answering; a node killed with -9 fails the next request cleanly. The
// lock a load's request took there refuses another process's load after
// that request ended, until the first load's process is killed with -9.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <string>

#include "KvtCommandRun.h"
#include "datautilnodetest.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "initsarequest.h"
#include "initsatestsupport.h"
#include "instancecontrol.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlusBDSChannel.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"

extern char** environ;

namespace {

using partcoordtest::Answer;
using partcoordtest::askInit;

class InitSAProcess : public partloadtest::DatautilNodeTest {
protected:
    InitSAProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    Answer ask(const std::string& input, uint32_t tableLength = 0) {
        return askInit(m_pool.pool, &m_agent, input, {.tableLength = tableLength});
    }
    std::string goodInput() {
        const std::string file = m_scratch.file("good.del");
        std::FILE* f = std::fopen(file.c_str(), "w");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fputs("1,2\n", f);
            std::fclose(f);
        }
        return file;
    }

    zqtest::ScratchFolder m_scratch{"initsaproc"};
};

// The first load's process: this program again, running the holder below,
// which answers its SQL code and resources on a line and then waits.
constexpr const char* kHolderInput = "INITSA_HOLDER_INPUT";

class FirstLoadProcess {
public:
    explicit FirstLoadProcess(const std::string& input) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        setenv(kHolderInput, input.c_str(), 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        char filter[] = "--gtest_filter=InitSAHolder.DISABLED_TakesTheLockAndWaits";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* const argv[] = {const_cast<char*>(self.c_str()), filter, disabled, nullptr};
        if (posix_spawn(&m_pid, self.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
        unsetenv(kHolderInput);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_output = out[0];
    }
    ~FirstLoadProcess() {
        kill9();
        if (m_output >= 0) close(m_output);
    }
    // The holder's line "held <sqlcode> <resources>", waited for up to 60 s.
    std::string line() {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto whole = [&text] {
            const size_t at = text.find("held ");
            return at != std::string::npos && text.find('\n', at) != std::string::npos;
        };
        while (!whole() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_output, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c[256];
            const ssize_t n = read(m_output, c, sizeof c);
            if (n <= 0) break;
            text.append(c, size_t(n));
        }
        const size_t at = text.find("held ");
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    }
    void kill9() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    bool started() const { return m_pid > 0 && m_output >= 0; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

// Run only by FirstLoadProcess: a load of its own application (this
// process's) takes the pre-partitioning lock on node 0 and keeps its
// process alive until it is killed.
TEST(InitSAHolder, DISABLED_TakesTheLockAndWaits) {
    const char* input = std::getenv(kHolderInput);
    if (!input) GTEST_SKIP() << "run by a test of InitSAProcess";
    partloadtest::TestPool pool;
    sqle_dbcb db{};
    sqle_appcb app{};
    sqle_agent_privatecb agent{};
    partloadtest::localAgent(db, app, agent);
    const Answer held = askInit(pool.pool, &agent, input);
    std::printf("\nheld %d %u\n", int(held.ca.sqlcode), held.resources);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(120));  // killed long before
}

TEST_F(InitSAProcess, AFolderAsInputAHostileRequestAndAKilledNode) {
    const std::string folder = m_scratch.folder("in.del");
    const Answer refused = ask(folder);
    ASSERT_EQ(refused.rc, 0);
    EXPECT_EQ(refused.ca.sqlcode, -3025);
    EXPECT_EQ(std::string(refused.ca.sqlerrmc, size_t(refused.ca.sqlerrml)), folder);
    EXPECT_EQ(refused.resources, SQLUS_RES_PREPARTITIONS);

    const Answer hostile = ask(folder, 100000);
    EXPECT_TRUE(hostile.rc != 0 || hostile.ca.sqlcode < 0) << "a name longer than any is refused";

    const std::string file = goodInput();
    const Answer good = ask(file);
    ASSERT_EQ(good.rc, 0) << "the node answers after the hostile request";
    EXPECT_EQ(good.ca.sqlcode, 0);
    EXPECT_EQ(good.resources, SQLUS_RES_PREPARTITIONS | SQLUS_RES_PREPART_LOCKED);

    ASSERT_TRUE(killNode(kvt::inst::serviceNameOf("KVTT", 0, true)));
    EXPECT_NE(ask(file).rc, 0) << "a dead node answers nothing";
}

// The first load's lock stays on node 0 after the request that took it:
// a load of this process is refused with -2038 and the lock result; the
// first load's process killed with -9, node 0 releases it and this load
// takes it.
TEST_F(InitSAProcess, ALockOutlivesItsRequestUntilItsLoadsProcessIsKilled) {
    const std::string file = goodInput();
    FirstLoadProcess first(file);
    ASSERT_TRUE(first.started());
    const std::string line = first.line();
    ASSERT_EQ(line, "held 0 " + std::to_string(SQLUS_RES_PREPARTITIONS | SQLUS_RES_PREPART_LOCKED));
    const Answer refused = ask(file);
    ASSERT_EQ(refused.rc, 0);
    EXPECT_EQ(refused.ca.sqlcode, -2038) << "the first load's lock ended with its request";
    EXPECT_EQ(std::string(refused.ca.sqlerrmc, size_t(refused.ca.sqlerrml)), std::to_string(int(SQLP_LOCK_TIMEOUT)));
    EXPECT_EQ(refused.resources, SQLUS_RES_PREPARTITIONS);
    first.kill9();
    Answer after;
    EXPECT_TRUE(zqtest::waitUntil([&] { return (after = ask(file)).ca.sqlcode == 0; },
                                  "node 0 releasing the killed load's lock", std::chrono::milliseconds(30000)))
        << after.ca.sqlcode;
    EXPECT_EQ(after.resources, SQLUS_RES_PREPARTITIONS | SQLUS_RES_PREPART_LOCKED);
}

}  // namespace
