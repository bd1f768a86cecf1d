// Saved requests: the reply carries the result and everything the request
// held, goes back to the address the request came from, and a requester
// that has gone is reported as 7171.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQRequest.h"
#include "ZQSocket.h"
#include "commandcodes.h"
#include "kerneltrace.h"
#include "loggerstandin.h"
#include "servercodes.h"

namespace {

constexpr unsigned kWaitMs = 10000;

// Plays both ends in one process: requester sends to kernel's queue, and the ZQRequest made from
// what arrived there sends its reply back.
class ZQRequestTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kernel.Create(0, 100), 0);
        ASSERT_EQ(requester->Create(0, 100), 0);
        ASSERT_EQ(ZQSocket().GetHostName(host), 0);
        setKernelTraceSettings(0, "", "");
    }
    void TearDown() override {
        (void)kernel.Destroy(1);
        // The test of the vanished requester destroys its queue itself and leaves the pointer
        // null.
        if (requester) (void)requester->Destroy(1);
    }

    // A request from the requester's queue, as the kernel's queue takes it:
    // the copy and the address it came from.
    std::unique_ptr<ZQRequest> received(const ZQSTRING& comment) {
        // What is filled in here is what the reply has to bring back: the command, the name S, the
        // number 42, one configuration entry and the comment.
        ZQKernelMessage request;
        // The checks in this helper are EXPECT and not ASSERT, because a failing ASSERT returns
        // without a value and this function returns one.
        EXPECT_EQ(request.SetRouting(ZQCharUnicode, 7, requester->GetPort(), host, kernel.GetPort(), 1), 0);
        request.SetCommand(POPULATE_BV);
        request.SetBVName("S");
        request.SetBENumber(42);
        ZQRC carried;
        carried.SetComment(comment);
        request.SetRC(carried);
        ZQCfgParm parm;
        parm.CfgName = "TRACELVL";
        request.CfgParmList.append(parm);
        EXPECT_EQ(request.Send(), 0);
        ZQKernelMessage arrived;
        EXPECT_EQ(kernel.Receive(arrived, kWaitMs), 0);
        // What a peer writes as its address is not where the reply goes.
        arrived.SetOrigInetAddr("192.0.2.1");
        // The sender is taken from the queue right after the Receive it belongs to. The address
        // written into the message above differs from it, so a reply that went by the message
        // would miss the requester.
        return std::make_unique<ZQRequest>(arrived, ZQSTRING(kernel.LastSender()));
    }

    LoggerStandIn logger;
    ZQMessageQ kernel;
    // Held by pointer so that a test can end the requester before the reply is sent.
    std::unique_ptr<ZQMessageQ> requester = std::make_unique<ZQMessageQ>();
    ZQSTRING host;
};

TEST_F(ZQRequestTest, TheReplyGoesWhereTheRequestCameFromWithTheResult) {
    struct Case {
        const char* requestComment;
        const char* resultComment;
        const char* replyComment;
    };
    // Two comments are joined by a line break, the request's first; where just one side has a
    // comment it stands alone, without a break.
    const Case cases[] = {
        {"first", "second", "first\nsecond"},
        {"", "second", "second"},
        {"first", "", "first"},
    };
    for (const Case& c : cases) {
        auto request = received(c.requestComment);
        // The fields get values that differ from each other, so a reply that mixed two of them up
        // would fail.
        ZQRC result(7313, 9124, ZQRC::WhsSrv);
        result.SetWarning(1);
        result.SetMethodName("ZQPopulateBEJob::Run");
        result.SetSystemMessage("system");
        result.SetSQLState("42000");
        result.SetZQMessage("t1", "", "", "", "", "", "", "", "", "t10");
        result.SetComment(c.resultComment);
        ASSERT_EQ(request->NfyDone(result), 0);

        ZQKernelMessage reply;
        ASSERT_EQ(requester->Receive(reply, kWaitMs), 0) << c.requestComment;
        // Marks the message as a reply; the command stays that of the request, which tells the
        // requester what was answered.
        EXPECT_EQ(reply.GetIsRequest(), 0);
        EXPECT_EQ(reply.GetCommand(), POPULATE_BV);
        EXPECT_EQ(reply.GetBVName(), ZQSTRING("S"));
        EXPECT_EQ(reply.GetBENumber(), 42u);
        EXPECT_EQ(reply.CfgParmList.entries(), 1u);
        const ZQRC& rc = reply.GetRC();
        EXPECT_EQ(rc.GetCode(), 7313);
        EXPECT_EQ(rc.GetSecondaryCode(), 9124);
        EXPECT_EQ(rc.GetWarning(), 1);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQPopulateBEJob::Run"));
        EXPECT_EQ(rc.GetSystemMessage(), ZQSTRING("system"));
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("42000"));
        // Tokens are counted from 0, so the tenth text given to SetZQMessage is token 9.
        EXPECT_EQ(rc.token(9), ZQSTRING("t10"));
        EXPECT_EQ(rc.GetComment(), ZQSTRING(c.replyComment));
    }
    // Delivering a result reports nothing by itself, even though the result carries the failure
    // code 7313.
    EXPECT_TRUE(logger.drain().empty());
}

TEST_F(ZQRequestTest, ARequesterThatHasGoneIsReportedAs7171) {
    auto request = received("");
    // Read while the queue still exists, because the failure's second token must name this port.
    const unsigned port = requester->GetPort();
    (void)requester->Destroy(1);
    requester.reset();
    // The result to deliver is a success, so the 7171 stems from the failed reply alone.
    ZQRC result;
    const ZQRC rc = request->NfyDone(result);
    EXPECT_EQ(rc.GetCode(), srvcode::kReplyNotSent);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(rc.token(0), host);
    EXPECT_EQ(rc.token(1), ZQSTRING::number(port));

    // The send's failure as it came, then the server's report of it.
    const auto reports = logger.drain();
    // Exactly two, in this order: the first has the code that the returned failure carries as its
    // secondary code, the second is 7171 itself.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].GetRC().GetCode(), rc.GetSecondaryCode());
    EXPECT_EQ(reports[1].GetRC().GetCode(), srvcode::kReplyNotSent);
    // Both reports name the request's step, so a reader of the log can tell whose reply was lost.
    for (const ZQLogMessage& m : reports) {
        EXPECT_EQ(m.GetBVName(), ZQSTRING("S"));
        EXPECT_EQ(m.GetBENumber(), 42u);
    }
}

}  // namespace
