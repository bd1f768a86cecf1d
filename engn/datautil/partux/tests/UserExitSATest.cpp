// The user exit sub-agent as the coordinator starts it on its own node of
// the engine harness: the request goes out through the channel, the
// node's router builds the sub-agent, which runs the test's transfer
// command (a real program) writing into a FIFO the test reads; the final
// reply's sqlca and the status block tell how the command ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtnumbers.h"
#include "partloadtestsupport.h"
#include "programrun.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordRefs.h"
#include "sqlusSARouter.h"
#include "sqlusUserExitSA.h"
#include "sqluUExt.h"
#include "uxtestsupport.h"

// Runs the user exit sub-agent end to end against the engine harness and checks its argument
// splitter on its own. The fixture installs the router and starts the node; its run() then
// registers a status block, sends one request, drains the FIFO and runs a test's callback on two
// threads while it waits for the reply, and returns what it saw as an Outcome. Tests compare three
// views of the same ending: the reply's sqlca, its word and the block. Evidence that a command did
// or did not run comes from the piped bytes and from a process id file. The order in run()
// matters: block, read end, request, reply, joins, release.
extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;

// The -1 defaults matter: an ASSERT that fails inside run()'s lambda leaves only the lambda, so
// the caller still gets an Outcome, and its check of rc against 0 then stops the test.
struct Outcome {
    int rc = -1;
    sqlca ca{};
    int32_t word = -1;
    sqlusUserExitView view{};
    std::string piped;
};

class UserExitSA : public testing::Test {
protected:
    // The router's address is registered before the node starts to serve, so a request finds the
    // router in place.
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }

    // The request for `command` with `text` sent to node 0 (the
    // coordinator's own) naming a status block of the test; the FIFO `pipe`
    // read to its end meanwhile (none when empty); `during` runs beside the
    // sub-agent with the block; with `interruptFirst` the load's interrupt
    // comes before the request.
    Outcome run(const std::string& command, const std::string& text, const std::string& pipe,
                const std::function<void(sqlusUserExitStatus*)>& during = {}, bool interruptFirst = false) {
        Outcome out;
        harness.run([&](sqle_agent_privatecb* agent) {
            TestPool pool;
            sqlusUserExitStatus status;
            ASSERT_EQ(sqlusUserExitStatusInit(&status), 0);
            // The request carries this integer, not a pointer. The block lives on this lambda's
            // stack, so the reference has to be released before the lambda returns and not before
            // the reply is in.
            const int32_t ref = sqlusRegisterRef(SQLUS_REF_USEREXIT_STATUS, &status);
            // A cleared block already reads as RUNNING, since that state is 0; it is the process
            // id of 0 that makes the interrupt answer "not found". The interrupted mark stays set
            // for the sub-agent to find.
            if (interruptFirst) EXPECT_EQ(sqlusUserExitInterrupt(&status), SQLO_PROCESS_NOT_FOUND) << "nothing runs";
            std::optional<uxtest::PipeReader> piped;
            // The read end is opened without blocking, so it needs no writer yet. It must be open
            // before the request goes out, or a quick command's bytes could be gone before the
            // reader arrives.
            if (!pipe.empty()) piped.emplace(pipe);
            std::atomic<bool> answered{false};
            sqlusUserExitReq request;
            sqlusBDSChannel channel;
            // A failed send isn't checked here: receiveUserExit hands the code on as its rc, skips
            // the receive and still ends the channel and the request.
            const int sent = uxtest::sendUserExit(channel, request, agent, pool.pool, command, text, ref);
            {
                // The pipe is drained on its own thread because this one blocks in the receive.
                // Without a reader at work, a command writing more than the pipe holds would stall
                // and the reply would not come.
                zqtest::BoundedThread reader([&] {
                    if (piped) out.piped = piped->readAll(answered);
                });
                zqtest::BoundedThread beside([&] {
                    if (during) during(&status);
                });
                const uxtest::Reply r = uxtest::receiveUserExit(channel, request, pool.pool, sent);
                // Set only once the reply is in. It lets readAll stop at an empty pipe that no
                // writer ever wrote to; without it, that reader would poll on and the join below
                // would not succeed.
                answered = true;
                out.rc = r.rc;
                out.ca = r.ca;
                out.word = r.word;
                beside.join("the test's work beside the sub-agent");
                reader.join("the end of the pipe's data");
            }
            // Read after both joins, so the callback can no longer change the block, and before
            // the reference and the change area go.
            out.view = sqlusUserExitRead(&status);
            sqlusReleaseRef(ref);
            EXPECT_EQ(sqlusUserExitStatusTerm(&status), 0);
        });
        return out;
    }

    // The message is taken by its length field, not up to a terminator. A negative length counts
    // as 0: cast unclamped, -1 would become the largest size_t.
    static std::string token(const sqlca& ca) {
        return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
    }

    zqtest::KvtTestInstall install{1, {}, {}};
    // After the instance, which points the log at its own folder.
    datautiltest::DiagCapture diag;
    zqtest::ScratchFolder scratch{"userexitsa"};
    // Members are built in declaration order and destroyed in reverse, so the harness must follow
    // the scratch folder it keeps its database in and the install it runs on.
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 1};
    KVT_DATAUTIL_HOOKS hooks{};
};

