/*
 * Gives the agent message its own part behind the base part: one field list drives measuring,
 * packing, unpacking and resetting, so these cannot disagree about the order. The base class
 * reaches that list through the PartFields overloads, while Send and UnpackMessage hand the common
 * work to SendKind and UnpackKind. The paired setters and getters do not touch the wire; they
 * store a statement and its columns in members that packing later reads. Print keeps a separate,
 * hand-written list, so a new field has to be added there too.
 */
#include "ZQAgentMessage.h"

#include <string>
#include <utility>

#include "commandcodes.h"
#include "masking.h"
#include "messagefields.h"
#include "messageprint.h"
#include "trace.h"

namespace {

// Agent commands whose replies the server does not wait for.
constexpr int kUnansweredSubCommands[] = {AGENT_DAEMON_TERMINATE, AGENT_DAEMON_SHUTDOWN};

// Only replies can be held back. A reply with SubCommand 29 gives true, while the request with the
// same 29 gives false and goes out, since the daemon has to receive it.
bool unanswered(const ZQBaseMessage& m) {
    if (m.GetIsRequest() != 0) return false;
    // The server's shutdown of an agent is told by Command, not SubCommand, so it needs a test of
    // its own beside the table.
    if (m.GetCommand() == SHUTDOWN_AGENT) return true;
    for (int sub : kUnansweredSubCommands)
        if (m.GetSubCommand() == sub) return true;
    return false;
}

// Adds behind what the target already holds; callers that want a replacement clear the target
// first.
void appendAll(RWTValSlist<ZQAttributeData>& to, const RWTValSlist<ZQAttributeData>& from) {
    for (const ZQAttributeData& column : from) to.append(column);
}

}  // namespace

// The order of the calls is the wire format: nothing here writes a field's name or position, so a
// moved, added or dropped line makes this side misread a peer that keeps the old order. Self is
// deduced as const for measuring and writing and as non-const for reading and resetting, which
// lets one list serve them all.
template <class Self, class Visitor>
void ZQAgentMessage::fields(Self& m, Visitor& v) {
    v.number(m.BERowCountSoFar);
    v.number(m.BEByteCountSoFar);
    v.number(m.BEInsertDone);
    v.text(m.StatusMsg);
    v.text(m.SourceFileName);
    v.number(m.SourceBinaryFlag);
    v.text(m.SourceFTPServer);
    v.text(m.SourceMountString);
    v.text(m.SourceMountPoint);
    v.text(m.SourceDBConnectString);
    v.text(m.SourceDBName);
    v.number(m.SourceDBType);
    v.text(m.SourceDBVersion);
    v.text(m.SourceDBUserid);
    v.secret(m.SourceDBPassword);
    v.number(m.SourceDBCodePage);
    v.text(m.TargetDBConnectString);
    v.text(m.TargetDBName);
    v.number(m.TargetDBType);
    v.text(m.TargetDBVersion);
    v.text(m.TargetDBUserid);
    v.secret(m.TargetDBPassword);
    v.number(m.TargetDBCodePage);
    v.text(m.ControlDBQualifier);
    v.number(m.DataRequiredFlag);
    v.number(m.SourceFetchCount);
    v.text(m.UDPName);
    v.text(m.UDPFunction);
    v.number(m.UDPType);
    // The argument string carries the values of password parameters in
    // clear; a cut one would hand the program other arguments.
    v.secretStatement(m.UDPArgs, "UDPArgs");
    v.text(m.SystemCommand);
    v.number(m.EditionToDelete);
    v.number(m.ProcessId);
    v.text(m.AgentModuleName);
    v.text(m.AgentPath);
    v.text(m.AgentArguments);
    v.text(m.AgentUserid);
    v.secret(m.AgentPassword);
    v.list(m.InputDataList);
    v.list(m.OutputDataList);
    v.list(m.TableList);
    v.list(m.JRTableList);
    v.list(m.PrimaryKeyList);
    v.list(m.ForeignKeyList);
    // The flat-file fields were added to the wire behind the lists.
    v.number(m.FlatFileType);
    v.number(m.FlatFileFlag);
    v.text(m.SourceDBMSServerName);
    v.text(m.TargetDBMSServerName);
    v.text(m.DefaultDelimiter);
    v.number(m.TransformerCreateType);
    v.list(m.CaptureSchemaList);
}

