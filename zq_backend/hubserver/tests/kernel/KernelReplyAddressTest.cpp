// Where the server answers, with hubserver and hublogger as real processes
// (our test agent started by the hub): a request from 127.0.0.2 whose
// origin host and Internet address name 127.0.0.3 is answered at 127.0.0.2,
// and so are its refusal, the answer of its job and the work-in-progress
// messages of a client it registered. Two queues of the test listen on the
// same port, one on each address.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ForgedPeer.h"
#include "ZQMessageQ.h"
#include "commandcodes.h"
#include "listenaddress.h"
#include "promotedstep.h"
#include "servercodes.h"

namespace {

constexpr const char* kSender = "127.0.0.2";
constexpr const char* kNamed = "127.0.0.3";

class KernelReplyAddress : public stepjobtest::PromotableStepThroughServer {
protected:
    void SetUp() override {
        PromotableStepThroughServer::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(setListenAddress(kSender), 0);
        ASSERT_EQ(atSender.Create(0, 100), 0);
        ASSERT_EQ(setListenAddress(kNamed), 0);
        ASSERT_EQ(atNamed.Create(atSender.GetPort(), 100), 0) << "the same port on the other address";
        resetListenAddressForTests();
    }
    void TearDown() override {
        (void)atSender.Destroy(1);
        (void)atNamed.Destroy(1);
        PromotableStepThroughServer::TearDown();
    }
    // Sends the command from the sender's address, its origin naming the other one.
    void sendNamingElsewhere(int command, bool proved, bool replyNeeded = true) {
        ASSERT_EQ(db.connection().commit(), 0);
        ZQKernelMessage m;
        ASSERT_EQ(m.SetRouting(ZQCharUnicode, 0, atSender.GetPort(), "127.0.0.1", hub->kernelPort, replyNeeded ? 1 : 0), 0);
        m.SetCommand(command);
        m.SetBVName(u"TSTEP");
        m.SetOriginQueueHost(kNamed);
        m.SetOrigInetAddr(kNamed);
        if (proved) {
            m.Userid = ZQSTRING(hub->user().userid);
            m.Password = ZQSTRING(hub->user().password);
        }
        std::string why;
        ASSERT_TRUE(sendFrom(kSender, hub->kernelPort, m, why)) << why;
    }
    // The code of the next answer at the sender's address; -1 for none.
    int answerAtSender(unsigned millis = 120000) {
        ZQKernelMessage answer;
        return atSender.Receive(answer, millis) == 0 ? KernelClient::codeOf(answer) : -1;
    }
    bool namedHeardNothing() {
        EMSGTYPE type{};
        return atNamed.ReceiveType(type, 500) != 0;
    }

    ZQMessageQ atSender, atNamed;
};

TEST_F(KernelReplyAddress, AnswersGoWhereTheRequestCameFrom) {
    sendNamingElsewhere(FETCH_CONFIG, false);
    EXPECT_EQ(answerAtSender(), 0) << "an answer of the loop";
    sendNamingElsewhere(POPULATE_BV, false);
    EXPECT_EQ(answerAtSender(), srvcode::kUserNotRead) << "a refusal";
    sendNamingElsewhere(CREATE_BV_TABLE, true);
    EXPECT_EQ(answerAtSender(), 0) << "the answer of a job, when it ends\n" << hub->output();
    EXPECT_EQ(status(), BusinessView::Test);
    EXPECT_TRUE(namedHeardNothing());
}

TEST_F(KernelReplyAddress, AClientIsToldWhereItRegisteredFrom) {
    sendNamingElsewhere(REGISTER_CLIENT, true, false);
    sendNamingElsewhere(CREATE_BV_TABLE, true);
    // The promotion announces nothing; the activation its scheduled edition.
    EXPECT_EQ(answerAtSender(), 0) << hub->output();
    ASSERT_EQ(ask(ACTIVATE_BV_SCHEDULES), 0) << hub->output();
    ZQWipMessage progress;
    EXPECT_EQ(atSender.Receive(progress, 60000), 0) << "the work-in-progress message";
    EXPECT_EQ(progress.GetBVName(), ZQSTRING("TSTEP"));
    EXPECT_TRUE(namedHeardNothing());
}

}  // namespace
