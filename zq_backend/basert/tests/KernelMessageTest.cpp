// ZQKernelMessage: its part on the wire, unpacking, printing, dumps and the
// size limits of sending.
#include <gtest/gtest.h>

#include <string>

#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;

using zqtest::filledKernelMessage;

TEST(KernelMessage, AResetPartIs302Bytes) {
    ZQKernelMessage m;
    EXPECT_EQ(m.GetMessageType(), ZQKernelMsg);
    EXPECT_EQ(m.GetEyeCatcher(), ZQSTRING("ZQKernel  "));
    // The 11 empty texts take 5 units each, just their length digits, and the 16 zeros take 6
    // each, five length digits and the "0". That is 55 + 96 = 151 units of two bytes, or 302. A
    // field added to the part changes this sum and the list below.
    EXPECT_EQ(m.CalculateSize(), 302u);
    Wire part;
    part.emptyTexts(2).zeros(4).zeros(4).emptyTexts(4).zeros(1).emptyTexts(2).zeros(2).emptyTexts(2);
    part.zeros(1).emptyTexts(1).zeros(2).zeros(1).zeros(1);
    EXPECT_EQ(printable(partOf(m.Packed(), 302)), printable(part.units));
}

TEST(KernelMessage, EveryFieldPacksInWireOrderAndReadsBack) {
    // The expected part is put together by hand in wire order, so swapping two fields in Packed
    // shows up here even if unpacking swaps them as well.
    ZQKernelMessage sent = filledKernelMessage();
    Wire part;
    part.text(u"Quelle \u00fc").text("alias");
    part.list(sent.TableList);
    part.list(sent.DataList);
    part.list(sent.PrimaryKeyList);
    part.list(sent.ForeignKeyList);
    part.number(-1).number(2).number(3).number(1);
    part.text("admin").text("s3cret").text("RZT").text("ctl");
    part.list(sent.CfgParmList);
    part.text("8.1").text("P").number(4).number(1).text("ir").text("dr");
    part.list(sent.JRTableList);
    part.text(",").number(0).number(6);
    part.list(sent.CaptureSchemaList);
    part.number(7);
    // A number travels as text behind a five-digit length: -1 is "00002" and "-1", 2 is "00001"
    // and "2". Run together they give the text searched for.
    EXPECT_NE(part.units.find(u"00002-1000012"), std::u16string::npos) << "a row count of -1, a byte count of 2";
    const Bytes packed = sent.Packed();
    EXPECT_EQ(sent.CalculateSize(), part.units.size() * 2);
    EXPECT_EQ(printable(partOf(packed, sent.CalculateSize())), printable(part.units));

    ZQKernelMessage got;
    // An arbitrary start value, so that any write to it by the unpacking would be noticed.
    unsigned long consumed = 12345;
    ASSERT_EQ(unpackFrom(got, packed, &consumed), 0);
    EXPECT_EQ(consumed, 12345u) << "neither read nor set";
    EXPECT_EQ(got.Packed(), packed);
    EXPECT_EQ(got.RowCount, -1);
    EXPECT_EQ(got.GetPassword(), ZQSTRING("s3cret"));
    EXPECT_EQ(got.GetInformationResource(), ZQSTRING(u"Quelle \u00fc"));
    EXPECT_EQ(got.CfgParmList.first().CfgValInt, 4);
    EXPECT_EQ(got.CaptureSchemaList.first(), ZQSTRING("ASN"));
    EXPECT_EQ(got.GetCommand(), 31);
}

TEST(KernelMessage, AFailedUnpackLeavesTheKernelPart) {
    ZQKernelMessage sent = filledKernelMessage();
    std::u16string units = unitsOf(sent.Packed());
    // The replacement has the same length, so the length digits before it still fit and only the
    // content is wrong. The search cannot stop at the kernel field "8.1", which is followed by the
    // length digits of the next text.
    units.replace(units.find(u"8.1.0"), 5, u"8.0.0");
    ZQKernelMessage got;
    // A value set beforehand shows whether the refused unpack reached the kernel fields.
    got.RowLimit = 99;
    EXPECT_EQ(unpackFrom(got, bytesOf(units)).GetCode(), 9149);
    EXPECT_EQ(got.RowLimit, 99);

    const Bytes packed = sent.Packed();
    // Two bytes are one unit: the digit of the last number goes missing while its length still
    // announces it. The failure token names the part that ended too soon.
    const ZQRC cut = unpackFrom(got, Bytes(packed.begin(), packed.end() - 2));
    EXPECT_EQ(cut.GetCode(), 9150);
    EXPECT_EQ(cut.token(0), ZQSTRING("kernel"));
}