TEST_F(UserExitSA, TheCommandsExitDecidesStateAndReply) {
    const std::string source = uxtest::generatedDelFile(scratch, 3000);
    const std::string data = uxtest::fileText(source);
    ASSERT_GT(data.size(), 65536u) << "more than a pipe holds at once";
    // A row that can't start a program gets no pipe to read. The "exit 3" row still expects all
    // the bytes: a failing exit code changes the state and the reply, not the data already
    // written.
    const struct {
        const char* name;
        std::string command;
        std::string code;
        bool starts;
        int32_t sqlcode;
        int32_t state;
    } cases[] = {
        {"exit 0", UX_TRANSFER, "0", true, 0, SQLUS_USEREXIT_DONE},
        {"exit 3", UX_TRANSFER, "3", true, SQLUS_RC_USEREXIT_FAILED, SQLUS_USEREXIT_FAILED},
        {"no such program", scratch.file("missing/uxtransfer"), "0", false, SQLUS_RC_USEREXIT_FAILED,
         SQLUS_USEREXIT_FAILED},
        {"no folder: never looked for on PATH", "uxtransfer", "0", false, SQLUS_RC_USEREXIT_FAILED,
         SQLUS_USEREXIT_FAILED},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each row, case0 to case3, because mkfifo fails on a path that exists.
        const std::string pipe = uxtest::makeFifo(scratch, "case" + std::to_string(index++));
        const Outcome o = run(c.command, "copy " + pipe + " " + c.code + " " + source, c.starts ? pipe : "");
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.ca.sqlcode, c.sqlcode);
        EXPECT_EQ(o.word, c.sqlcode) << "the reply's word is the result";
        EXPECT_EQ(o.view.state, c.state);
        EXPECT_EQ(o.view.pid, 0) << "no child is left published";
        if (c.starts) {
            EXPECT_TRUE(o.piped == data) << "the file's bytes through the pipe";
        }
        if (c.sqlcode == SQLUS_RC_USEREXIT_FAILED) {
            EXPECT_EQ(token(o.ca), "Error executing FILE_TRANSFER_CMD");
            // sqlerrp is a fixed field of 8 characters without a terminator, so the length is
            // given; "sqluUExt" fills it exactly.
            EXPECT_EQ(std::string(o.ca.sqlerrp, 8), "sqluUExt");
        }
        if (!c.starts) EXPECT_NE(diag.all().find("Error executing file transfer command."), std::string::npos);
    }
}

