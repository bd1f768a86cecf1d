// ZQBaseMessage: the header and base part on the wire, unpacking of good,
// foreign and damaged messages, printing, dumps, sending and replies.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "ZQBaseMessage.h"
#include "ZQMessageQ.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;  // ms: generous, a busy machine may be slow

// Exposes the protected helpers of the header.
struct OpenMessage : ZQBaseMessage {
    using ZQBaseMessage::GetCharacterTypeCode;
    using ZQBaseMessage::SetEyeCatcher;
};

// A return code with a value in each part that travels, the ten tokens and the SQLSTATE included,
// so that a part left out or swapped shows in the packed bytes and in copies.
ZQRC carriedCode() {
    ZQRC rc(3142, -1, ZQRC::WhsQMD);
    rc.SetWarning(1);
    rc.SetMethodName("DIRSelect::retrieve");
    rc.SetExecutableName("hubserver");
    rc.SetSystemMessage("sys");
    rc.SetHostname("host1");
    rc.SetComment("not found");
    rc.SetZQMessage("t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10");
    rc.SetSQLState("42S02");
    return rc;
}

// Every base field different from its reset value and from the others.
void fillBase(ZQBaseMessage& m) {
    m.SetMessageID(4000000000u);  // above INT_MAX: travels as a negative number
    m.SetOriginQueueName("oq");
    m.SetOriginQueueHost("oh");
    m.SetOriginQueuePort(1234);
    m.SetDestQueueName("dq");
    m.SetDestQueueHost("dh");
    m.SetDestQueuePort(4321);
    // Request and reply flags reset to 1, so a 0 in the receiving message can come only from the
    // wire.
    m.SetIsRequest(0);
    m.SetReplyNeeded(0);
    m.SetCommand(7);
    m.SetSubCommand(-2);
    m.SetDebugFlags(1);
    m.SetTransmitStamp(TimeStamp(1700000001));
    m.SetBVName(u"Schritt \u00e4\u20ac");
    m.SetBENumber(99);
    m.SetRC(carriedCode());
    m.SetOrigInetAddr("10.0.0.1");
    m.SetFilterFlag(5);
    m.SetSQLStmt1("SELECT 1");
    // The print tests look for this password; its six letters must come out as six x.
    m.SetSQLStmt2("DSN=a;UID=u;PWD=secret");
    m.SetDataRowsRequested(10);
    // Must match the one row appended to the result set below: the base part carries the number of
    // rows in this field, and later just their width and values.
    m.SetDataRowsReceived(1);
    ZQColAttrData column;
    column.ColName = "C1";
    column.Number1 = 2;
    column.Number2 = 3;
    m.GetColAttrList().append(column);
    ZQResultSetData row;
    row.StringList.append("v1");
    row.StringList.append("v2");
    m.GetResultSet().append(row);
    m.SetCommitFlag(1);
    ZQBOName name;
    name.InternalBOName = "ib";
    name.ExternalBOName = "eb";
    name.StringList.append("s");
    m.GetBONameList().append(name);
    ZQBONode node;
    node.InternalName = "in";
    node.ExternalName = "en";
    m.GetBONodeList().append(node);
    ZQYXNData import;
    import.SchemaName = "sc";
    import.DataImportName = "di";
    import.Number1 = 4;
    m.GetYXNDataList().append(import);
}

// The base part of fillBase's message, field by field as the layout gives it.
Wire filledBasePart(const ZQBaseMessage& m) {
    Wire w;
    // 4000000000 - 4294967296 = -294967296, the message id read as signed. The release text and
    // the type 1 come from the message itself, not from fillBase.
    w.number(-294967296).text("8.1.0").number(1);
    w.text("oq").text("oh").number(1234).text("dq").text("dh").number(4321);
    w.number(0).number(0).number(7).number(-2).number(1).number(1700000001);
    w.text(u"Schritt \u00e4\u20ac").number(99);
    // The return code's order on the wire: method and executable first, then code, secondary code,
    // warning and domain, where WhsQMD travels as 2.
    w.text("DIRSelect::retrieve").text("hubserver").number(3142).number(-1).number(1).number(2);
    w.text("sys").text("host1").text("not found");
    for (int i = 1; i <= 10; ++i) w.text(("t" + std::to_string(i)).c_str());
    w.text("42S02");
    w.text("10.0.0.1").number(5).text("SELECT 1").text("DSN=a;UID=u;PWD=secret").number(10).number(1);
    w.list(m.GetColAttrList());
    w.number(2).text("v1").text("v2");  // the sample rows: their width, then each value
    w.number(1);
    w.list(m.GetBONameList());
    w.list(m.GetBONodeList());
    w.list(m.GetYXNDataList());
    return w;
}

