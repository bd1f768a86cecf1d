// The CLI load's transfer state and the layout of its transfer buffer: the
// application's rows as transfer rows in push-mode segments, so that the
// load reads them as it reads a client's stream. Numbers in the machine's
// byte order.
#pragma once

#include <cstdint>

#include "sqleagent.h"
#include "sqluint.h"

namespace sqlulcli {

inline constexpr const char* kModule = "sqlulcli";
inline constexpr uint32_t kTransferSize = SQLU_REMLD_CLI_TRANSFER;  // 0x20400
inline constexpr uint32_t kSegmentCapacity = 32768;                 // a segment's flag word and rows
inline constexpr uint32_t kSegmentOpen = 10;                        // the word before it, its length, its flags
inline constexpr uint32_t kFirstRow = 12;                           // chunk flags, file flags, length, flag word
inline constexpr uint16_t kChunkRows = 1, kChunkLast = 3, kChunkEnd = 8;
inline constexpr uint16_t kFileOpened = 1, kMoreOfFile = 0, kEndOfFile = 8;
inline constexpr uint32_t kEndsOnRow = 0x1, kEndsInRow = 0x2;
inline constexpr int32_t kUnexpected = int32_t(0x82150001);

// The load entry point a full transfer buffer goes to (no request).
using Entry = uint32_t (*)(struct sqle_kvtra* request, struct sqlca* ca);

}  // namespace sqlulcli

// The transfer state (48 bytes on the original 32-bit layout; native
// widths here), held by the remote-load block from sqluCliInit on.
struct SQLU_CLI_STATE {
    uint32_t reserved[2];
    uint32_t spaceLeft;          // free bytes of the transfer buffer
    uint8_t* segmentHeader;      // the current segment's 2-byte word
    uint8_t* segmentLength;      // its 4-byte length (flag word + rows)
    uint8_t* segmentFlags;       // its flag word
    uint32_t segmentFinished;    // it holds the tail of a split row or a deferral: nothing more goes in
    uint8_t* writePosition;      // where the next row goes
    SQLU_CROSS_CB* cross;        // the load's cross-load block
    SQLE_UC_FUNCTIONS* savedUc;  // the agent's own UC function block, put back at the end
    int32_t* columnSlots;        // one slot per target column
    int32_t columnCount;
    // Behind the original fields: the transfer buffer, the agent whose UC
    // block was redirected, and the entry point (the load's route-in).
    uint8_t* buffer;
    sqle_agent_privatecb* agent;
    sqlulcli::Entry entry;
};
