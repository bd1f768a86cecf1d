// The user exit sub-agent of the real libdatautil.so in a kvtinstd node
// of a test instance started by kvtstart, asked over the node transport as
// the coordinator asks it: a failing command's -2038 comes back across the
// processes, and a node killed with -9 while the command runs leaves no
// child process behind.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "KvtCommandRun.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "datautilnodetest.h"
#include "instancecontrol.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqlusBDSChannel.h"
#include "sqlusSARouter.h"
#include "sqlusUserExitSA.h"
#include "sqluUExt.h"
#include "uxtestsupport.h"

namespace {

class UserExitSAProcess : public partloadtest::DatautilNodeTest {
protected:
    UserExitSAProcess() : DatautilNodeTest(DATAUTIL_LIBRARY) {}

    // The request for the transfer command with `text` sent to node 0 and
    // its final reply received: the transport's result and the sqlca.
    uxtest::Reply ask(const std::string& text) {
        sqlusUserExitReq request;
        sqlusBDSChannel channel;
        const int sent = uxtest::sendUserExit(channel, request, &m_agent, m_pool.pool, UX_TRANSFER, text);
        return uxtest::receiveUserExit(channel, request, m_pool.pool, sent);
    }

    zqtest::ScratchFolder m_scratch{"userexitproc"};
};

TEST_F(UserExitSAProcess, AFailingCommandAnswersMinus2038AndTheNodeGoesOn) {
    const std::string source = uxtest::generatedDelFile(m_scratch, 200);
    for (const char* code : {"3", "0"}) {
        SCOPED_TRACE(code);
        const std::string pipe = uxtest::makeFifo(m_scratch, std::string("copy") + code);
        uxtest::PipeReader drain(pipe);
        std::atomic<bool> answered{false};
        std::string piped;
        zqtest::BoundedThread reader([&] { piped = drain.readAll(answered); });
        const uxtest::Reply a = ask("copy " + pipe + " " + code + " " + source);
        answered = true;
        reader.join("the pipe's end");
        ASSERT_EQ(a.rc, 0);
        EXPECT_EQ(a.ca.sqlcode, std::string(code) == "0" ? 0 : SQLUS_RC_USEREXIT_FAILED);
        EXPECT_TRUE(piped == uxtest::fileText(source));
    }
}

TEST_F(UserExitSAProcess, ANodeKilledWithMinusNineWhileTheCommandRunsLeavesNoChild) {
    // Only the node reads the pipe, as the pre-partitioning side would.
    const std::string pipe = uxtest::makeFifo(m_scratch, "hold");
    const std::string pidFile = m_scratch.file("child.pid");
    uxtest::Reply a;
    zqtest::BoundedThread asking([&] { a = ask("hold " + pipe + " " + pidFile); });
    ASSERT_TRUE(zqtest::waitUntil([&] { return uxtest::pidIn(pidFile) != 0; }, "the command's start"));
    const pid_t child = uxtest::pidIn(pidFile);
    ASSERT_TRUE(uxtest::stillRunning(child));
    const std::string service = kvt::inst::serviceNameOf("KVTT", 0, true);
    const int node = nodePid(service);
    ASSERT_GT(node, 0);
    ASSERT_EQ(kill(node, SIGKILL), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return nodePid(service) == 0; }, "the end of " + service,
                                  std::chrono::milliseconds(30000)));
    EXPECT_TRUE(zqtest::waitUntil([&] { return !uxtest::stillRunning(child); }, "the end of the command",
                                  std::chrono::milliseconds(30000)));
    asking.join("the answer of a dead node");
    EXPECT_TRUE(a.rc != 0 || a.ca.sqlcode != 0) << "a dead node answers no success";
}

}  // namespace