TEST(BaseMessage, DefaultMessagePacksAsTheGolden) {
    ZQBaseMessage m;
    // Fixed so that the golden text is constant; its ten digits also enter into the size of 608.
    m.SetTransmitStamp(TimeStamp(1700000000));
    // A text is five digits of length and then its units; a number is its decimal digits in the
    // same form, so 0 is 000010 and the ten-digit stamp is 000101700000000. The header takes 21
    // units: the eye catcher padded to 10, the code U, and the size in bytes right-aligned in 10.
    // Together with the base part that makes 304 units, 608 bytes.
    const std::u16string golden =
        u"ZQBase    U       608"
        u"000010" u"000058.1.0" u"000011"                       // id, release, type
        u"00000" u"00000" u"000010"                             // origin queue name, host, port
        u"00000" u"00000" u"000010"                             // destination queue name, host, port
        u"000011" u"000011" u"000010" u"000010" u"000010"       // request, reply, command, sub, debug
        u"000101700000000" u"00000" u"000010"                   // transmit time, step, edition
        u"00000" u"00000" u"000010" u"000010" u"000010" u"000013"  // rc: method ... domain
        u"00000" u"00000" u"00000"                              // system message, host, comment
        u"00000000000000000000000000000000000000000000000000"   // ten tokens
        u"00000"                                                // SQLSTATE
        u"00000" u"000010" u"00000" u"00000" u"000010" u"000010"  // address ... rows received
        u"000010" u"000010" u"000010"                           // columns, result set, commit
        u"000010" u"000010" u"000010";                          // BO names, BO nodes, imports
    EXPECT_EQ(printable(unitsOf(m.Packed())), printable(golden));
    EXPECT_EQ(m.PackedSize(), 608u);
}

