// Statements travel whole or not at all: a statement cut to what a field
// holds would run as another statement on the receiver. Other texts are cut.
#include <gtest/gtest.h>

#include <string>

#include "ZQAgentMessage.h"
#include "ZQMessageQ.h"
#include "messagemasking.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;

class StatementField : public QueueFixture {
protected:
    // The count starts at 1, so a Peek that left it untouched could not pass for an empty queue.
    unsigned queued() {
        ZQBaseMessage any;
        unsigned count = 1;
        EXPECT_EQ(queue_.Peek(any, 0, count), 0);
        return count;
    }
};

TEST_F(StatementField, AStatementLongerThanAFieldIsRefusedBySendAndPack) {
    const char* const classes[] = {"ZQBaseMessage", "ZQAgentMessage", "ZQLogMessage", "ZQKernelMessage",
                                   "ZQWipMessage"};
    // One unit over the limit: 99999 units still fit a field, 100000 do not.
    const ZQSTRING overlong(100000, u's');
    // The type codes are walked in step with the names above: classes[type - 1] holds only while
    // the codes start at 1 and follow the order of that list.
    for (std::int32_t type = ZQBaseMsg; type <= ZQWipMsg; ++type) {
        for (const bool second : {false, true}) {
            const auto m = newMessageOfType(type);
            addressToQueue(*m);
            second ? m->SetSQLStmt2(overlong) : m->SetSQLStmt1(overlong);
            const std::string what = std::string(classes[type - 1]) + (second ? " SQLStmt2" : " SQLStmt1");

            const ZQRC rc = m->Send();
            EXPECT_EQ(rc.GetCode(), 9151) << what;
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING(std::string(classes[type - 1]) + "::Send")) << what;
            // The tokens name the field, the length it was given and the longest length allowed.
            // With one field filled per message, token 0 shows which of the two was refused.
            EXPECT_EQ(rc.token(0), ZQSTRING(second ? "SQLStmt2" : "SQLStmt1")) << what;
            EXPECT_EQ(rc.token(1), ZQSTRING("100000")) << what;
            EXPECT_EQ(rc.token(2), ZQSTRING("99999")) << what;

            // The buffer has the full packed size, so the refusal cannot come from lack of room.
            // The 0xA5 filling makes a stray written byte visible in the comparison below.
            Bytes buffer(m->PackedSize(), 0xA5);
            EXPECT_EQ(m->PackMessage(buffer.data(), buffer.size()), 9151) << what;
            EXPECT_EQ(buffer, Bytes(buffer.size(), 0xA5)) << what << ": nothing is written";
        }
    }
    EXPECT_EQ(queued(), 0u) << "nothing was sent";
}

// The argument string of a program is refused as a statement is: a cut one
// would run the program with other arguments.
TEST_F(StatementField, AnArgumentStringLongerThanAFieldIsRefused) {
    ZQAgentMessage m;
    addressToQueue(m);
    m.UDPArgs = ZQSTRING(100000, u'a');
    const ZQRC rc = m.Send();
    EXPECT_EQ(rc.GetCode(), 9151);
    EXPECT_EQ(rc.token(0), ZQSTRING("UDPArgs"));
    // The same message, one unit shorter, now goes out: a refused Send leaves the object usable.
    m.UDPArgs = ZQSTRING(99999, u'a');
    ASSERT_EQ(m.Send(), 0);
    ZQAgentMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.UDPArgs, m.UDPArgs);
}

TEST_F(StatementField, AStatementThatFitsArrivesWholeAndOtherTextsAreCut) {
    ZQAgentMessage m;
    addressToQueue(m);
    const ZQSTRING longest(99999, u's');
    // 99999 units of t and the 8 of the tail make 100007, so a cut at the limit takes off exactly
    // "PWD=tail".
    const ZQSTRING overlong = ZQSTRING(std::u16string(99999, u't')) + "PWD=tail";
    m.SetSQLStmt1(longest);
    m.SetSQLStmt2(longest);
    m.SetBVName(overlong);
    m.StatusMsg = overlong;
    ASSERT_EQ(m.Send(), 0);
    ZQAgentMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.GetSQLStmt1(), longest);
    EXPECT_EQ(got.GetSQLStmt2(), longest);
    EXPECT_EQ(got.GetBVName(), overlong.substr(0, 99999));
    EXPECT_EQ(got.StatusMsg, overlong.substr(0, 99999));
    // The sender still holds 100007 units in two of its texts and the receiver 99999, so the sizes
    // agree only if PackedSize counts the cut length.
    EXPECT_EQ(got.PackedSize(), m.PackedSize()) << "a cut text is counted as it is sent";
}

TEST_F(StatementField, TheRefusalIsTracedWithoutTheStatement) {
    ZQAgentMessage m;
    addressToQueue(m);
    // 100000 units of q and 13 more give the 100013 expected in the token and in the trace.
    m.SetSQLStmt1(ZQSTRING(std::u16string(100000, u'q')) + "PWD=Stmtpass5");
    setDebugBasert(3);
    testing::internal::CaptureStdout();
    const ZQRC rc = m.Send();
    setDebugBasert(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc.GetCode(), 9151);
    EXPECT_EQ(rc.token(1), ZQSTRING("100013"));
    EXPECT_NE(out.find("\tStatement SQLStmt1 of 100013 units is longer than a message field holds. Msg Not Sent."),
              std::string::npos);
    // The expected trace line has no run of q, so four in a row could only come from the
    // statement.
    EXPECT_EQ(out.find("qqqq"), std::string::npos);
}

}  // namespace
