// Messages between two processes over loopback: a kernel request answered by
// a second process, a log entry to a process standing in for the logger, and
// the fallback file once nothing listens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "ChildReport.h"
#include "targetpaths.h"
#include "ZQKernelMessage.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"
#include "messagetesting.h"
#include "childprocess.h"

namespace {

constexpr unsigned kWait = 60000;  // ms

// The peer program, its standard output read through a pipe. The peer
// writes each report line with one write, so a line seen is a whole line.
class Peer {
public:
    explicit Peer(const char* mode, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{ZQ_MESSAGE_PEER, mode};
        args.insert(args.end(), more.begin(), more.end());
        const ZQRC started = report_.startOnPipe([&](int pipe) {
            win::ChildOptions options;
            options.output = win::ChildStream::descriptor(pipe);
            int error = 0;
            pid_ = win::spawnChild(args, options, error);
            return ZQRC(pid_ > 0 ? 0 : error);
        });
        EXPECT_EQ(started, 0);
    }
    ~Peer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);  // only when a test failed before the peer ended
        waitpid(pid_, nullptr, 0);
    }

    // The value of the first "<key> <value>" line, once it was written.
    std::string value(const std::string& key) {
        report_.read(key + " ");
        return report_.value(key);
    }
    unsigned port() { return static_cast<unsigned>(std::stoul("0" + value("PORT"))); }
    // The exit status once the peer has ended.
    int finish() {
        int status = -1;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    ChildReport report_;
    pid_t pid_ = -1;
};

class MessageRoundTrip : public testing::Test {
protected:
    TransportEnvironment environment_;  // its folder is the log folder
};

TEST_F(MessageRoundTrip, AKernelRequestIsAnsweredByAnotherProcess) {
    ZQMessageQ replies;
    ASSERT_EQ(replies.Create(0, 16), 0);
    Peer server("kernel");
    const unsigned serverPort = server.port();
    ASSERT_NE(serverPort, 0u);

    ZQKernelMessage request;
    ASSERT_EQ(request.SetRouting(ZQCharUnicode, 0, replies.GetPort(), "127.0.0.1", serverPort, 1), 0);
    EXPECT_EQ(request.GetOriginQueueHost(), ZQSTRING("localhost"));
    request.SetCommand(31);
    request.SetBVName("STEP1");
    request.RowCount = 41;
    request.Userid = "admin";
    request.Password = "s3cret";
    request.TableList.append(sampleTable());
    ASSERT_EQ(request.Send(), 0);

    ZQKernelMessage reply;
    ASSERT_EQ(replies.Receive(reply, kWait), 0);
    EXPECT_EQ(server.value("DONE"), "0");
    EXPECT_EQ(server.finish(), 0);
    EXPECT_EQ(replies.Destroy(1), 0);

    EXPECT_EQ(reply.GetIsRequest(), 0);
    EXPECT_EQ(reply.GetCommand(), 31);
    EXPECT_EQ(reply.RowCount, 42);
    EXPECT_EQ(reply.GetUserid(), ZQSTRING("admin"));
    EXPECT_EQ(reply.TableList.first().GetTableName(), ZQSTRING("ORDERS"));
    ZQRC rc;
    rc.SetComment("while reading STEP1");
    ASSERT_EQ(reply.GetRCFromReply(rc), 0);
    EXPECT_EQ(rc.GetCode(), 3142);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DIRSelect::retrieve"));
    EXPECT_EQ(rc.token(0), ZQSTRING("STEP1"));
    EXPECT_EQ(rc.GetComment(), ZQSTRING("while reading STEP1\nthe step is not defined"));
}

TEST_F(MessageRoundTrip, ALogEntryReachesTheLoggerAndLaterTheFallbackFile) {
    Peer logger("log");
    const unsigned loggerPort = logger.port();
    ASSERT_NE(loggerPort, 0u);

    ZQLogMessage entry;
    entry.SetDestQueueHost("127.0.0.1");
    entry.SetDestQueuePort(loggerPort);
    entry.LogMessageType = 13;
    entry.EventID = 4711;
    entry.EventMessage = u"Schritt l\u00e4uft";
    entry.BuildObjectName = "ORDERS";
    entry.ExecTS = TimeStamp(1600000000);
    ASSERT_EQ(entry.Send(), 0);
    EXPECT_EQ(logger.value("LOG"), "4711 1600000000 ORDERS Schritt l\u00e4uft");
    EXPECT_EQ(logger.value("DONE"), "0");
    EXPECT_EQ(logger.finish(), 0);

    // The logger is gone: the entry goes to the log folder instead.
    entry.EventID = 4712;
    EXPECT_EQ(entry.Send().GetCode(), 6106);
    const std::string kept = environment_.folder().read("HUBLOGGERC.LOG");
    EXPECT_NE(kept.find("              Event ID : 4712\n"), std::string::npos);
    EXPECT_NE(kept.find("     Build Object Name : ORDERS\n"), std::string::npos);
}

TEST_F(MessageRoundTrip, EntriesHandedToTheSenderLeaveBeforeTheProgramEnds) {
    // The peer hands the entries over and ends at once, both ways a program ends.
    constexpr int kEntries = 40;
    for (const char* how : {"exit", "return"}) {
        ZQMessageQ logger;
        ASSERT_EQ(logger.Create(0, 256), 0);
        Peer peer("post", {std::to_string(logger.GetPort()), std::to_string(kEntries), how});
        EXPECT_EQ(peer.finish(), 0) << how;
        std::vector<int> ids, expected;
        for (ZQLogMessage got; ids.size() < kEntries && logger.Receive(got, kWait) == 0; got = ZQLogMessage())
            ids.push_back(got.EventID);
        for (int id = 1; id <= kEntries; ++id) expected.push_back(id);
        EXPECT_EQ(ids, expected) << how;
        EXPECT_EQ(logger.Destroy(1), 0);
    }
    EXPECT_FALSE(environment_.folder().exists("HUBLOGGERC.LOG"));
}

}  // namespace