TEST(BaseMessage, EveryFieldPacksInWireOrderAndReadsBack) {
    ZQBaseMessage sent;
    fillBase(sent);
    const Bytes packed = sent.Packed();
    EXPECT_EQ(printable(unitsOf(packed)), printable(filledBasePart(sent).withHeader("ZQBase")));
    EXPECT_EQ(unitsOf(packed), filledBasePart(sent).withHeader("ZQBase"));

    ZQBaseMessage got;
    unsigned long consumed = 0;
    ASSERT_EQ(unpackFrom(got, packed, &consumed), 0);
    EXPECT_EQ(consumed, packed.size());
    EXPECT_EQ(got.Packed(), packed) << "every field came back";
    EXPECT_EQ(got.GetMessageID(), 4000000000u);
    EXPECT_EQ(got.GetOriginQueuePort(), 1234u);
    EXPECT_EQ(got.GetSubCommand(), -2);
    EXPECT_EQ(got.GetBVName(), ZQSTRING(u"Schritt \u00e4\u20ac"));
    EXPECT_EQ(got.GetTransmitStamp().get_Stamp(), 1700000001u);
    EXPECT_EQ(got.GetOrigInetAddr(), ZQSTRING("10.0.0.1"));
    EXPECT_EQ(got.GetRC().GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(got.GetRC().GetComment(), ZQSTRING("not found"));
    EXPECT_EQ(got.GetRC().token(9), ZQSTRING("t10"));
    EXPECT_EQ(got.GetResultSet().first().StringList.entries(), 2u);
    EXPECT_EQ(got.GetEyeCatcher(), ZQSTRING("ZQBase    "));
}

TEST(BaseMessage, CalculateSizeStampsTimeAndTheRequestersAddress) {
    ZQBaseMessage reply;
    reply.SetIsRequest(0);
    reply.SetOrigInetAddr("10.1.2.3");
    // A stamp of 1 would pack as a single digit. The size of 608 + 16 comes out because
    // CalculateSize puts in the current ten-digit time before it measures.
    reply.SetTransmitStamp(TimeStamp(1));
    const auto before = static_cast<unsigned long>(std::time(nullptr));
    EXPECT_EQ(reply.CalculateSize(), 608u + 2 * 8);
    EXPECT_GE(reply.GetTransmitStamp().get_Stamp(), before);
    EXPECT_EQ(reply.GetOrigInetAddr(), ZQSTRING("10.1.2.3")) << "a reply keeps its requester's address";

    ZQBaseMessage request;
    request.SetOrigInetAddr("10.1.2.3");
    EXPECT_EQ(request.CalculateSize(), 608u + 2 * 9);
    EXPECT_EQ(request.GetOrigInetAddr(), ZQSTRING("127.0.0.1")) << "JZHOSTNAME=localhost";
}

TEST(BaseMessage, UnpackFindsTheEyeCatcherBehindNoise) {
    ZQBaseMessage sent;
    fillBase(sent);
    Bytes packed = sent.Packed();
    // One whole unit of noise stands before the eye catcher. Reading starts where the eye catcher
    // is found, yet consumed covers the skipped bytes as well, so a caller can step over both
    // together.
    packed.insert(packed.begin(), {'x', 'y'});
    ZQBaseMessage got;
    unsigned long consumed = 0;
    ASSERT_EQ(unpackFrom(got, packed, &consumed), 0);
    EXPECT_EQ(consumed, packed.size()) << "the two bytes count";
    EXPECT_EQ(got.GetBVName(), sent.GetBVName());
}

// A packed default message with the last occurrence of from replaced.
Bytes withField(std::u16string_view from, std::u16string_view to) {
    ZQBaseMessage m;
    std::u16string units = unitsOf(m.Packed());
    // rfind takes the last match, which decides which of several equal fields is changed. A text
    // that does not occur gives npos, and replace then throws std::out_of_range, so a changed
    // layout fails the test instead of leaving the message as it was. The size in the header is
    // not adjusted.
    units.replace(units.rfind(from), from.size(), to);
    return bytesOf(units);
}

TEST(BaseMessage, ForeignReleaseAndCharacterTypeAreRefused) {
    // A marker that shows whether a refused message reports a length. A foreign release does not;
    // a refused character code reports 22 bytes, which are the ten units of the eye catcher and
    // the code unit.
    unsigned long consumed = 77;
    ZQBaseMessage got;
    EXPECT_EQ(unpackFrom(got, withField(u"000058.1.0", u"000058.0.0"), &consumed).GetCode(), 9149);
    EXPECT_EQ(consumed, 77u) << "untouched";

    // The same bytes fail here and pass below, so acceptance depends on the receiving message's
    // own character type and not on the code alone.
    OpenMessage ansi;
    ansi.SetCharacterType(ZQCharAnsi);
    EXPECT_EQ(unpackFrom(ansi, withField(u"ZQBase    U", u"ZQBase    A"), &consumed).GetCode(), 9146);
    EXPECT_EQ(consumed, 22u) << "behind the code unit";

    ZQBaseMessage reset;  // a message reset for receiving takes any code
    EXPECT_EQ(unpackFrom(reset, withField(u"ZQBase    U", u"ZQBase    A")), 0);
}

TEST(BaseMessage, AnUnknownTypeReadsWithABlankEyeCatcher) {
    ZQBaseMessage got;
    // Just the digit behind the release changes, from 1 to 7, so the lengths still hold and
    // reading succeeds. The type is kept as received, and the eye catcher becomes ten blanks.
    ASSERT_EQ(unpackFrom(got, withField(u"000058.1.0000011", u"000058.1.0000017")), 0);
    EXPECT_EQ(got.GetMessageType(), 7);
    EXPECT_EQ(got.GetEyeCatcher(), ZQSTRING("          "));
}

TEST(BaseMessage, ReceivedCommentIsAppendedAndResetKeepsCodeAndAddress) {
    ZQBaseMessage sent;
    fillBase(sent);
    ZQBaseMessage got;
    // The receiver carries a comment before it reads; the received one goes behind it after a line
    // feed and does not take its place.
    ZQRC own;
    own.SetComment("mine");
    got.SetRC(own);
    ASSERT_EQ(unpackFrom(got, sent.Packed()), 0);
    EXPECT_EQ(got.GetRC().GetComment(), ZQSTRING("mine\nnot found"));

    // Reset takes IsRequest from the received 0 back to 1 and empties the step name and the result
    // set, but leaves the return code and the origin address as they were received.
    got.Reset();
    EXPECT_EQ(got.GetOrigInetAddr(), ZQSTRING("10.0.0.1"));
    EXPECT_EQ(got.GetRC().GetCode(), 3142);
    EXPECT_EQ(got.GetBVName(), ZQSTRING());
    EXPECT_EQ(got.GetIsRequest(), 1);
    EXPECT_TRUE(got.GetResultSet().isEmpty());
}

TEST(BaseMessage, EveryCutOfAMessageFailsCleanly) {
    ZQBaseMessage sent;
    fillBase(sent);
    const Bytes packed = sent.Packed();
    const std::size_t typeEnd = 42 + 2 * (15 + 10 + 6);  // id "-294967296", release, type
    for (std::size_t length = 0; length < packed.size(); ++length) {
        ZQBaseMessage got;
        const int code = unpackFrom(got, Bytes(packed.begin(), packed.begin() + static_cast<long>(length)));
        // The code tells how far reading came. Below 22 bytes the eye catcher or the character
        // code is incomplete (9146). From 22 to 103 it is the header's size, the id, the release
        // or the type (9149). From 104 on, which is 42 + 2 * 31, it is a later field (9150).
        const int expected = length < 22 ? 9146 : length < typeEnd ? 9149 : 9150;
        ASSERT_EQ(code, expected) << "cut at " << length;
    }
}

TEST(BaseMessage, HostileLengthsAndCountsAreRefused) {
    // The replacements hit the last match in a default message. The first text is the empty second
    // statement followed by the rows requested; the other is the three closing counts of BO names,
    // BO nodes and imports. The new lengths keep the five-digit form, so it is the claimed amount
    // that must be refused, not a malformed number.
    struct Case {
        const char16_t* from;
        const char16_t* to;
    } cases[] = {
        {u"00000000010", u"99999000010"},  // the second statement claims 99999 units
        {u"000010000010000010", u"000010000010000019"},  // 9 data imports
        {u"000010000010000010", u"00001000001000002-1"},  // a negative count
    };
    for (const Case& c : cases) {
        ZQBaseMessage got;
        const ZQRC rc = unpackFrom(got, withField(c.from, c.to));
        EXPECT_EQ(rc.GetCode(), 9150) << printable(c.to);
        // The token names the part that could not be read; a damaged agent part gives agent
        // instead.
        EXPECT_EQ(rc.token(0), ZQSTRING("base"));
    }
}

TEST(BaseMessage, EyeCatcherAndCharacterTypeCodes) {
    OpenMessage m;
    // Eleven characters are refused with 0 and the old eye catcher stays; exactly ten are taken
    // and give 1.
    EXPECT_EQ(m.SetEyeCatcher("ZQElevenChr"), 0);
    EXPECT_EQ(m.GetEyeCatcher(), ZQSTRING("ZQBase    "));
    EXPECT_EQ(m.SetEyeCatcher("ZQTenChars"), 1);
    EXPECT_EQ(m.GetEyeCatcher(), ZQSTRING("ZQTenChars"));
    // Types 1 and 2 share the code U and 3 gives A, while 0 and the number 9 give a blank and no
    // failure.
    const std::pair<int, const char*> codes[] = {{0, " "}, {1, "U"}, {2, "U"}, {3, "A"}, {9, " "}};
    for (const auto& [type, code] : codes)
        EXPECT_EQ(OpenMessage::GetCharacterTypeCode(static_cast<ECHARTYPE>(type)), ZQSTRING(code)) << type;
}

TEST(BaseMessage, PackingNeverWritesPastTheDeclaredSize) {
    ZQBaseMessage m;
    // 0xAB marks untouched bytes, so the comparison with a fresh buffer of 0xAB at the end proves
    // that nothing was written.
    Bytes buffer(m.PackedSize(), 0xAB);
    testing::internal::CaptureStdout();
    // One unit too small. The mismatch is noticed before the first byte is written: the call
    // returns 1 and prints a line, which is captured here.
    EXPECT_EQ(m.PackMessage(buffer.data(), buffer.size() - 2), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("mismatched message size"), std::string::npos);
    EXPECT_EQ(buffer, Bytes(buffer.size(), 0xAB));
}

TEST(BaseMessage, GetRCFromReplyCopiesTheCarriedCode) {
    struct Case {
        const char* own;
        const char* carried;
        const char* result;
    } cases[] = {{"A", "B", "A\nB"}, {"", "B", "B"}, {"A", "", "A"}};
    // The two comments are joined by a line feed when both are there; when one is empty the other
    // stands alone, with no stray line feed.
    for (const Case& c : cases) {
        ZQBaseMessage reply;
        ZQRC carried = carriedCode();
        carried.SetComment(c.carried);
        reply.SetRC(carried);
        // Starts with a code, secondary code and domain other than the reply's, so values that
        // match afterwards must have been copied.
        ZQRC rc(1, 2, ZQRC::Windows);
        rc.SetComment(c.own);
        EXPECT_EQ(reply.GetRCFromReply(rc), 0);
        EXPECT_EQ(rc.GetComment(), ZQSTRING(c.result));
        EXPECT_EQ(rc.GetCode(), 3142);
        EXPECT_EQ(rc.GetSecondaryCode(), -1);
        EXPECT_EQ(rc.GetWarning(), 1);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DIRSelect::retrieve"));
        EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("hubserver"));
        EXPECT_EQ(rc.GetSystemMessage(), ZQSTRING("sys"));
        EXPECT_EQ(rc.GetHostname(), ZQSTRING("host1"));
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("42S02"));
        EXPECT_EQ(rc.token(0), ZQSTRING("t1"));
        EXPECT_EQ(rc.token(9), ZQSTRING("t10"));
    }
}