TEST_F(UserExitSA, ArgumentsReachTheChildVerbatimAndStayOutOfTheDiagnosticLog) {
    const std::string pipe = uxtest::makeFifo(scratch, "echo");
    // None of these words holds a blank, the only separator, so each must come back whole. A shell
    // would expand, redirect or run most of them.
    const std::vector<std::string> words = {"user=ops;id",  "pw=Qx$HOME`id`", "'quoted'", "\"double\"",
                                            "*",            "|wc",            ">out",     "$(reboot)",
                                            "a\\b",         "&&"};
    // Two blanks, a tab and runs of three blanks separate the words, so a splitter that made empty
    // arguments between neighbouring blanks would fail the comparison.
    std::string text = "echo  " + pipe + "\t0";
    for (const std::string& w : words) text += "   " + w;
    const Outcome o = run(UX_TRANSFER, text, pipe);
    ASSERT_EQ(o.rc, 0);
    EXPECT_EQ(o.ca.sqlcode, 0);
    std::vector<std::string> got;
    for (size_t at = 0; at < o.piped.size();) {
        const size_t end = o.piped.find('\0', at);
        got.push_back(o.piped.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(got, words) << "each word one argument, as it stands";
    EXPECT_FALSE(std::ifstream(scratch.file("out")).good()) << "no shell redirected anything";
    const std::string log = diag.all();
    EXPECT_NE(log.find(UX_TRANSFER), std::string::npos) << "the command's name is logged";
    EXPECT_NE(log.find("UserExitSA is running"), std::string::npos);
    // Words of one or two characters, here "*" and "&&", are left out because they could occur in
    // a log by chance.
    for (const std::string& w : words)
        if (w.size() > 2) {
            EXPECT_EQ(log.find(w), std::string::npos) << w << " is not logged";
        }
    EXPECT_EQ(log.find(pipe), std::string::npos) << "nor the pipe's name";
}

TEST_F(UserExitSA, TheLoadsInterruptEndsOnlyItsChildWithMinus3005) {
    const std::string pipe = uxtest::makeFifo(scratch, "hold");
    const std::string pidFile = scratch.file("child.pid");
    // A process of the same program that the interrupt must not reach.
    const std::string otherPipe = uxtest::makeFifo(scratch, "other");
    const std::string otherPidFile = scratch.file("other.pid");
    // Opening a FIFO blocks until its other end is opened, so the second process needs this
    // reader. The reader ends only when that process closes the pipe, hence its join after the
    // kill at the end.
    zqtest::BoundedThread otherReader([&] { (void)uxtest::readPipe(otherPipe); });
    const pid_t other = uxtest::spawn({UX_TRANSFER, "hold", otherPipe, otherPidFile});
    ASSERT_GT(other, 0);
    pid_t child = 0;
    // The count starts at 0, as in a cleared block. If the child is published between the read of
    // the process id and the wait, the count already differs and the wait returns at once, so the
    // change isn't missed.
    const Outcome o = run(UX_TRANSFER, "hold " + pipe + " " + pidFile, pipe, [&](sqlusUserExitStatus* status) {
        // A reader of the pipes waits for the block's changes.
        uint32_t seen = 0;
        while (sqlusUserExitRead(status).pid == 0) ASSERT_EQ(sqlusUserExitWaitChange(status, &seen, 30000), 0);
        // The sub-agent publishes the process id and the child writes its own file, in no fixed
        // order, so both are awaited before they are compared.
        ASSERT_TRUE(zqtest::waitUntil([&] { return uxtest::pidIn(pidFile) != 0; }, "the child's start"));
        child = uxtest::pidIn(pidFile);
        const sqlusUserExitView v = sqlusUserExitRead(status);
        EXPECT_EQ(v.pid, child) << "the running child is published";
        EXPECT_EQ(v.state, SQLUS_USEREXIT_RUNNING);
        // Taken from the same view as the state, so only a later change can end the wait. The 50
        // ms pass in slices of 20, 20 and 10, and then the wait times out.
        uint32_t now = v.changes;
        EXPECT_EQ(sqlusUserExitWaitChange(status, &now, 50), SQLO_TIMED_OUT) << "nothing changes while it runs";
        EXPECT_EQ(sqlusUserExitInterrupt(status), 0);
    });
    ASSERT_EQ(o.rc, 0);
    EXPECT_EQ(o.ca.sqlcode, SQLUS_RC_INTERRUPTED);
    EXPECT_EQ(o.view.state, SQLUS_USEREXIT_FAILED);
    EXPECT_EQ(o.view.pid, 0);
    EXPECT_EQ(o.view.interrupted, 1);
    // Signal 0 only tests that the process exists, which also holds for an ended child not yet
    // collected. The next check reads the process state to rule that out.
    EXPECT_EQ(kill(other, 0), 0) << "the other process still runs";
    EXPECT_TRUE(uxtest::stillRunning(other));
    EXPECT_FALSE(uxtest::stillRunning(child));
    ASSERT_EQ(kill(other, SIGTERM), 0);
    EXPECT_TRUE(uxtest::reap(other));
    otherReader.join("the other pipe's end");
}

TEST_F(UserExitSA, AnInterruptBeforeTheStartKeepsTheCommandFromRunning) {
    const std::string pipe = uxtest::makeFifo(scratch, "early");
    const std::string pidFile = scratch.file("early.pid");
    // No pipe is read, as no writer is expected. The last argument sends the interrupt before the
    // request, so the sub-agent meets a block that is already marked.
    const Outcome o = run(UX_TRANSFER, "hold " + pipe + " " + pidFile, "", {}, true);
    ASSERT_EQ(o.rc, 0);
    EXPECT_EQ(o.ca.sqlcode, SQLUS_RC_INTERRUPTED);
    EXPECT_EQ(o.view.state, SQLUS_USEREXIT_FAILED);
    EXPECT_EQ(o.view.pid, 0);
    EXPECT_FALSE(std::ifstream(pidFile).good()) << "the command never ran";
}

TEST_F(UserExitSA, AStatusBlockReferenceOfNoLiveBlockIsRefusedBeforeAnythingRuns) {
    const std::string pidFile = scratch.file("never.pid");
    const std::string pipe = uxtest::makeFifo(scratch, "never");
    uxtest::Reply r;
    harness.run([&](sqle_agent_privatecb* agent) {
        TestPool pool;
        sqlusUserExitReq request;
        sqlusBDSChannel channel;
        // Sent without run(), which would register a live block. The reference must not be 0
        // either, because 0 selects the sub-agent's own block and the command would start.
        const int sent =
            uxtest::sendUserExit(channel, request, agent, pool.pool, UX_TRANSFER, "hold " + pipe + " " + pidFile, 0x12345);
        r = uxtest::receiveUserExit(channel, request, pool.pool, sent);
    });
    // The refusal travels in the sqlca; the transport itself succeeds.
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.ca.sqlcode, SQLUS_RC_BAD_REFERENCE);
    EXPECT_FALSE(std::ifstream(pidFile).good()) << "no command ran";
}

// Quotes have no meaning to the splitter: "'a b'" becomes "'a" and "b'". A null text counts as
// empty, and "./x" passes because it names a folder, while "x" does not.
TEST(UserExitSAArguments, SplitAtBlanksOnlyAndRefuseACommandWithoutFolder) {
    const struct {
        const char* command;
        const char* text;
        bool built;
        std::vector<std::string> arguments;
    } cases[] = {
        {"/bin/x", "", true, {"/bin/x"}},
        {"/bin/x", "  a \t b  ", true, {"/bin/x", "a", "b"}},
        {"/bin/x", "'a b'", true, {"/bin/x", "'a", "b'"}},
        {"/bin/x", nullptr, true, {"/bin/x"}},
        {"./x", "a", true, {"./x", "a"}},
        {"x", "a", false, {}},
        {"", "a", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + (c.text ? c.text : "(null)"));
        std::string block;
        int32_t count = -1;
        ASSERT_EQ(sqlusUserExitArguments(c.command, c.text, &block, &count), c.built);
        std::vector<std::string> got;
        // The block holds zero-terminated strings one after another, and an empty string ends the
        // walk. A refused command isn't walked at all, so its list stays empty.
        for (const char* p = block.c_str(); c.built && *p; p += std::strlen(p) + 1) got.emplace_back(p);
        EXPECT_EQ(got, c.arguments);
        // The count leaves out the command: "/bin/x", "a", "b" gives 2. A refusal must set it to
        // 0, which the starting value of -1 makes visible.
        EXPECT_EQ(count, c.built ? int32_t(c.arguments.size()) - 1 : 0);
        if (c.built) EXPECT_EQ(block.back(), '\0');
    }
}

}  // namespace
