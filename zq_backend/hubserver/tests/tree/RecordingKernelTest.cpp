// The recording kernel of the tests: its answers as the table says, in the
// order they fall due, and a held request answered when the test says.
#include <gtest/gtest.h>

#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "commandcodes.h"
#include "dependencytesting.h"

namespace {

// Sends requests through the real message path to the kernel's address and reads the answers from
// the fixture's own queue, so the order of arrival can be checked too.
class RecordingKernelAnswers : public nodetest::NodeDatabase {
protected:
    // Returns void because ASSERT_EQ needs it; a failed assertion leaves only this helper, and the
    // calling test runs on.
    void request(const char* step, int command, int replyNeeded = 1) {
        const ZQAddress address = ZQKernel::Instance()->GetKernelAddress();
        ZQKernelMessage m;
        // The fixture's queue port goes in as the origin, which is where reply() listens.
        ASSERT_EQ(m.SetRouting(ZQCharUnicode, 0, queue.GetPort(), address.getHostName(),
                               static_cast<std::uint32_t>(address.getPort()), replyNeeded),
                  0);
        m.SetBVName(ZQSTRING(step));
        m.SetBENumber(7);
        m.SetCommand(command);
        ASSERT_EQ(m.Send(), 0);
    }
    // The next reply's step and code; empty when none came within the bound.
    std::pair<std::string, ZQRC> reply(unsigned millis = 10000) {
        ZQKernelMessage m;
        // A timeout gives an empty step name, so tests for silence compare the name and not the
        // code.
        if (queue.Receive(m, millis) != 0) return {};
        ZQRC rc;
        (void)m.GetRCFromReply(rc);
        return {m.GetBVName().toAscii(), rc};
    }
};

TEST_F(RecordingKernelAnswers, EachRequestTakesTheNextAnswerOfItsStepAndADelayHoldsNoOther) {
    kernel->answer("SLOW", {{.code = 7180, .delayMillis = 400}, {.warning = true}});
    // Kept apart from the populate answers: the third populate of SLOW below gets the default 0
    // while this 7001 still waits for the purge.
    kernel->answer("SLOW", {{.code = 7001}}, RecordingKernel::Kind::Purge);
    request("SLOW", POPULATE_BE);
    // SLOW must have arrived before FAST is sent, or FAST coming back first would prove nothing
    // about the delay.
    ASSERT_TRUE(kernel->waitForCount(1, 10000));
    request("FAST", REPLACE_BE);
    auto first = reply();
    EXPECT_EQ(first.first, "FAST") << "the delayed answer holds no other";
    EXPECT_EQ(first.second, 0);
    auto second = reply();
    EXPECT_EQ(second.first, "SLOW");
    EXPECT_EQ(second.second.GetCode(), 7180);
    request("SLOW", POPULATE_BE);
    EXPECT_EQ(reply().second.GetWarning(), 1);
    request("SLOW", POPULATE_BE);
    EXPECT_EQ(reply().second, 0) << "past the list: the default";
    request("SLOW", PURGE_BE);
    EXPECT_EQ(reply().second.GetCode(), 7001);
    request("SLOW", CANCEL_BE, 0);
    // No reply marks the cancel's arrival, so the count is awaited before all[5], the sixth
    // request, is read.
    ASSERT_TRUE(kernel->waitForCount(6, 10000));
    EXPECT_EQ(reply(300).first, "") << "a request without reply wanted gets none";
    const auto all = kernel->requests();
    EXPECT_EQ(all[5].command, CANCEL_BE);
    EXPECT_EQ(all[5].edition, 7);
    // Six requests less the cancel, which wanted no reply.
    EXPECT_EQ(kernel->answered(), 5u);
}

TEST_F(RecordingKernelAnswers, AHeldRequestIsAnsweredWhenTheTestSays) {
    kernel->answerByDefault({.none = true});
    request("HELD", POPULATE_BE);
    ASSERT_TRUE(kernel->waitForCount(1, 10000));
    EXPECT_EQ(reply(300).first, "");
    // A name with no held request is refused, and HELD stays held for the next call.
    EXPECT_FALSE(kernel->answerHeld("OTHER", {}));
    ASSERT_TRUE(kernel->answerHeld("HELD", {.code = 7500}));
    EXPECT_EQ(reply().second.GetCode(), 7500);
    EXPECT_FALSE(kernel->answerHeld("HELD", {})) << "answered once";
}

}  // namespace
