// ZQLogMessage: its part on the wire, the execution time that a receiver
// finds in TransmitTS, printing, sending to the logger and the fallback file;
// entries handed to the log sender (Post) among those sent directly.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ZQLogMessage.h"
#include "ZQMessageQ.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;

using zqtest::filledLogMessage;

TEST(LogMessage, DefaultPartPacksAsTheGolden) {
    ZQLogMessage m;
    m.ExecTS = TimeStamp(1700000000);
    EXPECT_EQ(m.GetMessageType(), ZQLogMsg);
    EXPECT_EQ(m.GetEyeCatcher(), ZQSTRING("ZQLog     "));
    EXPECT_EQ(m.CalculateSize(), 334u);
    const Wire part = Wire().zeros(3).emptyTexts(9).zeros(4).emptyTexts(6).zeros(4).number(1700000000).number(0).text(u"");
    const Bytes packed = m.Packed();
    EXPECT_EQ(printable(partOf(packed, 334)), printable(part.units));
    EXPECT_EQ(printable(unitsOf(packed).substr(0, 11)), "ZQLog     U");
}

TEST(LogMessage, EveryFieldPacksInWireOrder) {
    ZQLogMessage m = filledLogMessage(6);
    Wire part;
    part.number(6).number(1).number(12001).text(u"Schritt l\u00e4uft").text("user").text("action").text("sub");
    part.text("name").text("type");  // the object's name travels before its type
    part.text("build message").text("source").text("command").number(1).number(2).number(3).number(-4);
    part.text("cltype").text("srctype").text("srcdb").text("tgttype").text("tgtdb").text("subcommand");
    part.number(5).number(6).number(7).number(8).number(1600000000).number(9).text("process");
    EXPECT_EQ(m.CalculateSize(), part.units.size() * 2);
    EXPECT_EQ(partOf(m.Packed(), m.CalculateSize()), part.units);
}

TEST(LogMessage, AReceiverFindsTheExecutionTimeInTransmitTS) {
    ZQLogMessage sent = filledLogMessage(6);
    sent.SetTransmitStamp(TimeStamp(1700000000));
    ZQLogMessage got;
    got.ExecTS = TimeStamp(5);
    ASSERT_EQ(unpackFrom(got, sent.Packed()), 0);
    EXPECT_EQ(got.GetTransmitStamp().get_Stamp(), 1600000000u);
    EXPECT_EQ(got.ExecTS.get_Stamp(), 5u) << "its own execution time stays";
    EXPECT_EQ(got.EventID, 12001);
    EXPECT_EQ(got.GetBuildObjectName(), ZQSTRING("name"));
    EXPECT_EQ(got.GetBuildObjectType(), ZQSTRING("type"));
    // With the two stamps put back, the received message packs as sent.
    got.ExecTS = got.GetTransmitStamp();
    got.SetTransmitStamp(sent.GetTransmitStamp());
    EXPECT_EQ(got.Packed(), sent.Packed());
}

TEST(LogMessage, ResetKeepsTheExecutionTime) {
    ZQLogMessage m = filledLogMessage(6);
    m.Reset();
    EXPECT_EQ(m.ExecTS.get_Stamp(), 1600000000u);
    EXPECT_EQ(m.EventID, 0);
    EXPECT_EQ(m.GetProcessName(), ZQSTRING());
    EXPECT_EQ(m.GetMessageType(), ZQLogMsg);
}

TEST(LogMessage, ACutLogPartFailsCleanly) {
    ZQLogMessage sent = filledLogMessage(6);
    const Bytes packed = sent.Packed();
    for (unsigned long cut = 1; cut < sent.CalculateSize(); cut += 7) {
        ZQLogMessage got;
        const ZQRC rc = unpackFrom(got, Bytes(packed.begin(), packed.end() - static_cast<long>(cut)));
        ASSERT_EQ(rc.GetCode(), 9150) << cut;
        EXPECT_EQ(rc.token(0), ZQSTRING("log"));
    }
}

