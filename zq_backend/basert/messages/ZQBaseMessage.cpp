// ZQBaseMessage: construction, measuring, packing and unpacking.
#include "ZQBaseMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ZQSocket.h"
#include "commandcodes.h"
#include "failure.h"
#include "messagefields.h"
#include "messageprint.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

constexpr std::size_t kEyeCatcherUnits = 10;
constexpr std::size_t kSizeUnits = 10;
const char16_t kRelease[] = u"8.1.0";

// Reads count units from a byte position (which may be odd), never at or
// beyond the limit; false when they do not all lie before it.
bool readUnits(const unsigned char* buffer, std::size_t limit, unsigned& position, std::size_t count,
               std::u16string& out) {
    if (position > limit || count > (limit - position) / 2) return false;
    out.resize(count);
    std::memcpy(out.data(), buffer + position, count * 2);
    position += static_cast<unsigned>(count * 2);
    return true;
}

void writeUnits(unsigned char* buffer, unsigned position, std::u16string_view units) {
    std::memcpy(buffer + position, units.data(), units.size() * 2);
}

// The eye catcher of a message kind, padded with blanks to 10 units; 10
// blanks for an unknown kind.
ZQSTRING eyeCatcherOf(std::int32_t type) {
    static const char* const names[] = {"ZQBase", "ZQAgent", "ZQLog", "ZQKernel", "ZQWip"};
    std::u16string text = type >= ZQBaseMsg && type <= ZQWipMsg ? ZQSTRING(names[type - 1]) : ZQSTRING();
    text.resize(kEyeCatcherUnits, u' ');
    return text;
}

// The first byte offset below 20 where an eye catcher starts: every one
// begins "ZQ", so the low bytes of its first two units are 'Z' and 'Q'.
// 0 when there is none.
std::size_t findEyeCatcher(const unsigned char* buffer, std::size_t limit, bool traced) {
    for (std::size_t i = 0; i < 20 && i + 2 < limit; ++i)
        if (buffer[i] == 'Z' && buffer[i + 2] == 'Q') {
            if (traced) basertDetail(3, "\tEye catcher found at byte", static_cast<long>(i));
            return i;
        }
    if (traced && getDebugBasert() > 3)
        traceDetail(kBasertTsSpaced, " Bad message received, could not find eyecatcher in the first "
                                     "20 bytes of the message buffer...");
    return 0;
}

}  // namespace

template <class Self, class Visitor>
void ZQBaseMessage::fields(Self& m, Visitor& v) {
    v.text(m.OriginQueueName);
    v.text(m.OriginQueueHost);
    v.number(m.OriginQueuePort);
    v.text(m.DestQueueName);
    v.text(m.DestQueueHost);
    v.number(m.DestQueuePort);
    v.number(m.IsRequest);
    v.number(m.ReplyNeeded);
    v.number(m.Command);
    v.number(m.SubCommand);
    v.number(m.DebugFlags);
    v.stamp(m.TransmitTS);
    v.text(m.BVName);
    v.number(m.BENumber);
    v.rc(m.RC);
    v.text(m.OrigInetAddr);
    v.number(m.FilterFlag);
    v.statement(m.SQLStmt1, "SQLStmt1");
    // The field is read after the kind and the sub command it depends on.
    if (m.carriesSecretStatement2())
        v.secretStatement(m.SQLStmt2, "SQLStmt2");
    else
        v.statement(m.SQLStmt2, "SQLStmt2");
    v.number(m.DataRowsRequested);
    v.number(m.DataRowsReceived);
    v.list(m.ColAttrList);
    // Not a list: its rows are as many as DataRowsReceived, read just before.
    v.resultSet(m.ResultSet, m.DataRowsReceived);
    v.number(m.CommitFlag);
    v.list(m.BONameList);
    v.list(m.BONodeList);
    v.list(m.YXNDataList);
}

bool ZQBaseMessage::carriesSecretStatement2() const {
    return MessageType == ZQAgentMsg && SubCommand == AGENT_RUN_JR_SUBSCRIPTION;
}

ZQBaseMessage::ZQBaseMessage() {
    RC.Reset();
    Reset();
}

void ZQBaseMessage::Reset() {
    SetMessageType(ZQBaseMsg);
    CharacterType = ZQCharUnicode;
    MessageID = 0;
    ReleaseLevel = kRelease;
    OriginQueueName.clear();
    OriginQueueHost.clear();
    OriginQueuePort = 0;
    DestQueueName.clear();
    DestQueueHost.clear();
    DestQueuePort = 0;
    IsRequest = 1;
    ReplyNeeded = 1;
    Command = 0;
    SubCommand = 0;
    DebugFlags = 0;
    TransmitTS.timeStamp();
    FilterFlag = 0;
    BVName.clear();
    BENumber = 0;
    SQLStmt1.clear();
    SQLStmt2.clear();
    DataRowsRequested = 0;
    DataRowsReceived = 0;
    ColAttrList.clear();
    ResultSet.clear();
    CommitFlag = 0;
    BONameList.clear();
    BONodeList.clear();
    YXNDataList.clear();
}