TEST(BaseMessage, PrintInTheFileFormMasksTheConnectString) {
    WorkFolder folder;
    ZQBaseMessage m;
    fillBase(m);
    m.Print(folder.path("dump.txt").c_str());
    const std::string text = folder.read("dump.txt");
    // rfind from position 0 can match at 0 and nowhere else, so this asks whether the text starts
    // with the banner.
    EXPECT_EQ(text.rfind("======>>>>>>> START of BASE Message Class <<<<<<======\n", 0), 0u);
    // In the file form the origin address stands between the origin port and the destination
    // queue; the console form has it behind the destination port and under another label.
    EXPECT_NE(text.find("     Origin Queue Port : 1234\n      Origin Inet Addr : 10.0.0.1\n"
                        "Destination Queue Name : dq\n"),
              std::string::npos);
    EXPECT_NE(text.find("   ZQRC is warning flg : 1\n\n           ZQRC Domain : 2\n"), std::string::npos);
    EXPECT_NE(text.find("               BV Name : Schritt \u00e4\u20ac\n"), std::string::npos);
    EXPECT_NE(text.find("             SQLStmt2 : DSN=a;UID=u;PWD=xxxxxx\n"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_NE(text.find("  Number Of YXN Data Imports: 1\n======>>>>>>> END of BASE"), std::string::npos);

    m.Print(folder.path("dump.txt").c_str());
    EXPECT_EQ(occurrences(folder.read("dump.txt"), "START of BASE"), 2) << "appended";
}

TEST(BaseMessage, PrintInTheConsoleForm) {
    ZQBaseMessage m;
    fillBase(m);
    testing::internal::CaptureStdout();
    m.Print("COUT");
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.rfind("\t======>>>>>>> START of BASE Message Class <<<<<<======\n", 0), 0u);
    EXPECT_NE(text.find("\tDestination Queue Port : 4321\n\t   Origin Inet address : 10.0.0.1\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t             BE Number : 99\n\n\t             ZQRC Code : 3142\n"), std::string::npos);
    EXPECT_NE(text.find("\t              SQLStmt2 : DSN=a;UID=u;PWD=xxxxxx\n"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST(BaseMessage, PrintToStandardOutputOrNowhere) {
    WorkFolder folder;
    ZQBaseMessage m;
    testing::internal::CaptureStdout();
    // An empty name prints to standard output, but in the file form. A path whose folders do not
    // exist prints nothing, not even to standard output instead. Hence one banner from two calls.
    m.Print("");
    m.Print(folder.path("no/such/folder/file").c_str());
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(text, "======>>>>>>> START of BASE"), 1);
    EXPECT_NE(text.find("      Origin Inet Addr : \n"), std::string::npos) << "the file form";
}

// Message id, ports and edition number are unsigned: above 2^31 they travel
// as negative numbers, but every dump and trace line shows them unsigned.
TEST(BaseMessage, UnsignedFieldsPrintUnsigned) {
    WorkFolder folder;
    ZQBaseMessage m;
    // As signed 32-bit numbers these values would print with a minus sign: 4294967295 as -1, and
    // 2147483648, the smallest value with the top bit set, as -2147483648.
    m.SetMessageID(4294967295u);
    m.SetOriginQueuePort(2147483648u);
    m.SetDestQueuePort(3000000000u);
    m.SetBENumber(4000000000u);
    m.Print(folder.path("dump.txt").c_str());
    testing::internal::CaptureStdout();
    m.Print("COUT");
    // The argument 1 forces the line out whatever the trace level, so the level need not be set
    // here.
    m.OneLineSendTrace(1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string file = folder.read("dump.txt");
    for (const char* line : {"             MessageID : 4294967295\n", "     Origin Queue Port : 2147483648\n",
                             "Destination Queue Port : 3000000000\n", "             BE Number : 4000000000\n"}) {
        // Both forms must hold the same text for these four fields, the console form with a tab in
        // front.
        EXPECT_NE(file.find(line), std::string::npos) << line;
        EXPECT_NE(out.find(std::string("\t") + line), std::string::npos) << line;
    }
    EXPECT_NE(out.find(" Orig/Dest 2147483648/3000000000\n"), std::string::npos) << out;
}

TEST(BaseMessage, OneLineSendTrace) {
    ZQBaseMessage m;
    fillBase(m);
    m.SetBVName("STEP");
    // Three calls give two lines. At level 0 the plain call is silent and the forced one writes
    // under the ZQTrace prefix; at level 3 the plain call writes too, under basert.
    setDebugBasert(0);
    testing::internal::CaptureStdout();
    m.OneLineSendTrace(0);
    m.OneLineSendTrace(1);
    setDebugBasert(3);
    m.OneLineSendTrace(0);
    setDebugBasert(0);
    const std::string text = testing::internal::GetCapturedStdout();
    // Message type 1, command 7 and sub command -2, then code and secondary code, then the origin
    // and destination ports set by fillBase.
    const std::string line = ": STEP... sending mt/ct/cst 1/7/-2 rc 3142/-1 Orig/Dest 1234/4321\n";
    EXPECT_EQ(occurrences(text, line), 2);
    EXPECT_EQ(text.rfind("ZQTrace: ts =", 0), 0u) << "the forced line comes first";
    EXPECT_NE(text.find("\nbasert: ts ="), std::string::npos);
}

// Sends go out only through a queue of this test.
class BaseMessageSend : public QueueFixture {};

TEST_F(BaseMessageSend, ARequestGoesToItsDestination) {
    ZQBaseMessage request;
    fillBase(request);
    // fillBase makes a reply, which would go to the origin instead of the destination.
    request.SetIsRequest(1);
    addressToQueue(request);
    ASSERT_EQ(request.Send(), 0);
    ZQBaseMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.Packed(), request.Packed()) << "every field, stamps included";
    EXPECT_EQ(got.GetOrigInetAddr(), ZQSTRING("127.0.0.1"));
}

TEST_F(BaseMessageSend, AReplyGoesBackToTheRequester) {
    ZQBaseMessage reply;
    fillBase(reply);
    reply.SetIsRequest(0);
    reply.SetOrigInetAddr("127.0.0.1");
    reply.SetOriginQueuePort(queue_.GetPort());
    reply.SetDestQueueHost("127.0.0.1");
    // The destination refuses connections, so a successful send shows that a reply goes to the
    // origin's address and port.
    reply.SetDestQueuePort(refusedPort());
    ASSERT_EQ(reply.Send(), 0);
    ZQBaseMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.GetIsRequest(), 0);
    EXPECT_EQ(got.GetRC().GetCode(), 3142);
}

TEST_F(BaseMessageSend, SizeLimits) {
    ZQBaseMessage m;
    m.SetIsRequest(0);  // a reply: measuring does not change the address
    m.SetOrigInetAddr("127.0.0.1");
    m.SetOriginQueuePort(queue_.GetPort());
    // Two limits apply in turn. 4194306, one unit over 4 MiB, fails with 9148 in the message;
    // exactly 4194304 passes that check and fails with 6005 in the transport.
    growTo(m, 4194306);
    EXPECT_EQ(m.Send().GetCode(), 9148);
    growTo(m, 4194304);
    EXPECT_EQ(m.Send().GetCode(), 6005) << "the transport's own limit is lower";
    // Starts at 1, so a 0 afterwards was written by Peek and is not left over. Peek itself returns
    // 0 on an empty queue.
    unsigned count = 1;
    EXPECT_EQ(queue_.Peek(m, 0, count), 0);
    EXPECT_EQ(count, 0u) << "nothing was sent";
}

// Rows without values take no bytes: only their count bounds them, and the
// sender holds to the bound the receiver reads by.
TEST_F(BaseMessageSend, ResultSetRowsTheReaderWouldRefuseAreNotSent) {
    ZQBaseMessage m;
    addressToQueue(m);
    for (int i = 0; i < kMaxResultSetRows; ++i) m.GetResultSet().append(ZQResultSetData());
    // The reader learns the number of rows from this field, so it has to match the rows appended
    // above.
    m.SetDataRowsReceived(kMaxResultSetRows);
    ASSERT_EQ(m.Send(), 0);
    ZQBaseMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.GetResultSet().entries(), static_cast<std::size_t>(kMaxResultSetRows));

    m.GetResultSet().append(ZQResultSetData());
    // The first case has one row too many and a count to match. The other two have no rows, so it
    // is the count itself, too high or negative, that is refused. The loop below removes rows and
    // adds none, so the row numbers must not rise from one case to the next.
    const struct {
        std::size_t rows;
        int count;
    } refused[] = {
        {.rows = kMaxResultSetRows + 1u, .count = kMaxResultSetRows + 1},
        {.rows = 0, .count = kMaxResultSetRows + 1},
        {.rows = 0, .count = -1},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.count);
        while (m.GetResultSet().entries() > r.rows) m.GetResultSet().removeLast();
        m.SetDataRowsReceived(r.count);
        EXPECT_EQ(m.Send().GetCode(), 9147);
        // The buffer has the full packed size, so the refusal comes from the row count, with 9147,
        // and not from the size check, which returns 1.
        std::vector<unsigned char> buffer(m.PackedSize(), 0xAB);
        EXPECT_EQ(m.PackMessage(buffer.data(), buffer.size()), 9147);
        EXPECT_EQ(buffer, std::vector<unsigned char>(buffer.size(), 0xAB)) << "nothing written";
    }
    unsigned count = 1;
    EXPECT_EQ(queue_.Peek(m, 0, count), 0);
    EXPECT_EQ(count, 0u) << "nothing was sent";
}

