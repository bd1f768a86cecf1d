// ZQAgentMessage: its part on the wire, the statement data of the select and
// insert commands, the replies that are never sent, printing and sizes.
#include <gtest/gtest.h>

#include <string>

#include "ZQAgentMessage.h"
#include "ZQMessageQ.h"
#include "messagetesting.h"
#include "trace.h"

namespace {

constexpr unsigned kWait = 30000;

using zqtest::filledAgentMessage;

// The size adds up from the layout below: 23 one-digit numbers take 6 units each (five digits of
// length, then the digit) and 28 empty texts take 5 each. That is 138 + 140 = 278 units, or 556
// bytes.
TEST(AgentMessage, AResetPartIs556Bytes) {
    ZQAgentMessage m;
    EXPECT_EQ(m.GetMessageType(), ZQAgentMsg);
    EXPECT_EQ(m.GetEyeCatcher(), ZQSTRING("ZQAgent   "));
    EXPECT_EQ(m.CalculateSize(), 556u);
    Wire part;
    part.zeros(3).emptyTexts(2).zeros(1).emptyTexts(5).zeros(1).emptyTexts(3).zeros(1);  // source
    part.emptyTexts(2).zeros(1).emptyTexts(3).zeros(1);                                 // target
    // The 3 between UDPFunction and UDPArgs is the one number of this part that does not reset to
    // 0.
    part.emptyTexts(1).zeros(2).emptyTexts(2).number(3).emptyTexts(2).zeros(2);         // qualifier .. process id
    part.emptyTexts(5).zeros(6).zeros(2).emptyTexts(3).zeros(1).zeros(1);                // agent program .. schemas
    EXPECT_EQ(printable(partOf(m.Packed(), 556)), printable(part.units));
}

// Spells the part out by hand, compares it with the packed bytes, then reads those bytes into a
// second message and packs that again. The texts name their fields and the numbers differ from one
// another, so two swapped fields show.
TEST(AgentMessage, EveryFieldPacksInWireOrderAndReadsBack) {
    ZQAgentMessage sent = filledAgentMessage();
    Wire part;
    part.number(1).number(2).number(3).text("StatusMsg").text("SourceFileName").number(4);
    part.text("SourceFTPServer").text("SourceMountString").text("SourceMountPoint");
    part.text("DSN=src;UID=u;PWD=srcpw").text("SourceDBName").number(5).text("SourceDBVersion");
    part.text("SourceDBUserid").text("Srcpass1").number(6);
    part.text("DSN=tgt;PWD=tgtpw").text("TargetDBName").number(7).text("TargetDBVersion");
    part.text("TargetDBUserid").text("Tgtpass2").number(8).text("ControlDBQualifier");
    // -1 is the wire form of the fetch count 4294967295: the same 32 bits read as signed.
    part.number(9).number(-1).text("UDPName").text("UDPFunction").number(10).text("UDPArgs");
    part.text("SystemCommand").number(11).number(12);
    part.text("AgentModuleName").text("AgentPath").text("AgentArguments").text("AgentUserid").text("Agentpass3");
    part.list(sent.InputDataList);
    part.list(sent.OutputDataList);
    part.list(sent.TableList);
    part.list(sent.JRTableList);
    part.list(sent.PrimaryKeyList);
    part.list(sent.ForeignKeyList);
    part.number(13).number(14);  // the flat-file fields come behind the key lists
    part.text("SourceDBMSServerName").text("TargetDBMSServerName").text(";").number(16);
    part.list(sent.CaptureSchemaList);
    const Bytes packed = sent.Packed();
    EXPECT_EQ(sent.CalculateSize(), part.units.size() * 2);
    EXPECT_EQ(printable(partOf(packed, sent.CalculateSize())), printable(part.units));

    ZQAgentMessage got;
    // A preset value shows that reading an agent message leaves the counter as it was, unlike a
    // base message, which reports the bytes it has read.
    unsigned long consumed = 12345;
    ASSERT_EQ(unpackFrom(got, packed, &consumed), 0);
    EXPECT_EQ(consumed, 12345u);
    // Equal bytes after the second packing cover the fields that the getters below do not name.
    EXPECT_EQ(got.Packed(), packed);
    EXPECT_EQ(got.SourceFetchCount, 4294967295u);
    EXPECT_EQ(got.GetAgentPassword(), ZQSTRING("Agentpass3"));
    EXPECT_EQ(got.FlatFileType, 13);
    EXPECT_EQ(got.OutputDataList.first().GetColumnName(), ZQSTRING("OUT"));

    // The agent part stands last, so a message one byte short still has a whole base part and the
    // failure names the agent part.
    const ZQRC cut = unpackFrom(got, Bytes(packed.begin(), packed.end() - 1));
    EXPECT_EQ(cut.GetCode(), 9150);
    EXPECT_EQ(cut.token(0), ZQSTRING("agent"));
}

RWTValSlist<ZQAttributeData> columns(std::initializer_list<const char*> names) {
    RWTValSlist<ZQAttributeData> list;
    for (const char* name : names) list.append(sampleColumn(name));
    return list;
}

// Names in list order with a blank behind each, the last one too, which is why the expected texts
// below end in a blank.
std::string names(const RWTValSlist<ZQAttributeData>& list) {
    std::string text;
    for (const ZQAttributeData& column : list) text += column.ColumnName.toAscii() + " ";
    return text;
}

// The select setter writes InputDataList and the two insert setters write OutputDataList, while
// the statement text is common to the three. The calls build on one another: the expectations look
// at what earlier setters have left.
TEST(AgentMessage, StatementDataOfSelectAndInsert) {
    ZQAgentMessage m;
    ASSERT_EQ(m.SetSelectEditionData("SELECT A, B", columns({"A", "B"})), 0);
    EXPECT_EQ(m.GetSubCommand(), 28);
    ASSERT_EQ(m.SetPrepareInsertStatementData("INSERT", columns({"C"})), 0);
    EXPECT_EQ(m.GetSubCommand(), 21);
    EXPECT_EQ(names(m.InputDataList), "A B ") << "left alone by the insert setter";
    // Drops the C that the prepare setter put into OutputDataList, and passes the largest 32-bit
    // fetch count, which must come back unsigned below.
    ASSERT_EQ(m.SetFetchAndInsertXData("INSERT X", columns({"D", "E"}), 1, 4294967295u), 0);
    EXPECT_EQ(m.GetSubCommand(), 15);
    EXPECT_EQ(names(m.InputDataList), "A B ");
    EXPECT_EQ(names(m.OutputDataList), "D E ") << "replaced";
    ASSERT_EQ(m.SetSelectEditionData("SELECT X", columns({"X"})), 0);
    EXPECT_EQ(names(m.OutputDataList), "D E ") << "left alone by the select setter";

    ZQSTRING statement;
    // An entry of the caller's own tells replacing from appending: the select getter drops OLD,
    // the insert getters keep it and add behind it.
    RWTValSlist<ZQAttributeData> got = columns({"OLD"});
    ASSERT_EQ(m.GetSelectEditionData(statement, got), 0);
    EXPECT_EQ(statement, ZQSTRING("SELECT X")) << "one statement field serves all three";
    EXPECT_EQ(names(got), "X ") << "the select columns replace the caller's";
    got = columns({"OLD"});
    ASSERT_EQ(m.GetPrepareInsertStatementData(statement, got), 0);
    EXPECT_EQ(names(got), "OLD D E ") << "the insert columns are appended";
    int required = 0;
    unsigned fetch = 0;
    // got still holds OLD, D and E from the call above, so D and E appear twice.
    ASSERT_EQ(m.GetFetchAndInsertXData(statement, got, required, fetch), 0);
    EXPECT_EQ(names(got), "OLD D E D E ");
    EXPECT_EQ(required, 1);
    EXPECT_EQ(fetch, 4294967295u);
}

TEST(AgentMessage, PrintMasksPasswordsAndConnectStrings) {
    WorkFolder folder;
    ZQAgentMessage m = filledAgentMessage();
    m.Print(folder.path("agent.txt").c_str());
    const std::string file = folder.read("agent.txt");
    const auto start = file.find("======>>>>>> START AGENT Message Class <<<<<<======\n");
    const auto end = file.find("======>>>>>> END AGENT Message Class <<<<<<======\n");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(occurrences(file.substr(start, end - start), "\n"), 51) << "the banner and 50 lines";
    EXPECT_NE(file.find("         BERowCountSoFar : 1\n"), std::string::npos);
    // Masking keeps the length and the kind of character: in Srcpass1, S becomes X, the six small
    // letters become x and the digit becomes N.
    EXPECT_NE(file.find("        SourceDBPassword : XxxxxxxN\n"), std::string::npos);
    EXPECT_NE(file.find("        TargetDBPassword : XxxxxxxN\n"), std::string::npos);
    EXPECT_NE(file.find("          Agent Password : XxxxxxxxxN\n"), std::string::npos);
    // In the connect string just the value behind PWD= is masked, srcpw as five x; DSN and UID
    // stay readable.
    EXPECT_NE(file.find("   SourceDBConnectString : DSN=src;UID=u;PWD=xxxxx\n"), std::string::npos);
    EXPECT_NE(file.find("    SourceDBMSServerName : SourceDBMSServerName\n"), std::string::npos);
    EXPECT_NE(file.find("Kuvel Table List Entries : 1\n"), std::string::npos);
    EXPECT_NE(file.find(" Transformer Create Type : 16\n======>>>>>> END AGENT"), std::string::npos);
    // Searched in the whole file, so a password that slips out on a line not checked above is
    // found too.
    for (const char* secret : {"Srcpass1", "Tgtpass2", "Agentpass3", "srcpw", "tgtpw"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;

    testing::internal::CaptureStdout();
    m.Print("COUT");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("\t        SourceDBPassword : XxxxxxxN\n"), std::string::npos);
    EXPECT_EQ(console.find("Agentpass3"), std::string::npos);
}

class AgentMessageSend : public QueueFixture {};

TEST_F(AgentMessageSend, RepliesTheServerDoesNotWaitForAreNotSent) {
    // A reply goes unsent when its command is 22 or its sub command is 19 or 29. The same numbers
    // in a request, or sub command 5 in a reply, are sent. Leaving a reply unsent counts as
    // success, code 0.
    struct Case {
        int isRequest, command, subCommand;
        bool sent;
    } cases[] = {
        {0, 22, 0, false}, {0, 0, 19, false}, {0, 0, 29, false},
        {1, 22, 19, true}, {0, 0, 5, true},   {1, 0, 29, true},
    };
    for (const Case& c : cases) {
        ZQAgentMessage m;
        m.SetIsRequest(c.isRequest);
        m.SetCommand(c.command);
        m.SetSubCommand(c.subCommand);
        // Both ends refuse: a message that is sent at all fails.
        m.SetDestQueueHost("127.0.0.1");
        // A request goes to the destination and a reply to the origin, so both ports must refuse
        // for either kind to end in 6106.
        m.SetDestQueuePort(refusedPort());
        m.SetOrigInetAddr("127.0.0.1");
        m.SetOriginQueuePort(refusedPort());
        EXPECT_EQ(m.Send().GetCode(), c.sent ? 6106 : 0) << c.isRequest << "/" << c.command << "/" << c.subCommand;
    }
}

TEST_F(AgentMessageSend, ARequestArrivesAndOversizeIsRefusedSilently) {
    ZQAgentMessage m = filledAgentMessage();
    m.SetDestQueueHost("localhost");
    m.SetDestQueuePort(queue_.GetPort());
    ASSERT_EQ(m.Send(), 0);
    ZQAgentMessage got;
    ASSERT_EQ(queue_.Receive(got, kWait), 0);
    // Sending stamps m itself, so the two messages still pack alike.
    EXPECT_EQ(got.Packed(), m.Packed());

    // One 16-bit unit above 4 MiB (4194304). The refusal is reported by the code 9148 alone; at
    // trace level 0 nothing may be printed.
    growTo(m, 4194306);
    setDebugBasert(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m.Send().GetCode(), 9148);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
