/*
 * Builds utility calls as blocks of triplets and reads the node's answers back out of them. A
 * caller constructs a RequestBlock, sets its inputs, reserves its outputs through the matching
 * Outputs function, turns it into a frame, and passes the answer to readAnswer; the matching read
 * function then copies the results out. Each such pair shares the triplet indexes held in the
 * constants, so both sides must change together. Counts from an answer are checked against the
 * room and the caller's capacity before entries are copied.
 */
#include "utilityrequests.h"

#include <algorithm>
#include <cstring>

#include "requestframe.h"

namespace kvt::app {

namespace {

constexpr size_t kSqlurfInfoBytes = sizeof(sqlurf_info);
static_assert(kSqlurfInfoBytes == 76, "a node reply travels as its 76 bytes");

// Assembles the value byte by byte, lowest first, so the host's byte order and the pointer's
// alignment do not matter: 01 02 00 00 reads as 513.
uint32_t u32At(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16At(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

void copyField(const unsigned char* from, size_t width, char* to, size_t size) { copyTextOut(from, width, to, size); }

}  // namespace

// sqle_kvtra already contains one triplet, hence count - 1 further ones; adding 7 before dividing
// by 8 rounds the size up to whole 64-bit words. The triplets point into m_ca and m_data of this
// very object, which is why a block cannot be copied.
RequestBlock::RequestBlock(uint16_t requestType, uint16_t count)
    : m_memory((sizeof(sqle_kvtra) + sizeof(sqle_kvtra_triplet) * (count ? count - 1 : 0) + 7) / 8),
      m_block(reinterpret_cast<sqle_kvtra*>(m_memory.data())), m_data(count) {
    kvt::agent::initHeader(*m_block, requestType, count);
    m_block->triplet[0] = {sizeof(sqlca), SQLE_KVTRA_SQLCA, &m_ca};
    for (uint16_t k = 1; k < count; ++k) m_block->triplet[k] = {0, SQLE_KVTRA_TEXT_IN, nullptr};
}

RequestBlock::~RequestBlock() {
    // Inputs may hold what the caller would not leave behind (names, paths).
    for (std::vector<unsigned char>& data : m_data)
        if (!data.empty()) explicit_bzero(data.data(), data.size());
}

// Every input and output passes through here, which keeps a triplet's length and pointer in step
// with its bytes. Index 0 belongs to the sqlca, so it is ignored, as is an index past the end,
// without any report to the caller.
void RequestBlock::set(uint16_t index, uint32_t kind, std::vector<unsigned char> data) {
    if (index == 0 || index >= count()) return;
    // The move below releases the old buffer, so its contents must be wiped first.
    if (!m_data[index].empty()) explicit_bzero(m_data[index].data(), m_data[index].size());
    m_data[index] = std::move(data);
    // The pointer is taken after the move, from the stored vector. It stays valid until the same
    // index is set again, since m_data itself is never resized.
    m_block->triplet[index] = {uint32_t(m_data[index].size()), kind,
                               m_data[index].empty() ? nullptr : m_data[index].data()};
}

// Copies at most `limit` characters and adds a terminator that counts in the triplet's length:
// "abc" travels as 4 bytes. An empty string is therefore 1 byte long, while a null one has length
// 0.
void RequestBlock::text(uint16_t index, const char* text, size_t limit) {
    if (!text) return set(index, SQLE_KVTRA_TEXT_IN, {});
    const size_t length = strnlen(text, limit);
    std::vector<unsigned char> data(text, text + length);
    data.push_back(0);
    set(index, SQLE_KVTRA_TEXT_IN, std::move(data));
}

void RequestBlock::value16(uint16_t index, uint16_t value) {
    std::vector<unsigned char> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    set(index, SQLE_KVTRA_U16_IN, std::move(data));
}

void RequestBlock::value32(uint16_t index, uint32_t value) {
    std::vector<unsigned char> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    set(index, SQLE_KVTRA_U32_IN, std::move(data));
}

// Null data gives an empty input whatever `length` says.
void RequestBlock::bytes(uint16_t index, const void* data, size_t length) {
    const auto* from = static_cast<const unsigned char*>(data);
    set(index, SQLE_KVTRA_INPUT, from ? std::vector<unsigned char>(from, from + length) : std::vector<unsigned char>());
}

// The room starts as zeros, so a number the node leaves unwritten reads as 0 and a text as empty.
void RequestBlock::output(uint16_t index, uint32_t length, uint32_t kind) {
    set(index, kind | SQLE_KVTRA_OUTPUT, std::vector<unsigned char>(length));
}

// Unlike bytes(), this has no null case: `data` must point to `length` readable bytes.
void RequestBlock::inout(uint16_t index, const void* data, size_t length) {
    const auto* from = static_cast<const unsigned char*>(data);
    set(index, SQLE_KVTRA_INPUT | SQLE_KVTRA_OUTPUT, std::vector<unsigned char>(from, from + length));
}

// Triplet 0 has no bytes in m_data; its sqlca is reached through ca(). For the others, check
// lengthOf before reading, because an unset triplet has no bytes behind the pointer.
const unsigned char* RequestBlock::outputOf(uint16_t index) const {
    return index < count() ? m_data[index].data() : nullptr;
}

uint32_t RequestBlock::lengthOf(uint16_t index) const { return index < count() ? uint32_t(m_data[index].size()) : 0; }

// The frame is grown to the largest body, written, then trimmed to the length used. On failure it
// is left empty, so no half-written frame can be sent by mistake.
int RequestBlock::toFrame(std::vector<unsigned char>& frame) const {
    frame.resize(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    const int rc = kvt::agent::writeFrame(*m_block, frame.data(), frame.size(), &length);
    frame.resize(rc ? 0 : length);
    return rc;
}

// The block's triplets already point at m_ca and the buffers in m_data, so reading the answer
// through the block fills what ca() and outputOf() return.
int RequestBlock::readAnswer(const unsigned char* answer, size_t length) {
    return kvt::agent::readAnswer(answer, length, *m_block);
}

namespace {

constexpr uint32_t kTimestampRoom = 15, kAgentIdRoom = 33, kRollTextRoom = 27;
constexpr uint16_t kBackupTimestamp = 17, kBackupAgentId = 18, kBackupStatus = 19, kBackupSize = 22;
constexpr uint16_t kRestoreAgentId = 14, kRestoreFlags = 15, kRestoreStatus = 23;
constexpr uint16_t kRollTexts = 8, kRollReplies = 18, kRollInfo = 19;
constexpr uint16_t kRunReplies = 21, kRunInfo = 22;
constexpr uint16_t kHistoryEntries = 6, kHistoryHandle = 7, kHistoryLargest = 10;

// A triplet with less than 4 bytes of room, such as one never set as an output, yields 0 instead
// of a read past its end.
uint32_t u32Out(const RequestBlock& request, uint16_t index) {
    return request.lengthOf(index) >= 4 ? u32At(request.outputOf(index)) : 0;
}

}  // namespace

// Call this before toFrame, so that the request carries the rooms, and before readBackupAnswer,
// which finds empty texts and a size of 0 without them.
void backupOutputs(RequestBlock& request) {
    request.output(kBackupTimestamp, kTimestampRoom);
    request.output(kBackupAgentId, kAgentIdRoom);
    request.output(kBackupStatus, 4, SQLE_KVTRA_U32_OUT);
    request.output(kBackupSize, 4, SQLE_KVTRA_U32_OUT);
}

void readBackupAnswer(const RequestBlock& request, char* applicationId, char* timestamp, uint32_t* backupSize) {
    copyTextOut(request.outputOf(kBackupTimestamp), request.lengthOf(kBackupTimestamp), timestamp,
                SQLU_TIME_STAMP_SIZE);
    copyTextOut(request.outputOf(kBackupAgentId), request.lengthOf(kBackupAgentId), applicationId,
                SQLU_APPLICATION_ID_SIZE);
    if (backupSize) *backupSize = u32Out(request, kBackupSize);
}

void restoreOutputs(RequestBlock& request) {
    request.output(kRestoreAgentId, kAgentIdRoom);
    request.output(kRestoreFlags, 4, SQLE_KVTRA_U32_INOUT);
    request.output(kRestoreStatus, 4, SQLE_KVTRA_U32_OUT);
}

void readRestoreAnswer(const RequestBlock& request, char* applicationId) {
    copyTextOut(request.outputOf(kRestoreAgentId), request.lengthOf(kRestoreAgentId), applicationId,
                SQLU_APPLICATION_ID_SIZE);
}

// Reserves four text rooms, triplets 8 to 11, though the reader takes only the first. The node
// information gets 76 bytes per reply, so a `room` of 2 makes 152.
void rollforwardOutputs(RequestBlock& request, uint32_t room) {
    for (uint16_t k = kRollTexts; k < kRollTexts + 4; ++k) request.output(k, kRollTextRoom);
    request.output(kRollReplies, 4, SQLE_KVTRA_U32_OUT);
    request.output(kRollInfo, room * uint32_t(kSqlurfInfoBytes));
}

Outcome readRollforwardAnswer(const RequestBlock& request, uint32_t capacity, sqlurf_output* output) {
    if (!output) return Outcome();
    copyTextOut(request.outputOf(kRollTexts), request.lengthOf(kRollTexts), output->applicationId, 33);
    return readNodeReplies(request.outputOf(kRollReplies), request.outputOf(kRollInfo), request.lengthOf(kRollInfo),
                           capacity, output->numReplies, output->nodeInfo);
}

void rollforwardRunOutputs(RequestBlock& request) {
    request.output(kRunReplies, 4, SQLE_KVTRA_U32_OUT);
    request.output(kRunInfo, uint32_t(kSqlurfInfoBytes));  // one partition answers
}

// This form of the request returns no application id, so the caller's buffer is emptied rather
// than left with an old value.
Outcome readRollforwardRunAnswer(const RequestBlock& request, uint32_t capacity, sqlurf_output* output) {
    if (!output) return Outcome();
    if (output->applicationId) output->applicationId[0] = '\0';
    return readNodeReplies(request.outputOf(kRunReplies), request.outputOf(kRunInfo), request.lengthOf(kRunInfo),
                           capacity, output->numReplies, output->nodeInfo);
}

void historyOpenOutputs(RequestBlock& request) {
    request.output(kHistoryEntries, 2, SQLE_KVTRA_U16_OUT);
    request.output(kHistoryHandle, 2, SQLE_KVTRA_U16_OUT);
    request.output(kHistoryLargest, 4, SQLE_KVTRA_U32_OUT);
}

void readHistoryOpenAnswer(const RequestBlock& request, uint16_t* numEntries, uint16_t* nodeHandle) {
    auto u16Out = [&](uint16_t index) {
        return request.lengthOf(index) >= 2 ? u16At(request.outputOf(index)) : uint16_t(0);
    };
    if (numEntries) *numEntries = u16Out(kHistoryEntries);
    if (nodeHandle) *nodeHandle = u16Out(kHistoryHandle);
}

// The record is the fixed part followed by `capacity` names, all zero except the capacity itself.
// Pass the same capacity to readHistoryEntry, which checks the returned count against it.
void historyNextRecord(RequestBlock& request, uint16_t capacity) {
    std::vector<unsigned char> record(SQLUH_INFO_SIZE + size_t(capacity) * SQLU_TABLESPACE_NAME_SIZE);
    std::memcpy(record.data() + offsetof(sqluhinfo, tablespaceCapacity), &capacity, sizeof capacity);
    request.inout(kHistoryEntryTriplet, record.data(), record.size());
}

namespace {
constexpr uint16_t kLoadCounters = kLoadParms + 37, kLoadFinalSqlca = 97;
}  // namespace

void loadOutputs(RequestBlock& request) {
    for (uint16_t k = 0; k < 6; ++k) request.output(uint16_t(kLoadCounters + k), sizeof(uint64_t));
    request.output(kLoadFinalSqlca, sizeof(sqlca), SQLE_KVTRA_SQLCA);
}

void readLoadAnswer(const RequestBlock& request, sqluload_out* out) {
    if (!out) return;
    uint32_t* fields[] = {&out->rowsRead,     &out->rowsSkipped, &out->rowsLoaded,
                          &out->rowsRejected, &out->rowsDeleted, &out->rowsCommitted};
    // The order must follow the counter triplets 82 to 87, as field k is filled from triplet 82 +
    // k.
    for (uint16_t k = 0; k < 6; ++k) {
        // Stays 0 when the room is too short. Larger counts stop at the 32-bit maximum instead of
        // wrapping: 5,000,000,000 rows become 4,294,967,295, not 705,032,704.
        uint64_t value = 0;
        const uint16_t at = uint16_t(kLoadCounters + k);
        if (request.lengthOf(at) >= sizeof value) std::memcpy(&value, request.outputOf(at), sizeof value);
        *fields[k] = uint32_t(std::min<uint64_t>(value, UINT32_MAX));
    }
}

const char* accessModeText(bool online) { return online ? "SQLS" : "SQLX"; }

// The room need not be terminated, as the scan stops at its end. With 15 bytes of room and a
// buffer of 15, at most 14 characters are copied and the last byte holds the terminator. A null
// room gives an empty string.
void copyTextOut(const unsigned char* room, size_t roomLength, char* out, size_t size) {
    if (!out || size == 0) return;
    const size_t length = room ? strnlen(reinterpret_cast<const char*>(room), std::min(roomLength, size - 1)) : 0;
    if (length) std::memcpy(out, room, length);
    out[length] = '\0';
}

Outcome readNodeReplies(const unsigned char* countRoom, const unsigned char* infoRoom, size_t infoLength,
                        uint32_t capacity, int32_t* numReplies, sqlurf_info* nodeInfo) {
    const uint32_t count = countRoom ? u32At(countRoom) : 0;
    const size_t slots = std::min<size_t>(capacity, SQLU_MAX_NODE_INFO);
    // Dividing the room's length avoids multiplying an unchecked count, which could overflow. A
    // room of 152 bytes holds 152 / 76 = 2 entries, so a count of 3 is refused. These checks
    // precede any write, so a refusal leaves nodeInfo and numReplies untouched.
    if (count > slots || count > infoLength / kSqlurfInfoBytes || (count && !nodeInfo))
        return Outcome(SQLU_RC_REPLY_NOT_VALID, {"numReplies"});
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* from = infoRoom + i * kSqlurfInfoBytes;
        sqlurf_info& to = nodeInfo[i];
        to = sqlurf_info{};
        // The cast restores the sign: bytes FF FF become -1, not 65535.
        to.nodenum = int16_t(u16At(from));
        to.state = int32_t(u32At(from + offsetof(sqlurf_info, state)));
        copyField(from + offsetof(sqlurf_info, nextarclog), sizeof to.nextarclog, to.nextarclog, sizeof to.nextarclog);
        copyField(from + offsetof(sqlurf_info, firstarcdel), sizeof to.firstarcdel, to.firstarcdel, sizeof to.firstarcdel);
        copyField(from + offsetof(sqlurf_info, lastarcdel), sizeof to.lastarcdel, to.lastarcdel, sizeof to.lastarcdel);
        copyField(from + offsetof(sqlurf_info, lastcommit), sizeof to.lastcommit, to.lastcommit, sizeof to.lastcommit);
    }
    if (numReplies) *numReplies = int32_t(count);
    return Outcome();
}

Outcome readHistoryEntry(const unsigned char* room, size_t length, sqluhinfo* entry, uint16_t capacity) {
    if (!entry) return Outcome();
    if (!room || length < SQLUH_INFO_SIZE) return Outcome(SQLU_RC_REPLY_NOT_VALID, {"sqluhinfo"});
    const uint16_t count = u16At(room + offsetof(sqluhinfo, tablespaceCount));
    // The count must fit both the caller's slots and the bytes that arrived; the second test keeps
    // the name loop below inside `room`. Nothing has been written to `entry` yet.
    if (count > capacity || SQLUH_INFO_SIZE + size_t(count) * SQLU_TABLESPACE_NAME_SIZE > length)
        return Outcome(SQLU_RC_REPLY_NOT_VALID, {"tablespaceCount"});
    // The eye catcher and capacity are set from this side, not taken from the answer, so the
    // record keeps describing the caller's real number of slots.
    std::memcpy(entry->eyeCatcher, "SQLUHINF", sizeof entry->eyeCatcher);
    entry->tablespaceCapacity = capacity;
    entry->tablespaceCount = count;
    // The widths are written out by hand and must match the fields of sqluhinfo. Source and
    // destination use the same width, so a field of 2 keeps one character and its terminator.
    struct Field {
        size_t offset;
        size_t width;
    };
    // Every text of the record, terminated in its own field.
    static constexpr Field kTexts[] = {
        {offsetof(sqluhinfo, operation), 2},       {offsetof(sqluhinfo, object), 2},
        {offsetof(sqluhinfo, objectPart), 18},     {offsetof(sqluhinfo, operationType), 2},
        {offsetof(sqluhinfo, deviceType), 2},      {offsetof(sqluhinfo, firstLog), 13},
        {offsetof(sqluhinfo, lastLog), 13},        {offsetof(sqluhinfo, backupId), 15},
        {offsetof(sqluhinfo, tableQualifier), 9},  {offsetof(sqluhinfo, tableName), 19},
        {offsetof(sqluhinfo, tablespaceCountText), 6}, {offsetof(sqluhinfo, location), 256},
        {offsetof(sqluhinfo, comment), 31},
    };
    auto* record = reinterpret_cast<char*>(entry);
    for (const Field& f : kTexts) copyField(room + f.offset, f.width, record + f.offset, f.width);
    // The names follow the fixed part without gaps, so name i starts i name widths after it.
    for (uint16_t i = 0; i < count; ++i)
        copyField(room + SQLUH_INFO_SIZE + size_t(i) * SQLU_TABLESPACE_NAME_SIZE, SQLU_TABLESPACE_NAME_SIZE,
                  entry->tablespace[i], SQLU_TABLESPACE_NAME_SIZE);
    return Outcome();
}

void copySqlcaOut(const sqlca& answer, sqlca* ca) {
    if (!ca) return;
    *ca = answer;
    // The identifier and size are rewritten whatever the answer held, and the token length is
    // forced into the range of its field, so a length of -1 becomes 0 and the caller can use it as
    // a byte count.
    std::memcpy(ca->sqlcaid, "SQLCA   ", sizeof ca->sqlcaid);
    ca->sqlcabc = sizeof(sqlca);
    ca->sqlerrml = std::clamp<int16_t>(ca->sqlerrml, 0, sizeof ca->sqlerrmc);
}

}  // namespace kvt::app
