// ZQBaseMessage: the base of every warehouse message. It holds the header
// that every message carries (routing, command, carried return code, step,
// statements, sample rows and business-object lists), packs it into the text
// wire format, unpacks it, sends it and prints it. The kinds (ZQAgentMessage,
// ZQKernelMessage, ZQLogMessage, ZQWipMessage) add their own part behind the
// base part.
//
// Packed form (UTF-16 units in host order; the transport frames it and turns
// the units to network order): 10 units of eye catcher ("ZQBase" and blanks),
// 1 unit of character-type code ("U"), the byte size of the whole message as
// "%10u", then the base part's fields (wirefields.h), then the kind's part.
//
// A message object belongs to one thread at a time. The debug dumps to
// "HUBLOGGERC.LOG" (in the current folder) are written when the message's
// DebugFlags is above 2 and this process's runtime trace level is 3 or more:
// a received message cannot make a process write files on its own. Every
// print masks passwords and connect strings, and the transport's traces show
// a packed message only as its masked copy (messagemasking.h).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "RWTValSlist.h"
#include "TimeStamp.h"
#include "ZQBOName.h"
#include "ZQBONode.h"
#include "ZQColAttrData.h"
#include "ZQRC.h"
#include "ZQResultSetData.h"
#include "ZQSTRING.h"
#include "ZQYXNData.h"

class FieldReader;
class FieldSizer;
class FieldWriter;
class ZQSocket;

// The kind of a message, the type field of its header.
enum EMSGTYPE : std::int32_t {
    ZQBaseMsg = 1,
    ZQAgentMsg = 2,
    ZQLogMsg = 3,
    ZQKernelMsg = 4,
    ZQWipMsg = 5,
};

// The character type of a packed message; every message is built and
// packed as UTF-16 (ZQCharUnicode).
enum ECHARTYPE : std::int32_t {
    ZQCharNone = 0,
    ZQCharUnicode = 1,
    ZQCharWide = 2,
    ZQCharAnsi = 3,
};

class ZQBaseMessage {
public:
    // The largest message Send takes on (header, base part and own part);
    // the transport refuses sizes above 4194300 bytes itself.
    static constexpr unsigned long kMaxMessageBytes = 4194304;
    // The byte length of the header: eye catcher, character type, size.
    static constexpr unsigned kHeaderBytes = 42;

    ZQBaseMessage();
    virtual ~ZQBaseMessage() = default;
    ZQBaseMessage(const ZQBaseMessage&) = default;
    ZQBaseMessage& operator=(const ZQBaseMessage&) = default;

    // Back to the initial header: base type, release "8.1.0", request with
    // reply needed, empty texts and lists, zero numbers, TransmitTS now. The
    // carried return code and OrigInetAddr stay.
    void Reset();

    // Prepares a request: character type, message id, origin port,
    // destination host and port, reply flag; IsRequest 1; OriginQueueHost
    // becomes the local host name. Returns the host-name lookup's result.
    ZQRC SetRouting(ECHARTYPE characterType, std::uint32_t messageId, std::uint32_t originPort,
                    const ZQSTRING& destHost, std::uint32_t destPort, int replyNeeded);