ZQRC ZQBaseMessage::SetRouting(ECHARTYPE characterType, std::uint32_t messageId, std::uint32_t originPort,
                               const ZQSTRING& destHost, std::uint32_t destPort, int replyNeeded) {
    CharacterType = characterType;
    MessageID = messageId;
    OriginQueuePort = originPort;
    DestQueueHost = destHost;
    DestQueuePort = destPort;
    ReplyNeeded = replyNeeded;
    IsRequest = 1;
    ZQSocket socket;
    ZQSTRING host;
    const ZQRC rc = socket.GetHostName(host);
    if (rc == 0) OriginQueueHost = host;
    return rc;
}

int ZQBaseMessage::SetEyeCatcher(const ZQSTRING& text) {
    if (text.size() > kEyeCatcherUnits) return 0;
    std::u16string padded = text;
    padded.resize(kEyeCatcherUnits, u' ');
    EyeCatcher = padded;
    return 1;
}

ZQSTRING ZQBaseMessage::GetCharacterTypeCode(ECHARTYPE type) {
    switch (type) {
        case ZQCharUnicode:
        case ZQCharWide:
            return "U";
        case ZQCharAnsi:
            return "A";
        default:
            return " ";
    }
}

void ZQBaseMessage::SetMessageType(EMSGTYPE type) {
    MessageType = type;
    EyeCatcher = eyeCatcherOf(type);
}

unsigned long ZQBaseMessage::CalculateSize() {
    // A reply keeps the address its request came from; a request names
    // this host, to which the reply will come.
    if (IsRequest == 1) {
        ZQSocket socket;
        ZQSTRING address;
        (void)socket.GetInetAddr(address);  // an address that cannot be found is sent empty
        OrigInetAddr = address;
    }
    TransmitTS.timeStamp();
    return baseSize();
}

FieldSizer ZQBaseMessage::baseSizer() const {
    FieldSizer sizer;
    sizer.bytes = kHeaderBytes;
    sizer.number(MessageID);
    sizer.text(ReleaseLevel);
    sizer.number(MessageType);
    fields(*this, sizer);
    return sizer;
}

unsigned long ZQBaseMessage::baseSize() const { return baseSizer().bytes; }

ZQRC ZQBaseMessage::refuseCutStatement(const char* method) const {
    FieldSizer sizer = baseSizer();
    PartFields(sizer);
    if (!sizer.overlongStatement) return ZQRC();
    return makeFailure({.code = zqcode::kStatementTooLong,
                        .method = method,
                        .tokens = {sizer.overlongStatement,
                                   ZQSTRING::number(static_cast<long>(sizer.overlongUnits)),
                                   ZQSTRING::number(static_cast<long>(kMaxFieldUnits))}});
}

unsigned long ZQBaseMessage::PackedSize() const { return baseSize() + PartSize(); }

std::vector<unsigned char> ZQBaseMessage::Packed() const {
    const unsigned long base = baseSize();
    std::vector<unsigned char> bytes(base + PartSize());
    PackMessage(bytes.data(), bytes.size());
    PackMessage(bytes.data() + base);
    return bytes;
}

int ZQBaseMessage::PackMessage(unsigned char* buffer, unsigned long declared) const {
    const FieldSizer sizer = baseSizer();
    // A statement cut to what its field holds would run as another statement.
    if (sizer.overlongStatement) return zqcode::kStatementTooLong;
    // Rows the receiver would refuse are not sent at all.
    if (sizer.refusedResultSet) return zqcode::kMessageNotPacked;
    // Nothing is written past the declared size: a caller that declares too
    // little gets the warning and a failure instead of an overrun buffer.
    const unsigned long size = sizer.bytes;
    if (size > declared) {
        std::printf("WARNING: mismatched message size information: declared end %p, actual end %p\n",
                    static_cast<void*>(buffer + declared), static_cast<void*>(buffer + size));
        std::fflush(stdout);
        return 1;
    }
    writeUnits(buffer, 0, std::u16string_view(EyeCatcher).substr(0, kEyeCatcherUnits));
    writeUnits(buffer, kEyeCatcherUnits * 2, GetCharacterTypeCode(CharacterType));
    char sizeText[kSizeUnits + 12];
    std::snprintf(sizeText, sizeof sizeText, "%10lu", declared);
    writeUnits(buffer, (kEyeCatcherUnits + 1) * 2, ZQSTRING(sizeText));

    FieldWriter writer(buffer, kHeaderBytes);
    writer.number(MessageID);
    writer.text(ReleaseLevel);
    writer.number(MessageType);
    basertDetail(3, "\tDestQueueName", DestQueueName.toAscii());
    basertDetail(3, "\tDestQueueHost", DestQueueHost.toAscii());
    basertDetail(3, "\tCommand", static_cast<long>(Command));
    basertDetail(3, "\tSubCommand", static_cast<long>(SubCommand));
    fields(*this, writer);
    Dump(">>>>>> Dumping base message after pack:\n");
    return 0;
}

