// ZQWipMessage: its part on the wire, what a reset keeps, printing and
// sending to a client.
#include <gtest/gtest.h>

#include <string>

#include "ZQMessageQ.h"
#include "ZQWipMessage.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;

void fillWip(ZQWipMessage& m) {
    m.BEStatus = 2;
    m.SourceDBName = "src";
    m.SourceDBType = 3;
    m.TargetDBName = u"Ziel \u00f6";
    m.TargetDBType = 4;
    m.RetryCount = 5;
    m.RowCountSoFar = 6;
    m.ByteCountSoFar = -7;
    m.ScheduledTime = TimeStamp(1600000000);
    m.CompletedTime = TimeStamp(1600000300);
    m.AgentSiteName = "site";
    m.TargetIRQMDName = "target";
    m.BVType = 8;
    m.StepGroupType = 9;
    m.ProcessName = "process";
}

TEST(WipMessage, AResetPartPacksAsTheGolden) {
    ZQWipMessage m;
    EXPECT_EQ(m.BEStatus, 0) << "a defined start";
    EXPECT_EQ(m.GetMessageType(), ZQWipMsg);
    EXPECT_EQ(m.GetEyeCatcher(), ZQSTRING("ZQWip     "));
    m.ScheduledTime = TimeStamp(1600000000);
    m.CompletedTime = TimeStamp(1600000300);
    Wire part;
    part.zeros(1).emptyTexts(1).zeros(1).emptyTexts(1).zeros(4).number(1600000000).number(1600000300);
    part.emptyTexts(2).zeros(2).emptyTexts(1);
    EXPECT_EQ(m.CalculateSize(), 150u + 2 * (8 + 20));  // eight one-digit numbers, two stamps
    EXPECT_EQ(printable(partOf(m.Packed(), m.CalculateSize())), printable(part.units));
}

TEST(WipMessage, EveryFieldPacksInWireOrderAndReadsBack) {
    ZQWipMessage sent;
    fillWip(sent);
    Wire part;
    part.number(2).text("src").number(3).text(u"Ziel \u00f6").number(4).number(5).number(6).number(-7);
    part.number(1600000000).number(1600000300).text("site").text("target").number(8).number(9).text("process");
    const Bytes packed = sent.Packed();
    EXPECT_EQ(printable(partOf(packed, sent.CalculateSize())), printable(part.units));

    ZQWipMessage got;
    ASSERT_EQ(unpackFrom(got, packed), 0);
    EXPECT_EQ(got.Packed(), packed);
    EXPECT_EQ(got.CompletedTime.get_Stamp(), 1600000300u);
    EXPECT_EQ(got.GetTargetDBName(), ZQSTRING(u"Ziel \u00f6"));

    const ZQRC cut = unpackFrom(got, Bytes(packed.begin(), packed.end() - 3));
    EXPECT_EQ(cut.GetCode(), 9150);
    EXPECT_EQ(cut.token(0), ZQSTRING("work-in-progress"));
}

TEST(WipMessage, ResetKeepsStatusAndTimes) {
    ZQWipMessage m;
    fillWip(m);
    m.Reset();
    EXPECT_EQ(m.BEStatus, 2);
    EXPECT_EQ(m.ScheduledTime.get_Stamp(), 1600000000u);
    EXPECT_EQ(m.CompletedTime.get_Stamp(), 1600000300u);
    EXPECT_EQ(m.ByteCountSoFar, 0);
    EXPECT_EQ(m.GetAgentSiteName(), ZQSTRING());
}

TEST(WipMessage, PrintToCOUTWritesToTheConsole) {
    WorkFolder folder;
    ZQWipMessage m;
    fillWip(m);
    testing::internal::CaptureStdout();
    m.Print("COUT");
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(folder.exists("COUT"));
    const auto wip = text.find("======>>>>>> START WIP Message Class <<<<<<======\n     BE Status : 2\n");
    ASSERT_NE(wip, std::string::npos);
    EXPECT_LT(text.find("\t======>>>>>>> END of BASE"), wip);
    EXPECT_NE(text.find("TargetIRQMDName: target\n        BVType : 8\n"), std::string::npos);
    const std::string last = "          Process Name : process\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << "no end line";
}

TEST(WipMessage, SentToAClient) {
    WorkFolder folder;
    ZQMessageQ client;
    ASSERT_EQ(client.Create(0, 16), 0);
    ZQWipMessage m;
    fillWip(m);
    m.SetDestQueueHost("127.0.0.1");
    m.SetDestQueuePort(client.GetPort());
    ASSERT_EQ(m.Send(), 0);
    ZQWipMessage got;
    ASSERT_EQ(client.Receive(got, kWait), 0);
    EXPECT_EQ(got.Packed(), m.Packed());

    growTo(m, 4194306);
    setDebugBasert(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.Send().GetCode(), 9148);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  ">>***** ZQWipMessage::Send: Buffer Too Large: \n\tuiWipSize = "),
              std::string::npos);
    EXPECT_EQ(client.Destroy(1), 0);
}

}  // namespace