// A virtual function cannot be a template, so each visitor the base class uses needs its own
// overload. The sizer and the writer must walk the same list, because Packed allocates exactly the
// bytes the sizer counted.
void ZQAgentMessage::PartFields(FieldSizer& v) const { fields(*this, v); }
void ZQAgentMessage::PartFields(FieldWriter& v) const { fields(*this, v); }
void ZQAgentMessage::PartFields(FieldReader& v) { fields(*this, v); }

// The base constructor has already run its own Reset and left the message as a base message; this
// Reset turns it into an agent message.
ZQAgentMessage::ZQAgentMessage() { Reset(); }

// Only the agent part and the message kind are renewed. Command, SubCommand, SQLStmt1 and the
// routing keep their values, so a reused message still carries its previous command until a setter
// replaces it.
void ZQAgentMessage::Reset() {
    FieldResetter resetter;
    fields(*this, resetter);
    // Has to follow the resetter, which has just walked over this field with the others.
    UDPType = 3;
    // Sets the eye catcher along with the type: the 7 characters of "ZQAgent" and 3 blanks fill
    // its 10 units.
    SetMessageType(ZQAgentMsg);
}

int ZQAgentMessage::SetAgentModuleName(ZQSTRING text) {
    AgentModuleName = std::move(text);
    return 1;
}
int ZQAgentMessage::SetAgentPath(ZQSTRING text) {
    AgentPath = std::move(text);
    return 1;
}
int ZQAgentMessage::SetAgentArguments(ZQSTRING text) {
    AgentArguments = std::move(text);
    return 1;
}
int ZQAgentMessage::SetAgentUserid(ZQSTRING text) {
    AgentUserid = std::move(text);
    return 1;
}
int ZQAgentMessage::SetAgentPassword(ZQSTRING text) {
    AgentPassword = std::move(text);
    return 1;
}

// The list is cleared before the columns are copied, so the argument must not be this message's
// own InputDataList. Command and IsRequest are left to the caller.
ZQRC ZQAgentMessage::SetSelectEditionData(const ZQSTRING& statement, const RWTValSlist<ZQAttributeData>& columns) {
    BasertTrace trace("ZQAgentMessage::SetSelectEditionData()");
    InputDataList.clear();
    appendAll(InputDataList, columns);
    SQLStmt1 = statement;
    SubCommand = AGENT_SELECT_EDITION;
    return ZQRC();
}

// Reads the members without looking at SubCommand; the caller has to know that the message is a
// select edition.
ZQRC ZQAgentMessage::GetSelectEditionData(ZQSTRING& statement, RWTValSlist<ZQAttributeData>& columns) const {
    BasertTrace trace("ZQAgentMessage::GetSelectEditionData()");
    statement = SQLStmt1;
    columns.clear();
    appendAll(columns, InputDataList);
    return ZQRC();
}

// Shares SQLStmt1 and OutputDataList with the fetch and insert command, so one message holds the
// data of one of the two at a time, and the later setter wins.
ZQRC ZQAgentMessage::SetPrepareInsertStatementData(const ZQSTRING& statement,
                                                   const RWTValSlist<ZQAttributeData>& columns) {
    BasertTrace trace("ZQAgentMessage::SetPrepareInsertStatementData()");
    OutputDataList.clear();
    SQLStmt1 = statement;
    appendAll(OutputDataList, columns);
    SubCommand = AGENT_PREPARE_INSERT_STATEMENT;
    return ZQRC();
}