TEST(LogMessage, PrintWritesBothBlocks) {
    WorkFolder folder;
    ZQLogMessage m = filledLogMessage(6);
    m.Print(folder.path("log.txt").c_str());
    const std::string text = folder.read("log.txt");
    const auto base = text.find("START of BASE");
    const auto log = text.find("======>>>>>> START LOG Message Class <<<<<<======\n      Log Message Type : 6\n");
    EXPECT_NE(base, std::string::npos);
    EXPECT_NE(log, std::string::npos);
    EXPECT_LT(base, log);
    EXPECT_NE(text.find("     Build Object Type : type\n     Build Object Name : name\n"), std::string::npos);
    EXPECT_NE(text.find("          Process Name : process\n======>>>>>> END LOG Message Class <<<<<<======\n"),
              std::string::npos);
    EXPECT_EQ(text.find("cltype"), std::string::npos) << "the command-list type is not printed";
}

TEST(LogMessage, PrintToCOUTWritesToTheConsole) {
    WorkFolder folder;
    ZQLogMessage m = filledLogMessage(6);
    testing::internal::CaptureStdout();
    m.Print("COUT");
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("\t======>>>>>>> START of BASE"), std::string::npos);
    EXPECT_NE(text.find("              Event ID : 12001\n"), std::string::npos);
    EXPECT_FALSE(folder.exists("COUT"));
}

class LogMessageSend : public testing::Test {
protected:
    TransportEnvironment environment_;  // its folder is the log folder
};

TEST_F(LogMessageSend, TheLoggerReceivesTheEntry) {
    ZQMessageQ logger;
    ASSERT_EQ(logger.Create(0, 16), 0);
    ZQLogMessage m = filledLogMessage(6);
    m.SetDestQueueHost("localhost");
    m.SetDestQueuePort(logger.GetPort());
    ASSERT_EQ(m.Send(), 0);
    ZQLogMessage got;
    ASSERT_EQ(logger.Receive(got, kWait), 0);
    EXPECT_EQ(got.EventMessage, m.EventMessage);
    EXPECT_EQ(got.GetTransmitStamp().get_Stamp(), 1600000000u);
    EXPECT_EQ(logger.Destroy(1), 0);
    EXPECT_FALSE(access(environment_.folder().file("HUBLOGGERC.LOG").c_str(), F_OK) == 0);
}

TEST_F(LogMessageSend, AnUndeliveredEntryGoesToTheLogFolder) {
    ZQLogMessage m = filledLogMessage(6);
    m.SetDestQueueHost("127.0.0.1");
    m.SetDestQueuePort(refusedPort());
    EXPECT_EQ(m.Send().GetCode(), 6106);
    m.EventID = 4712;
    EXPECT_EQ(m.Send().GetCode(), 6106);
    const std::string text = environment_.folder().read("HUBLOGGERC.LOG");
    EXPECT_EQ(occurrences(text, "======>>>>>> START LOG Message Class"), 2);
    EXPECT_NE(text.find("              Event ID : 12001\n"), std::string::npos);
    EXPECT_NE(text.find("              Event ID : 4712\n"), std::string::npos);
}

TEST_F(LogMessageSend, AnOversizeEntryIsReportedAndRefused) {
    ZQLogMessage m;
    m.SetDestQueueHost("127.0.0.1");
    m.SetDestQueuePort(refusedPort());
    growTo(m, 4194306);
    setDebugBasert(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.Send().GetCode(), 9148);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find(">>***** ZQLogMessage::Send: Buffer Too Large: \n\tuiLogSize = 334\n\tuiBaseSize = "),
              std::string::npos);
    EXPECT_NE(text.find("\n\tMAX_BUFFER_SIZE = 4194304\n"), std::string::npos);
    EXPECT_FALSE(access(environment_.folder().file("HUBLOGGERC.LOG").c_str(), F_OK) == 0);
}