unsigned long ZQBaseMessage::PartSize() const {
    FieldSizer sizer;
    PartFields(sizer);
    return sizer.bytes;
}

int ZQBaseMessage::PackMessage(unsigned char* part) const {
    FieldWriter writer(part, 0);
    PartFields(writer);
    return 0;
}

ZQRC ZQBaseMessage::UnpackMessage(unsigned char* buffer, unsigned long* consumed) {
    BasertTrace trace("ZQBaseMessage::UnpackMessage");
    const ZQRC rc = readBase(buffer, false, consumed);
    if (rc == 0) Dump(">>>> Dumping base message from unpack:\n");
    return rc;
}

ZQRC ZQBaseMessage::readBase(unsigned char* buffer, bool masking, unsigned long* consumed) {
    const unsigned limit = unpackBytes();
    unsigned position = static_cast<unsigned>(findEyeCatcher(buffer, limit, !masking));

    // A header that ends before the character type fails as a foreign
    // character type would, one that ends later as a foreign release would.
    std::u16string eyeCatcher;
    std::u16string code;
    if (!readUnits(buffer, limit, position, kEyeCatcherUnits, eyeCatcher) ||
        !readUnits(buffer, limit, position, 1, code))
        return makeFailure({.code = zqcode::kMessageCharacterType});
    eyeCatcher.resize(std::min(eyeCatcher.find(u'\0'), eyeCatcher.size()));
    SetEyeCatcher(eyeCatcher);
    // A message reset for receiving has the UTF-16 type and takes any code.
    if (code[0] == u'U') CharacterType = ZQCharUnicode;
    if (CharacterType != ZQCharUnicode) {
        if (consumed) *consumed = position;
        return makeFailure({.code = zqcode::kMessageCharacterType});
    }

    std::u16string size;  // the declared size is not used
    ZQSTRING release;
    if (!readUnits(buffer, limit, position, kSizeUnits, size))
        return makeFailure({.code = zqcode::kMessageRelease});
    FieldReader reader = masking ? FieldReader::masking(buffer, limit, position) : FieldReader(buffer, limit, position);
    reader.number(MessageID);
    reader.text(release);
    if (!reader.ok() || release != kRelease) return makeFailure({.code = zqcode::kMessageRelease});
    ReleaseLevel = release;
    std::int32_t type = 0;
    reader.number(type);
    if (!reader.ok()) return makeFailure({.code = zqcode::kMessageRelease});
    MessageType = type;
    EyeCatcher = eyeCatcherOf(type);

    fields(*this, reader);
    if (!reader.ok()) return truncated("ZQBaseMessage::UnpackMessage", "base");
    if (consumed) *consumed = reader.position();
    return ZQRC();
}

ZQRC ZQBaseMessage::UnpackKind(unsigned char* buffer, const char* method, const char* part) {
    unsigned long offset = 0;
    if (ZQRC rc = ZQBaseMessage::UnpackMessage(buffer, &offset); rc != 0) return rc;
    FieldReader reader(buffer, unpackBytes(), static_cast<unsigned>(offset));
    PartFields(reader);
    return reader.ok() ? ZQRC() : truncated(method, part);
}

unsigned ZQBaseMessage::unpackBytes() const {
    return static_cast<unsigned>(std::min<std::size_t>(unpackLimit, UINT_MAX));
}

ZQRC ZQBaseMessage::truncated(const char* method, const char* part) const {
    return makeFailure({.code = zqcode::kMessageTruncated,
                        .method = method,
                        .tokens = {part, ZQSTRING::number(static_cast<long>(unpackBytes()))}});
}

bool ZQBaseMessage::DumpWanted() const { return DebugFlags > 2 && getDebugBasert() >= 3; }

void ZQBaseMessage::Dump(std::string_view line) const {
    if (!DumpWanted()) return;
    appendLine(kDumpFileName, line);
    Print(kDumpFileName);
}