// The caller's list is not cleared: with 2 columns in it and 3 in the message it ends with 5. Pass
// an empty list to get the message's columns alone.
ZQRC ZQAgentMessage::GetPrepareInsertStatementData(ZQSTRING& statement,
                                                   RWTValSlist<ZQAttributeData>& columns) const {
    BasertTrace trace("ZQAgentMessage::GetPrepareInsertStatementData()");
    statement = SQLStmt1;
    appendAll(columns, OutputDataList);
    return ZQRC();
}

// The flag and the count travel in fields of their own, which the prepare insert setter leaves as
// they were.
ZQRC ZQAgentMessage::SetFetchAndInsertXData(const ZQSTRING& statement, const RWTValSlist<ZQAttributeData>& columns,
                                            int dataRequired, unsigned int fetchCount) {
    BasertTrace trace("ZQAgentMessage::SetFetchAndInsertXData()");
    OutputDataList.clear();
    SQLStmt1 = statement;
    DataRequiredFlag = dataRequired;
    SourceFetchCount = fetchCount;
    appendAll(OutputDataList, columns);
    SubCommand = AGENT_FETCH_AND_INSERT;
    return ZQRC();
}

// Statement, flag and count are overwritten, but the columns are added behind those the caller
// already has.
ZQRC ZQAgentMessage::GetFetchAndInsertXData(ZQSTRING& statement, RWTValSlist<ZQAttributeData>& columns,
                                            int& dataRequired, unsigned int& fetchCount) const {
    BasertTrace trace("ZQAgentMessage::GetFetchAndInsertXData()");
    statement = SQLStmt1;
    dataRequired = DataRequiredFlag;
    fetchCount = SourceFetchCount;
    appendAll(columns, OutputDataList);
    return ZQRC();
}

// Unlike the base version, this neither stamps the transmit time nor fills in the sender's
// address. A buffer for the whole message needs the base size as well, which PackedSize adds.
unsigned long ZQAgentMessage::CalculateSize() {
    BasertTrace trace("ZQAgentMessage::CalculateSize()");
    return PartSize();
}

// The pointer is where the agent part begins, not the start of the message: with a base part of
// 300 bytes, Packed passes its buffer plus 300. No length is checked here, so at least
// CalculateSize bytes must be available from there.
int ZQAgentMessage::PackMessage(unsigned char* part) const {
    BasertTrace trace("ZQAgentMessage::PackMessage()");
    // The qualified name keeps the call from coming back to this override; the base version writes
    // through the virtual PartFields and so packs the agent fields.
    ZQBaseMessage::PackMessage(part);
    Dump(">>>> Dumping agent message after pack: \n");
    return 0;
}

// UnpackKind reads the base part first and starts the agent part at the offset where that ended.
// If the agent part is cut short, the call fails although the base fields already hold the
// received values.
ZQRC ZQAgentMessage::UnpackMessage(unsigned char* buffer, unsigned long*) {
    BasertTrace trace("ZQAgentMessage::UnpackMessage()");
    const ZQRC rc = UnpackKind(buffer, "ZQAgentMessage::UnpackMessage", "agent");
    // Dump prints through the virtual Print, so both parts appear, but only with DebugFlags above
    // 2 and a trace level of at least 3.
    if (rc == 0) Dump(">>>> Dumping agent message after unpack: \n");
    return rc;
}

// The table describes this kind to SendKind; the rule for replies that are not sent goes along as
// a function, because it depends on the message at hand.
ZQRC ZQAgentMessage::Send(unsigned int) {
    BasertTrace trace("ZQAgentMessage::Send()");
    static constexpr KindSend kAgent{
        .className = "ZQAgentMessage",
        .partName = "agent",
        .dumpHeader = ">>>> Dumping agent message before send: \n",
        .reportOversize = false,
        .traceSteps = false,
        .fallbackFile = false,
        .notSent = unanswered};
    return SendKind(kAgent);
}