TEST(KernelMessage, PrintMasksThePassword) {
    WorkFolder folder;
    ZQKernelMessage m = filledKernelMessage();
    m.Print(folder.path("kernel.txt").c_str());
    const std::string file = folder.read("kernel.txt");
    // The base class's block has to come before the kernel block.
    EXPECT_LT(file.find("START of BASE"), file.find("======>>>>>> START KERNEL Message Class <<<<<<======\n"));
    EXPECT_NE(file.find("                  Agent Password : xNxxxx\n"), std::string::npos);
    EXPECT_NE(file.find("                        parentID : P\n"), std::string::npos);
    EXPECT_NE(file.find("                     Select Flag : TRUE\n"), std::string::npos);
    EXPECT_NE(file.find("                   Schedule Mode : Manual\n"), std::string::npos);
    EXPECT_NE(file.find("Is request from External Trigger : FALSE\n"), std::string::npos);
    EXPECT_NE(file.find("        Cap Schemas List Entries : 1\n"
                        "            Process Step Edition : 7\n"
                        "======>>>>>> END KERNEL Message Class <<<<<<======\n"),
              std::string::npos);
    EXPECT_EQ(file.find("s3cret"), std::string::npos);

    testing::internal::CaptureStdout();
    // "COUT" selects standard output instead of a file. That form starts its lines with a tab and
    // words some labels differently, such as "Parent ID" for "parentID", so the masking is checked
    // there separately.
    m.Print("COUT");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("\t======>>>>>> START KERNEL Message Class"), std::string::npos);
    EXPECT_NE(console.find("\t                       Parent ID : P\n"), std::string::npos);
    EXPECT_NE(console.find("\tIs Request From External Trigger : FALSE\n"), std::string::npos);
    EXPECT_EQ(console.find("s3cret"), std::string::npos);
}

class KernelMessageSend : public QueueFixture {
protected:
    // A reply to the queue, grown to target bytes.
    void growReply(ZQKernelMessage& m, unsigned long target) {
        // Send takes no destination. As a reply, the message goes to the origin address and port,
        // which are set to the fixture's own queue so that the test can receive it.
        m.SetIsRequest(0);
        m.SetOrigInetAddr("127.0.0.1");
        m.SetOriginQueuePort(queue_.GetPort());
        // Growing comes last, so that the target size holds for the message as it is sent.
        growTo(m, target);
    }
};

TEST_F(KernelMessageSend, TheLargestMessageTheTransportTakesArrivesWhole) {
    ZQKernelMessage m = filledKernelMessage();
    // Two units below the size that SizeLimits expects the transport to refuse.
    growReply(m, 4194300);
    ASSERT_EQ(m.Send(), 0);
    ZQKernelMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.Packed(), m.Packed());
}

TEST_F(KernelMessageSend, SizeLimits) {
    ZQKernelMessage m;
    growReply(m, 4194304);
    // Debug output is switched off so that the captured text holds the complaint of Send and not
    // dumps of a 4 MB message.
    setDebugBasert(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.Send().GetCode(), 6005) << "within the message limit, above the transport's";
    // One unit more crosses the limit of the message class itself, which reports 9148 and prints
    // the sizes: 302 + 4194004 = 4194306, two bytes above 4194304. The send before it must not
    // print them, hence the single occurrence expected below.
    growReply(m, 4194306);
    EXPECT_EQ(m.Send().GetCode(), 9148);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, ">>***** ZQKernelMessage::Send: Buffer Too Large: "), 1);
    EXPECT_NE(out.find(">>***** ZQKernelMessage::Send: Buffer Too Large: \n\tuiKernelSize = 302\n\tuiBaseSize = "
                       "4194004\n\tMAX_BUFFER_SIZE = 4194304\n"),
              std::string::npos);
}

TEST_F(KernelMessageSend, DebugDumpsOfPackUnpackAndSend) {
    ZQKernelMessage m = filledKernelMessage();
    m.SetDebugFlags(3);
    addressToQueue(m);
    setDebugBasert(3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(m.Send(), 0);
    ZQKernelMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    // Ends the capture and drops its text; the dumps are read from the log file instead.
    testing::internal::GetCapturedStdout();
    // The setting is not tied to the message, so it is put back before other tests run.
    setDebugBasert(0);
    const std::string dump = folder_.read("HUBLOGGERC.LOG");
    // Send, base pack, kernel pack; base unpack, kernel unpack.
    EXPECT_EQ(occurrences(dump, ">>>>>> Dumping kernel message after pack:\n======>>>>>>> START of BASE"), 3);
    // The three dumps after packing and the two from unpacking each contain the kernel block, and
    // the password has to be masked in all five.
    EXPECT_EQ(occurrences(dump, "START KERNEL Message Class"), 5);
    EXPECT_EQ(dump.find("s3cret"), std::string::npos);
}

}  // namespace