    // Sends the message: a request to DestQueueHost:DestQueuePort, a reply
    // (IsRequest 0) to OrigInetAddr:OriginQueuePort. 9148 above
    // kMaxMessageBytes; 9151 when a statement (SQLStmt1, SQLStmt2) is longer
    // than a field holds whole (tokens: the field, its length in units,
    // 99999); 9147 when it cannot be packed (a result set whose rows, or
    // DataRowsReceived, the receiver would refuse: resultSetRowsAllowed);
    // else the transport's result. Other texts over 99999 units are sent
    // cut. The number is not used.
    virtual ZQRC Send(unsigned int unused = UINT_MAX);
    // The dump of the message (see messageprint.h for the destination).
    virtual void Print(const ZQSTRING& destination) const;
    // The one-line summary: at runtime trace level 3 or more, or always when
    // always is not 0.
    virtual void OneLineSendTrace(int always);
    // Bytes of the header and the base part (a kind: of its own part only).
    // The base's version stamps the message for sending: TransmitTS becomes
    // now and, for a request, OrigInetAddr the local address.
    virtual unsigned long CalculateSize();
    // Packs header and base part into buffer, writing declared as the
    // message's size. Returns 0; 1 (nothing written) when the base part does
    // not fit in declared bytes; 9151 (nothing written) when a statement is
    // longer than a field holds (99999 units), as it would arrive cut; 9147
    // (nothing written) for a result set the reader would refuse.
    virtual int PackMessage(unsigned char* buffer, unsigned long declared) const;
    // Packs the kind's own part at part (the byte behind the base part);
    // a base message has none. Returns 0 (the statements are in the base
    // part; Send checks those of every part).
    virtual int PackMessage(unsigned char* part) const;
    // Reads a packed message into this one. The base reads header and base
    // part: 9146 for another character type, 9149 for another release, 9150
    // for a message that ends before its fields do. It reads no byte at or
    // beyond the unpack limit. consumed (may be null) receives the byte
    // position behind the base part.
    virtual ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr);

    // The number of bytes readable at the buffer that the next UnpackMessage
    // is given; the receiving queue sets it to the length of the message.
    void SetUnpackLimit(std::size_t bytes) { unpackLimit = bytes; }

    // The size and the packed form of the whole message as it stands,
    // without the stamps of CalculateSize.
    unsigned long PackedSize() const;
    std::vector<unsigned char> Packed() const;

    // Copies the carried return code into rc; its comment is appended to
    // rc's own. Always returns success.
    ZQRC GetRCFromReply(ZQRC& rc) const;

    // Header fields.
    ZQSTRING GetEyeCatcher() const { return EyeCatcher; }
    ECHARTYPE GetCharacterType() const { return CharacterType; }
    void SetCharacterType(ECHARTYPE type) { CharacterType = type; }
    std::uint32_t GetMessageID() const { return MessageID; }
    void SetMessageID(std::uint32_t id) { MessageID = id; }
    ZQSTRING GetReleaseLevel() const { return ReleaseLevel; }
    EMSGTYPE GetMessageType() const { return static_cast<EMSGTYPE>(MessageType); }
    ZQSTRING GetOriginQueueName() const { return OriginQueueName; }
    void SetOriginQueueName(const ZQSTRING& name) { OriginQueueName = name; }
    ZQSTRING GetOriginQueueHost() const { return OriginQueueHost; }
    void SetOriginQueueHost(const ZQSTRING& host) { OriginQueueHost = host; }
    std::uint32_t GetOriginQueuePort() const { return OriginQueuePort; }
    void SetOriginQueuePort(std::uint32_t port) { OriginQueuePort = port; }
    ZQSTRING GetOrigInetAddr() const { return OrigInetAddr; }
    void SetOrigInetAddr(const ZQSTRING& address) { OrigInetAddr = address; }
    ZQSTRING GetDestQueueName() const { return DestQueueName; }
    void SetDestQueueName(const ZQSTRING& name) { DestQueueName = name; }
    ZQSTRING GetDestQueueHost() const { return DestQueueHost; }
    void SetDestQueueHost(const ZQSTRING& host) { DestQueueHost = host; }
    std::uint32_t GetDestQueuePort() const { return DestQueuePort; }
    void SetDestQueuePort(std::uint32_t port) { DestQueuePort = port; }
    int GetIsRequest() const { return IsRequest; }
    void SetIsRequest(int isRequest) { IsRequest = isRequest; }
    int GetReplyNeeded() const { return ReplyNeeded; }
    void SetReplyNeeded(int replyNeeded) { ReplyNeeded = replyNeeded; }
    int GetCommand() const { return Command; }
    void SetCommand(int command) { Command = command; }
    int GetSubCommand() const { return SubCommand; }
    void SetSubCommand(int subCommand) { SubCommand = subCommand; }
    int GetDebugFlags() const { return DebugFlags; }
    void SetDebugFlags(int flags) { DebugFlags = flags; }
    // TransmitTS in the text form of TimeStamp::toString, and as a stamp.
    ZQSTRING GetTransmitTS() const { return TransmitTS.toString(); }
    const TimeStamp& GetTransmitStamp() const { return TransmitTS; }
    void SetTransmitStamp(const TimeStamp& stamp) { TransmitTS = stamp; }
    int GetFilterFlag() const { return FilterFlag; }
    void SetFilterFlag(int flag) { FilterFlag = flag; }
    ZQSTRING GetBVName() const { return BVName; }
    void SetBVName(const ZQSTRING& name) { BVName = name; }
    std::uint32_t GetBENumber() const { return BENumber; }
    void SetBENumber(std::uint32_t edition) { BENumber = edition; }
    ZQSTRING GetSQLStmt1() const { return SQLStmt1; }
    void SetSQLStmt1(const ZQSTRING& statement) { SQLStmt1 = statement; }
    ZQSTRING GetSQLStmt2() const { return SQLStmt2; }
    void SetSQLStmt2(const ZQSTRING& statement) { SQLStmt2 = statement; }
    // Whether SQLStmt2 holds passwords in clear, so that every dump and
    // trace masks it whole: the apply program's password file, which an
    // agent message of the run-subscription command carries there.
    bool carriesSecretStatement2() const;
    int GetDataRowsRequested() const { return DataRowsRequested; }
    void SetDataRowsRequested(int rows) { DataRowsRequested = rows; }
    // Also the number of rows of ResultSet that a receiver reads.
    int GetDataRowsReceived() const { return DataRowsReceived; }
    void SetDataRowsReceived(int rows) { DataRowsReceived = rows; }
    int GetCommitFlag() const { return CommitFlag; }
    void SetCommitFlag(int flag) { CommitFlag = flag; }
    // The return code the message carries (a reply's result).
    const ZQRC& GetRC() const { return RC; }
    void SetRC(const ZQRC& rc) { RC = rc; }

    // The lists; the message owns their elements.
    RWTValSlist<ZQColAttrData>& GetColAttrList() { return ColAttrList; }
    const RWTValSlist<ZQColAttrData>& GetColAttrList() const { return ColAttrList; }
    RWTValSlist<ZQResultSetData>& GetResultSet() { return ResultSet; }
    const RWTValSlist<ZQResultSetData>& GetResultSet() const { return ResultSet; }
    RWTValSlist<ZQBOName>& GetBONameList() { return BONameList; }
    const RWTValSlist<ZQBOName>& GetBONameList() const { return BONameList; }
    RWTValSlist<ZQBONode>& GetBONodeList() { return BONodeList; }
    const RWTValSlist<ZQBONode>& GetBONodeList() const { return BONodeList; }
    RWTValSlist<ZQYXNData>& GetYXNDataList() { return YXNDataList; }
    const RWTValSlist<ZQYXNData>& GetYXNDataList() const { return YXNDataList; }