TEST_F(BaseMessageSend, DumpsOnlyWhereTheProcessTraces) {
    ZQBaseMessage m;
    // The flags reach the receiver unchanged but switch on no dump at either end; dumping follows
    // the trace level of the process.
    m.SetDebugFlags(3);
    addressToQueue(m);
    setDebugBasert(0);
    ASSERT_EQ(m.Send(), 0);
    ZQBaseMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    EXPECT_EQ(got.GetDebugFlags(), 3);
    EXPECT_FALSE(folder_.exists("HUBLOGGERC.LOG")) << "neither the message nor its sender asks for it";

    setDebugBasert(3);
    // Output to the console at level 3 is captured and dropped; the test looks at the dump file.
    testing::internal::CaptureStdout();
    ASSERT_EQ(m.Send(), 0);
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    testing::internal::GetCapturedStdout();
    // The level is shared by the whole process, so it goes back to 0 for the tests that follow.
    setDebugBasert(0);
    const std::string dump = folder_.read("HUBLOGGERC.LOG");
    // Heading and start banner are searched as one text, so a dump must follow its heading at
    // once.
    const auto beforeSend = dump.find(">>>> Dumping base message before send: \n======>>>>>>> START of BASE");
    const auto afterPack = dump.find(">>>>>> Dumping base message after pack:\n======>>>>>>> START of BASE");
    const auto fromUnpack = dump.find(">>>> Dumping base message from unpack:\n======>>>>>>> START of BASE");
    EXPECT_NE(beforeSend, std::string::npos);
    EXPECT_NE(afterPack, std::string::npos);
    EXPECT_NE(fromUnpack, std::string::npos);
    EXPECT_LT(beforeSend, afterPack);
    // Two dumps from sending and one from receiving for a single message; a fourth would fail
    // here.
    EXPECT_EQ(occurrences(dump, "START of BASE"), 3);
}

}  // namespace