void ZQAgentMessage::Print(const ZQSTRING& destination) const {
    BasertTrace trace("ZQAgentMessage::Print()");
    // The base part is printed before this method opens the destination for its own block, which
    // keeps the output in wire order.
    ZQBaseMessage::Print(destination);
    MessagePrint out(destination);
    if (!out.usable()) return;
    const auto n = [](long value) { return printed(value); };
    const auto t = [](const ZQSTRING& text) { return printed(text); };
    // Masks the whole text but keeps its length and character classes: "Ab1!" prints as "XxN-".
    const auto secret = [](const ZQSTRING& text) { return printed(maskText(text)); };
    // Masks just the password values and leaves the rest readable: "UID=me;PWD=Ab1;" prints as
    // "UID=me;PWD=XxN;".
    const auto connect = [](const ZQSTRING& text) { return std::string(printConnectStr(text)); };
    // Lists are shown by their number of entries, not their contents.
    const auto count = [](const auto& list) { return printed(static_cast<long>(list.entries())); };
    printBlock(out, "AGENT",
               {
                   {"BERowCountSoFar", n(BERowCountSoFar)},
                   {"BEByteCountSoFar", n(BEByteCountSoFar)},
                   {"BEInsertDone", n(BEInsertDone)},
                   {"StatusMsg", t(StatusMsg)},
                   {"SourceFileName", t(SourceFileName)},
                   {"SourceBinaryFlag", n(SourceBinaryFlag)},
                   {"SourceFTPServer", t(SourceFTPServer)},
                   {"SourceMountString", t(SourceMountString)},
                   {"SourceMountPoint", t(SourceMountPoint)},
                   {"SourceDBName", t(SourceDBName)},
                   {"SourceDBConnectString", connect(SourceDBConnectString)},
                   {"SourceDBType", n(SourceDBType)},
                   {"SourceDBVersion", t(SourceDBVersion)},
                   {"SourceDBUserid", t(SourceDBUserid)},
                   {"SourceDBPassword", secret(SourceDBPassword)},
                   {"SourceDBCodePage", n(SourceDBCodePage)},
                   {"SourceDBMSServerName", t(SourceDBMSServerName)},
                   {"TargetDBConnectString", connect(TargetDBConnectString)},
                   {"TargetDBName", t(TargetDBName)},
                   {"TargetDBType", n(TargetDBType)},
                   {"TargetDBVersion", t(TargetDBVersion)},
                   {"TargetDBUserid", t(TargetDBUserid)},
                   {"TargetDBPassword", secret(TargetDBPassword)},
                   {"TargetDBCodePage", n(TargetDBCodePage)},
                   {"TargetDBMSServerName", t(TargetDBMSServerName)},
                   {"ControlDBQualifier", t(ControlDBQualifier)},
                   {"Data Required Flag", n(DataRequiredFlag)},
                   {"SourceFetchCount", printedUnsigned(SourceFetchCount)},
                   {"UDPName", t(UDPName)},
                   {"UDPFunction", t(UDPFunction)},
                   {"UDPType", n(UDPType)},
                   {"UDPArgs", secret(UDPArgs)},
                   {"System Command", t(SystemCommand)},
                   {"EditionToDelete", n(EditionToDelete)},
                   {"Process Id", n(ProcessId)},
                   {"Agent Module Name", t(AgentModuleName)},
                   {"Agent Path", t(AgentPath)},
                   {"Agent Arguments", t(AgentArguments)},
                   {"Agent Userid", t(AgentUserid)},
                   {"Agent Password", secret(AgentPassword)},
                   {"Input Data List Entries", count(InputDataList)},
                   {"Output Data List Entries", count(OutputDataList)},
                   {"Table List Entries", count(TableList)},
                   {"Kuvel Table List Entries", count(JRTableList)},
                   {"Primary Key List Entries", count(PrimaryKeyList)},
                   {"Foreign Key List Entries", count(ForeignKeyList)},
                   {"Flat File Type", n(FlatFileType)},
                   {"Flat File Flag", n(FlatFileFlag)},
                   {"Default Delimiter", t(DefaultDelimiter)},
                   {"Transformer Create Type", n(TransformerCreateType)},
               });
}