protected:
    // How a kind sends itself (the send sequence the four kinds share).
    struct KindSend {
        const char* className;    // "ZQKernelMessage"
        const char* partName;     // "kernel": step traces and the size label
        const char* dumpHeader;   // appended to the dump file before the send dump
        bool reportOversize;      // write the over-size report to standard output
        bool traceSteps;          // trace sizes and buffer addresses at level 4
        bool fallbackFile;        // print an undelivered message to the log folder
        // True when the message is not to be sent at all (success).
        bool (*notSent)(const ZQBaseMessage&);
    };
    // Measures the base part and the own part (CalculateSize), packs both
    // (PackMessage, both forms) into the transport's buffer and sends.
    ZQRC SendKind(const KindSend& kind);

    // Stores up to 10 units padded with blanks; 0 (unchanged) for more.
    int SetEyeCatcher(const ZQSTRING& text);
    // The one-unit code of a character type: "U", "A" or a blank.
    static ZQSTRING GetCharacterTypeCode(ECHARTYPE type);
    // Sets the type and its eye catcher.
    void SetMessageType(EMSGTYPE type);

    // Whether a dump is written: the message asks (DebugFlags above 2) and
    // the process's runtime trace level allows it (3 or more).
    bool DumpWanted() const;
    // When DumpWanted: appends the line to the dump file, then the print.
    void Dump(std::string_view line) const;

    // The kind's own fields in wire order, walked by each visitor
    // (messagefields.h); a base message has none.
    virtual void PartFields(FieldSizer&) const {}
    virtual void PartFields(FieldWriter&) const {}
    virtual void PartFields(FieldReader&) {}
    // The bytes of the kind's own part, without trace.
    unsigned long PartSize() const;
    // Unpacks the base part, then the kind's own part behind it; a part
    // that ends early fails with 9150 naming the part.
    ZQRC UnpackKind(unsigned char* buffer, const char* method, const char* part);

    ZQRC RC;
    ZQSTRING EyeCatcher;
    ECHARTYPE CharacterType = ZQCharUnicode;
    std::uint32_t MessageID = 0;
    ZQSTRING ReleaseLevel;
    std::int32_t MessageType = ZQBaseMsg;
    ZQSTRING OriginQueueName;
    ZQSTRING OriginQueueHost;
    std::uint32_t OriginQueuePort = 0;
    ZQSTRING OrigInetAddr;
    ZQSTRING DestQueueName;
    ZQSTRING DestQueueHost;
    std::uint32_t DestQueuePort = 0;
    std::int32_t IsRequest = 1;
    std::int32_t ReplyNeeded = 1;
    std::int32_t Command = 0;
    std::int32_t SubCommand = 0;
    std::int32_t DebugFlags = 0;
    TimeStamp TransmitTS;
    std::int32_t FilterFlag = 0;
    ZQSTRING BVName;
    std::uint32_t BENumber = 0;
    ZQSTRING SQLStmt1;
    ZQSTRING SQLStmt2;  // may hold a connect string or a password file: printed masked
    std::int32_t DataRowsRequested = 0;
    std::int32_t DataRowsReceived = 0;
    RWTValSlist<ZQColAttrData> ColAttrList;
    RWTValSlist<ZQResultSetData> ResultSet;
    std::int32_t CommitFlag = 0;
    RWTValSlist<ZQBOName> BONameList;
    RWTValSlist<ZQBONode> BONodeList;
    RWTValSlist<ZQYXNData> YXNDataList;
    std::size_t unpackLimit = std::numeric_limits<std::size_t>::max();

private:
    // Reads a packed message of any kind to find and mask its secrets.
    friend std::optional<std::vector<unsigned char>> maskedMessage(const unsigned char*, std::size_t);

    // Base-part fields behind the message type, in wire order.
    template <class Self, class Visitor>
    static void fields(Self& m, Visitor& v);
    // Reads the header and the base part (UnpackMessage without trace and
    // dump). A masking read also masks the secrets in buffer
    // (FieldReader::masking) and writes no trace line at all.
    ZQRC readBase(unsigned char* buffer, bool masking, unsigned long* consumed);
    FieldSizer baseSizer() const;
    unsigned long baseSize() const;
    // 9151 for the first statement field (base part or own part) longer than
    // a field holds, with the method name; success when every one fits.
    ZQRC refuseCutStatement(const char* method) const;
    ZQRC deliver(ZQSocket& socket);
    ZQRC sendFailure(int code, const char* method, std::string_view detail) const;
    unsigned unpackBytes() const;
    ZQRC truncated(const char* method, const char* part) const;
};
