#include "messagecheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "ZQBaseMessage.h"
#include "ZQLogMessage.h"
#include "messagemasking.h"

namespace {

// Unpacks from a heap copy of exactly length bytes, so that a read past them
// shows under the address sanitizer.
int unpack(ZQBaseMessage& message, const unsigned char* data, std::size_t length) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[length]);
    if (length != 0) std::memcpy(copy.get(), data, length);
    message.SetUnpackLimit(length);
    return message.UnpackMessage(copy.get(), nullptr).GetCode();
}

// The packed form. A received log message holds the sent execution time in
// TransmitTS (and keeps its own ExecTS): both are set alike so that packing
// what was received sends the same time again.
std::vector<unsigned char> packed(ZQBaseMessage& message) {
    if (auto* log = dynamic_cast<ZQLogMessage*>(&message)) log->ExecTS = log->GetTransmitStamp();
    return message.Packed();
}

}  // namespace

MessageCheck checkMessageInput(const std::uint8_t* data, std::size_t size) {
    MessageCheck result;
    if (size == 0) return result;
    result.kind = data[0] % kMessageKinds;
    const auto first = newMessageOfType(result.kind + 1);
    const int code = unpack(*first, data + 1, size - 1);
    result.accepted = code == 0;
    if (!result.accepted) {
        if (code != 9146 && code != 9149 && code != 9150) result.failure = "refused with an unknown code";
        return result;
    }
    // The masking reads every message its kind reads, and keeps each field's
    // bounds (it reads the kind that the header names).
    if (first->GetMessageType() == result.kind + 1) {
        const auto masked = maskedMessage(data + 1, size - 1);
        if (!masked || masked->size() != size - 1) {
            result.failure = "a message that unpacks is not masked";
            return result;
        }
        if (unpack(*newMessageOfType(result.kind + 1), masked->data(), masked->size()) != 0) {
            result.failure = "the masked copy does not unpack";
            return result;
        }
    }
    const std::vector<unsigned char> once = packed(*first);
    if (once.size() != first->PackedSize()) {
        result.failure = "the size differs from the bytes packed";
        return result;
    }
    const auto second = newMessageOfType(result.kind + 1);
    if (unpack(*second, once.data(), once.size()) != 0) {
        result.failure = "what was packed does not unpack";
        return result;
    }
    if (packed(*second) != once) result.failure = "the message read back packs other bytes";
    return result;
}
