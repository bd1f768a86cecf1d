// The client-data reader's private view of its blocks: the data buffers'
// 100-byte header, the reply-pending word behind the remote-load block,
// and the buffer-address message both sides exchange.
#pragma once

#include <cstdint>
#include <cstring>

#include "sqluint.h"

namespace sqlulrem {

inline constexpr const char* kModule = "sqlulrem";
inline constexpr uint32_t kHeader = 100;           // a data buffer's header bytes
inline constexpr uint32_t kEyeCatcher = 0xF00D;
inline constexpr uint32_t kBufAddrKind = 19;       // SQLU_BUFADDR_MSG
inline constexpr uint32_t kSenderKind = 2;
inline constexpr uint32_t kPriority = 7;
inline constexpr uint16_t kChunkHeader = 0x1, kChunkLast = 0x2;
inline constexpr uint16_t kFileOpened = 0x1, kFileMissing = 0x2;
inline constexpr uint16_t kSegmentFailed = 0x4, kSegmentEnd = 0x8;

// Word n (32-bit) of a data buffer's header.
inline uint32_t word(const void* buffer, int n) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(buffer) + 4 * n, sizeof v);
    return v;
}
inline void setWord(void* buffer, int n, uint32_t v) { std::memcpy(static_cast<uint8_t*>(buffer) + 4 * n, &v, sizeof v); }
inline uint8_t* dataOf(void* buffer) { return static_cast<uint8_t*>(buffer) + kHeader; }
inline uint32_t capacityOf(const void* buffer) { return word(buffer, 1); }
inline uint32_t countOf(const void* buffer) { return word(buffer, 2); }

// The buffer-address message {length 20, kind 19, 2, thread id, address}
// in a 24-byte area (the address at native width).
struct BufAddrMsg {
    uint32_t length;
    uint32_t kind;
    uint32_t senderKind;
    uint32_t sender;
    void* buffer;
};
static_assert(sizeof(BufAddrMsg) == 24, "the buffer-address message fills its area");
// The message kept in a block's byte area (which need not be aligned).
inline BufAddrMsg msgOf(const uint8_t* area) {
    BufAddrMsg m;
    std::memcpy(&m, area, sizeof m);
    return m;
}
inline void keepMsg(uint8_t* area, const BufAddrMsg& m) { std::memcpy(area, &m, sizeof m); }

}  // namespace sqlulrem
