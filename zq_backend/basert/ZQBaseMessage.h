// ZQBaseMessage: the base of every warehouse message, as far as the message
// transport needs it: the header fields that a queue's readers look at and
// the unpacking of a received text. The message classes add their fields,
// packing and sending, and override UnpackMessage to read their own part
// after the base part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "ZQRC.h"
#include "ZQSTRING.h"

// The kind of a message, the type field of its header.
enum EMSGTYPE : std::int32_t {
    ZQBaseMsg = 1,
    ZQAgentMsg = 2,
    ZQLogMsg = 3,
    ZQKernelMsg = 4,
    ZQWipMsg = 5,
};

class ZQBaseMessage {
public:
    ZQBaseMessage() { Reset(); }
    virtual ~ZQBaseMessage() = default;

    // Back to the initial header: base type, release "8.1.0", empty names,
    // zero numbers. The carried return code stays.
    void Reset();

    // Reads a packed message text (UTF-16 units in host order) into this
    // message. The base reads the header: the eye catcher (found within the
    // first 20 bytes), the character type (9146 when not the UTF-16 one),
    // the size, the message id, the release level (9149 when not "8.1.0")
    // and the message type. It reads no byte at or beyond the unpack limit:
    // a text that ends inside the header fails with 9146 before the
    // character type and with 9149 after it. consumed (may be null) receives
    // the number of bytes read.
    virtual ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr);

    // The number of bytes readable at the buffer that the next UnpackMessage
    // is given; the receiving queue sets it to the length of the message.
    void SetUnpackLimit(std::size_t bytes) { unpackLimit = bytes; }

    ZQSTRING GetEyeCatcher() const { return EyeCatcher; }
    ZQSTRING GetReleaseLevel() const { return ReleaseLevel; }
    ZQSTRING GetBVName() const { return BVName; }
    EMSGTYPE GetMessageType() const { return static_cast<EMSGTYPE>(MessageType); }
    int GetCommand() const { return Command; }
    int GetSubCommand() const { return SubCommand; }
    std::uint32_t GetOriginQueuePort() const { return OriginQueuePort; }
    std::uint32_t GetDestQueuePort() const { return DestQueuePort; }
    // The return code the message carries (a reply's result).
    const ZQRC& GetRC() const { return RC; }

protected:
    ZQRC RC;
    ZQSTRING EyeCatcher;
    std::int32_t CharacterType = 1;
    std::uint32_t MessageID = 0;
    ZQSTRING ReleaseLevel;
    std::int32_t MessageType = ZQBaseMsg;
    std::uint32_t OriginQueuePort = 0;
    std::uint32_t DestQueuePort = 0;
    std::int32_t Command = 0;
    std::int32_t SubCommand = 0;
    ZQSTRING BVName;
    std::size_t unpackLimit = std::numeric_limits<std::size_t>::max();
};
