// The utility calls as request blocks (sqle.h: sqle_kvtra) for the node's
// route-ins, and the readers of their answers. A block owns the bytes of
// its inputs and the room of its outputs: the node's answer lands in that
// room first, and only the readers below copy it into the caller's
// buffers, each bounded by the caller's sizes, so that an answer that lies
// cannot overrun them. Pure: the fuzzer reads answers as the calls do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outcome.h"
#include "sqle.h"
#include "sqlu.h"

namespace kvt::app {

class RequestBlock {
public:
    // A block of `count` triplets: triplet 0 is the sqlca, the others empty
    // inputs until set.
    RequestBlock(uint16_t requestType, uint16_t count);
    RequestBlock(const RequestBlock&) = delete;
    RequestBlock& operator=(const RequestBlock&) = delete;
    ~RequestBlock();

    // A text with its terminator (null: an empty input).
    void text(uint16_t index, const char* text, size_t limit);
    void value16(uint16_t index, uint16_t value);
    void value32(uint16_t index, uint32_t value);
    void bytes(uint16_t index, const void* data, size_t length);
    // Room of `length` bytes for an output of the route-in.
    void output(uint16_t index, uint32_t length, uint32_t kind = SQLE_KVTRA_OUTPUT);
    // Bytes that go in and whose room comes back.
    void inout(uint16_t index, const void* data, size_t length);
    const unsigned char* outputOf(uint16_t index) const;
    uint32_t lengthOf(uint16_t index) const;

    sqle_kvtra& block() { return *m_block; }
    const sqle_kvtra& block() const { return *m_block; }
    sqlca& ca() { return m_ca; }
    uint16_t count() const { return m_block->count; }

    // The block as a channel frame: 0, SQLE_REQUEST_TOO_LARGE.
    int toFrame(std::vector<unsigned char>& frame) const;
    // The node's answer into the block's own sqlca and rooms: 0, or
    // SQLE_REQUEST_NOT_VALID for an answer of another length.
    int readAnswer(const unsigned char* answer, size_t length);

private:
    void set(uint16_t index, uint32_t kind, std::vector<unsigned char> data);

    std::vector<uint64_t> m_memory;  // the header and the triplets, 8-aligned
    sqle_kvtra* m_block;
    std::vector<std::vector<unsigned char>> m_data;  // each triplet's bytes
    sqlca m_ca{};
};

// The request types (tables/utilityrequests.def) and the access-mode text
// of triplet 2: its fourth character says online ('S') or offline ('X').
const char* accessModeText(bool online);

// The outputs of each call's request and the readers of its answer into
// the caller's buffers (each of the size sqlu.h gives it; null: not
// wanted), in the triplets the route-ins write.
inline constexpr uint16_t kBackupTriplets = 23, kRestoreTriplets = 34, kRollforwardTriplets = 28;
inline constexpr uint16_t kHistoryOpenTriplets = 11, kHistoryNextTriplets = 6;
inline constexpr uint16_t kHistoryEntryTriplet = 5;
// The load's request: 166 triplets, the count at which its row counters are
// 64-bit; its parameters from triplet kLoadParms on.
inline constexpr uint16_t kLoadTriplets = 166, kLoadParms = 45;
void backupOutputs(RequestBlock& request);
void readBackupAnswer(const RequestBlock& request, char* applicationId, char* timestamp, uint32_t* backupSize);
void restoreOutputs(RequestBlock& request);
void readRestoreAnswer(const RequestBlock& request, char* applicationId);
// `room`: the node replies the answer has room for.
void rollforwardOutputs(RequestBlock& request, uint32_t room);
// `capacity`: the caller's reply slots.
Outcome readRollforwardAnswer(const RequestBlock& request, uint32_t capacity, sqlurf_output* output);
// A roll-forward that runs (version 5 of the request, kRollforwardRunTriplets):
// its replies (triplet 21) and the node's information (22); no application
// id comes back.
inline constexpr uint16_t kRollforwardRunTriplets = 30;
void rollforwardRunOutputs(RequestBlock& request);
Outcome readRollforwardRunAnswer(const RequestBlock& request, uint32_t capacity, sqlurf_output* output);
void historyOpenOutputs(RequestBlock& request);
void readHistoryOpenAnswer(const RequestBlock& request, uint16_t* numEntries, uint16_t* nodeHandle);
// The next-entry request's record: it goes in with its `capacity` of
// table-space slots and comes back filled.
void historyNextRecord(RequestBlock& request, uint16_t capacity);

// The load's six row counters (triplets 45+37 to 45+42, 64-bit each) and
// its final sqlca (97), read into the caller's output block (rows read,
// skipped, loaded, rejected, deleted, committed; each at most 2^32 - 1).
void loadOutputs(RequestBlock& request);
void readLoadAnswer(const RequestBlock& request, sqluload_out* output);

// Copies a text output of `room` bytes into the caller's buffer of `size`
// bytes, cut at its terminator or at size - 1, always terminated.
void copyTextOut(const unsigned char* room, size_t roomLength, char* out, size_t size);

// The node replies of a roll-forward: `count` (u32) entries of sqlurf_info
// read field by field into the caller's `capacity` slots. A count above the
// capacity or above the room is SQLU_RC_REPLY_NOT_VALID naming "numReplies",
// nothing copied.
Outcome readNodeReplies(const unsigned char* countRoom, const unsigned char* infoRoom, size_t infoLength,
                        uint32_t capacity, int32_t* numReplies, sqlurf_info* nodeInfo);

// A history entry of the "SQLUHINF" form from the answer's room into the
// caller's record of `capacity` table-space slots: the count bounded by
// the slots (SQLU_RC_REPLY_NOT_VALID naming "tablespaceCount" when the node
// says more), every text terminated in its field.
Outcome readHistoryEntry(const unsigned char* room, size_t length, sqluhinfo* entry, uint16_t capacity);

// The answer's sqlca into the caller's, made well formed: its texts
// terminated within their fields, its token length within its field.
void copySqlcaOut(const sqlca& answer, sqlca* ca);

}  // namespace kvt::app