// Entries handed to the log sender and sent directly, to a queue of the
// test's own in the logger's place.
class LogMessagePost : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(logger_.Create(0, 256), 0); }
    void TearDown() override {
        ZQLogMessage::FlushPosted();
        EXPECT_EQ(logger_.Destroy(1), 0);
    }
    ZQLogMessage entry(int id, const char* sender = "") {
        ZQLogMessage m = filledLogMessage(6);
        m.SetDestQueueHost("localhost");
        m.SetDestQueuePort(logger_.GetPort());
        m.EventID = id;
        m.BuildObjectName = sender;
        return m;
    }
    // The event ids of the next count entries, in the order they arrived.
    std::vector<int> arrived(std::size_t count) {
        std::vector<int> ids;
        for (ZQLogMessage got; ids.size() < count && logger_.Receive(got, kWait) == 0; got = ZQLogMessage())
            ids.push_back(got.EventID);
        return ids;
    }

    TransportEnvironment environment_;  // its folder is the log folder
    ZQMessageQ logger_;
};

TEST_F(LogMessagePost, EntriesLeaveInTheOrderOfTheCallsWhetherPostedOrSent) {
    // P hands the entry to the sender, S sends it on the test's thread.
    for (const std::string calls : {"PPPPPP", "PSPSPS", "SPPPS", "PPPPPS", "SSPP", "PSSSP"}) {
        std::vector<int> expected;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const int id = static_cast<int>(i) + 1;
            if (calls[i] == 'P')
                entry(id).Post();
            else
                EXPECT_EQ(entry(id).Send(), 0) << calls;
            expected.push_back(id);
        }
        EXPECT_EQ(arrived(calls.size()), expected) << calls;
    }
    EXPECT_FALSE(environment_.folder().exists("HUBLOGGERC.LOG"));
}

TEST_F(LogMessagePost, EveryThreadsEntriesArriveInItsOrder) {
    constexpr int kThreads = 4;
    constexpr int kEntries = 30;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([this, t] {
            const std::string name = "T" + std::to_string(t);
            for (int i = 1; i <= kEntries; ++i) {
                // Every fifth one directly, the others handed to the sender.
                ZQLogMessage m = entry(i, name.c_str());
                if (i % 5 == 0)
                    EXPECT_EQ(m.Send(), 0);
                else
                    m.Post();
            }
        });
    for (std::thread& t : senders) t.join();
    std::map<std::string, std::vector<int>> bySender;
    for (ZQLogMessage got; bySender.size() <= kThreads && logger_.Receive(got, kWait) == 0; got = ZQLogMessage()) {
        bySender[got.BuildObjectName.toAscii()].push_back(got.EventID);
        std::size_t all = 0;
        for (const auto& [name, ids] : bySender) all += ids.size();
        if (all == kThreads * kEntries) break;
    }
    std::vector<int> inOrder;
    for (int i = 1; i <= kEntries; ++i) inOrder.push_back(i);
    ASSERT_EQ(bySender.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [name, ids] : bySender) EXPECT_EQ(ids, inOrder) << name;
}

TEST_F(LogMessagePost, AHandedEntryThatCannotBeDeliveredGoesToTheLogFolder) {
    for (int id : {4711, 4712}) {
        ZQLogMessage m = entry(id);
        m.SetDestQueueHost("127.0.0.1");
        m.SetDestQueuePort(refusedPort());
        m.Post();
    }
    ZQLogMessage::FlushPosted();
    const std::string text = environment_.folder().read("HUBLOGGERC.LOG");
    EXPECT_EQ(occurrences(text, "======>>>>>> START LOG Message Class"), 2);
    EXPECT_LT(text.find("              Event ID : 4711\n"), text.find("              Event ID : 4712\n"));
    EXPECT_NE(text.find("              Event ID : 4712\n"), std::string::npos);
}

TEST_F(LogMessagePost, ATracedSendWritesItsLinesOnTheCallersThread) {
    // At runtime trace level 3 the send traces its summary line: a handed
    // entry's line is among the caller's, written before Post returns.
    setDebugBasert(3);
    testing::internal::CaptureStdout();
    entry(77).Post();
    const std::string during = testing::internal::GetCapturedStdout();
    setDebugBasert(0);
    EXPECT_NE(during.find("sending"), std::string::npos) << during;
    EXPECT_EQ(arrived(1), std::vector<int>{77});
}

}  // namespace
