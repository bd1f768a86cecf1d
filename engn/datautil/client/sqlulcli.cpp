// The CLI load's transfer: the application's rows, one at a time from the
// engine's array-input path, become transfer rows in push-mode segments of
// one transfer buffer, which goes to the load's entry point whenever it is
// full; the load reads it as a client's stream. A row longer than what a
// segment has left is deferred whole to the next segment, or, when the
// segment is empty, split across segments; the segment with a split row's
// tail holds nothing else.
#include <algorithm>
#include <cstring>

#include "LdReqDesc.h"
#include "kvtexport.h"
#include "sqlulclicb.h"
#include "sqlulremcb.h"
#include "sqlulxldrow.h"

using namespace sqlulcli;

extern "C" int sqlrr_array_input_load(sqle_agent_privatecb* agent, const sqlz_value* const* rows, uint32_t count,
                                      struct sqlca* ca);
extern "C" int sqleUCError(sqle_agent_privatecb* agent, struct sqlca* ca);

namespace {

void put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, sizeof v); }
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }
uint32_t get32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

SQLU_CLI_STATE* stateOf(SQLU_REMLD_CB* cb) { return static_cast<SQLU_CLI_STATE*>(cb ? cb->cliState : nullptr); }
uint32_t segmentLength(const SQLU_CLI_STATE* s) { return get32(s->segmentLength); }
void addFlags(SQLU_CLI_STATE* s, uint32_t bits) { put32(s->segmentFlags, get32(s->segmentFlags) | bits); }

// n bytes at the write position, counted in the segment and the buffer.
void append(SQLU_CLI_STATE* s, const uint8_t* from, uint32_t n) {
    if (from != s->writePosition) std::memmove(s->writePosition, from, n);
    s->writePosition += n;
    s->spaceLeft -= n;
    put32(s->segmentLength, segmentLength(s) + n);
}

// The transfer buffer as a new chunk: its first segment open. The reader
// takes the chunks as one stream: the load's first chunk opens the file
// (file flags 1), every later one goes on with it (0, as before any
// segment that continues the file).
void layOut(SQLU_CLI_STATE* s, uint16_t word) {
    uint8_t* b = s->buffer;
    put16(b, kChunkRows);
    s->segmentHeader = b + 2;
    put16(s->segmentHeader, word);
    s->segmentLength = b + 4;
    put32(s->segmentLength, 4);
    s->segmentFlags = b + 8;
    put32(s->segmentFlags, 0);
    s->writePosition = b + kFirstRow;
    s->spaceLeft = kTransferSize - kFirstRow;
    s->segmentFinished = 0;
}

int fail(const char* what, int32_t code, intptr_t value, int line) {
    sqluReportErrToDiag(what, code, value, line, kModule);
    return code;
}

void freeBlock(void* p) {
    if (p) (void)sqlofmblkEx(p);
}

}  // namespace

extern "C" int sqluCliInit(SQLO_MEM_POOL pool, sqlu_loadapi_load_cb* lb, sqle_agent_privatecb* agent,
                           LdReqDesc* request, SQLU_REMLD_CB* cb) {
    (void)request;
    void* block = nullptr;
    if (int rc = sqlogmblk(pool, sizeof(SQLU_CLI_STATE), SQLO_MEM_CLEAR, &block); rc != 0)
        return fail("transfer state", rc, 0, __LINE__);
    std::memset(block, 0, sizeof(SQLU_CLI_STATE));
    auto* s = static_cast<SQLU_CLI_STATE*>(block);
    cb->cliState = s;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    s->cross = static_cast<SQLU_CROSS_CB*>(lb && lb->crossLoad ? lb->crossLoad : sd ? sd->crossLoad : nullptr);
    s->entry = &sqluvtld_route_in;
    void* buffer = nullptr;
    if (int rc = sqlogmblk(pool, kTransferSize, SQLO_MEM_CLEAR, &buffer); rc != 0)
        return fail("transfer buffer", rc, kTransferSize, __LINE__);
    s->buffer = static_cast<uint8_t*>(buffer);
    layOut(s, kFileOpened);
    cb->received = cb->cursor = s->buffer;
    // The application's array inserts reach the load from here on: a copy
    // of the agent's UC block with its array input and error entries ours.
    if (agent) {
        void* saved = nullptr;
        if (int rc = sqlogmblk(pool, sizeof(SQLE_UC_FUNCTIONS), SQLO_MEM_CLEAR, &saved); rc != 0)
            return fail("UC function block", rc, 0, __LINE__);
        s->savedUc = static_cast<SQLE_UC_FUNCTIONS*>(saved);
        *s->savedUc = agent->ucFunctions;
        s->agent = agent;
        agent->ucFunctions.entry[SQLE_UC_FUNCTION_ARRAY_INPUT] = reinterpret_cast<void (*)(void)>(&sqlrr_array_input_load);
        agent->ucFunctions.entry[SQLE_UC_FUNCTION_ERROR] = reinterpret_cast<void (*)(void)>(&sqleUCError);
        agent->arrayInputLoad = cb;
    }
    s->columnCount = s->cross ? std::max(s->cross->columnCount, 0) : 0;
    void* slots = nullptr;
    if (int rc = sqlogmblk(pool, sizeof(int32_t) * size_t(std::max(s->columnCount, 1)), SQLO_MEM_CLEAR, &slots); rc != 0)
        return fail("column slots", rc, s->columnCount, __LINE__);
    s->columnSlots = static_cast<int32_t*>(slots);
    return 0;
}

extern "C" int sqluCliTerm(SQLU_REMLD_CB* cb) {
    SQLU_CLI_STATE* s = stateOf(cb);
    if (!s) return 0;
    if (s->agent && s->savedUc) {
        s->agent->ucFunctions = *s->savedUc;
        if (s->agent->arrayInputLoad == cb) s->agent->arrayInputLoad = nullptr;
    }
    freeBlock(s->savedUc);
    freeBlock(s->columnSlots);
    freeBlock(s->buffer);
    if (cb->received == s->buffer) cb->received = cb->cursor = nullptr;
    freeBlock(s);
    cb->cliState = nullptr;
    return 0;
}

extern "C" int sqluCliSendBuffer(SQLU_REMLD_CB* cb, sqlca* ca) {
    SQLU_CLI_STATE* s = stateOf(cb);
    if (s->spaceLeft >= kSegmentCapacity + kSegmentOpen) {
        // The next segment: the word before it 0 (more of the file), length 4, flags 0.
        s->segmentHeader = s->writePosition;
        put16(s->segmentHeader, 0);
        s->segmentLength = s->writePosition + 2;
        put32(s->segmentLength, 4);
        s->segmentFlags = s->writePosition + 6;
        put32(s->segmentFlags, 0);
        s->writePosition += kSegmentOpen;
        s->spaceLeft -= kSegmentOpen;
        s->segmentFinished = 0;
        return 0;
    }
    // The buffer is full: the load takes it and asks for the next (3534).
    // The load may end in the call and free this block: it is read again
    // only after the answer that the load goes on.
    sqlca own;
    if (!ca) {
        sqloinca(&own);
        ca = &own;
    }
    cb->received = cb->cursor = s->buffer;
    cb->remaining = kTransferSize - s->spaceLeft;
    cb->cliHandover = 1;
    const uint32_t reply = s->entry(nullptr, ca);
    if (ca->sqlcode != SQLU_SQLCODE_CONTINUE) {
        sqluReportErrToDiag("Unexpected sqlcode", ca->sqlcode, int32_t(reply), __LINE__, kModule);
        sqlegsca(SQLU_SQLCODE_REMOTE_BROKEN, 0, nullptr, nullptr, ca);
        return kUnexpected;
    }
    if ((reply & SQLU_REPLY_ERROR) != 0) return fail("Unexpected rc", kUnexpected, int32_t(reply), __LINE__);
    sqloinca(ca);
    if (cb->ca && cb->ca != ca) sqloinca(cb->ca);
    layOut(s, kMoreOfFile);
    return 0;
}

extern "C" int sqluCliCopyToBuffer(SQLU_REMLD_CB* cb, SQLU_CROSS_CB* cross, sqlca* ca) {
    SQLU_CLI_STATE* s = stateOf(cb);
    while (cross->pendingLength > 0) {
        const uint32_t room = kSegmentCapacity - segmentLength(s);
        const uint32_t pending = uint32_t(cross->pendingLength);
        if (pending > room) {
            // As much as fits; the row goes on in the next segment.
            append(s, cross->pendingRow, room);
            cross->pendingRow += room;
            cross->pendingLength -= int32_t(room);
            cross->splitRow = 1;
            addFlags(s, kEndsInRow);
        } else {
            append(s, cross->pendingRow, pending);
            cross->pendingRow = nullptr;
            cross->pendingLength = 0;
            if (!cross->splitRow) return 0;  // a deferred row: the segment takes more rows
            // A split row's tail: its segment holds nothing else.
            cross->splitRow = 0;
            addFlags(s, kEndsOnRow);
        }
        s->segmentFinished = 1;
        if (s->spaceLeft < kSegmentCapacity + kSegmentOpen) return 0;  // the caller sends the buffer
        if (int rc = sqluCliSendBuffer(cb, ca); rc != 0) return rc;
    }
    return 0;
}

namespace {

// The pending row copied and every finished segment closed: an open
// segment that takes rows is left.
int drain(SQLU_REMLD_CB* cb, SQLU_CROSS_CB* cross, sqlca* ca) {
    SQLU_CLI_STATE* s = stateOf(cb);
    while (cross->pendingLength > 0 || s->segmentFinished) {
        if (int rc = sqluCliCopyToBuffer(cb, cross, ca); rc != 0) return rc;
        if (cross->pendingLength > 0 || s->segmentFinished)
            if (int rc = sqluCliSendBuffer(cb, ca); rc != 0) return rc;
    }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqluCliAddRecToBuffer(SQLU_REMLD_CB* cb, SQLU_CROSS_CB* cross, const sqlz_value* values, sqlca* ca) {
    if (ca) ca->sqlcode = 0;
    SQLU_CLI_STATE* s = stateOf(cb);
    if (!s) return fail("no CLI load", SQLU_SQLCODE_INTERNAL, 0, __LINE__);
    if (!cross) cross = s->cross;
    if (!cross || !cross->stagingRow) return fail("no cross-load block", SQLU_SQLCODE_INTERNAL, 0, __LINE__);
    // 1. What an earlier row left, and a segment that takes nothing more.
    if (int rc = drain(cb, cross, ca); rc != 0) return rc;
    // 2. and 3. The row where it may not fit is formatted aside.
    const uint32_t used = segmentLength(s);
    const bool staged = uint64_t(used) + uint32_t(std::max(cross->rowLength, 0)) > kSegmentCapacity;
    uint8_t* row = staged ? cross->stagingRow : s->writePosition;
    int32_t length = 0;
    if (values) {
        if (int rc = sqlulxldFormatRow(cross, values, row, &length); rc != 0)
            return fail("row not formatted", rc, 0, __LINE__);
    } else {
        put16(row, SQLU_XROW_REJECTED);  // the rejected-row marker
        put32(row + 2, 0);
        length = SQLU_XROW_HEADER;
    }
    // 4. It fits.
    if (uint64_t(used) + uint32_t(length) <= kSegmentCapacity) {
        append(s, row, uint32_t(length));
        return 0;
    }
    // 5. An empty segment takes its first part; otherwise the whole row
    // waits for the next segment.
    if (used <= 4) {
        const uint32_t part = kSegmentCapacity - used;
        append(s, row, part);
        cross->pendingRow = row + part;
        cross->pendingLength = length - int32_t(part);
        cross->splitRow = 1;
        addFlags(s, kEndsInRow);
    } else {
        cross->pendingRow = row;
        cross->pendingLength = length;
        addFlags(s, kEndsOnRow);
    }
    s->segmentFinished = 1;
    return sqluCliSendBuffer(cb, ca);
}

extern "C" int sqluCliEndRows(SQLU_REMLD_CB* cb, sqlca* ca) {
    SQLU_CLI_STATE* s = stateOf(cb);
    if (!s) return 0;
    if (s->cross)
        if (int rc = drain(cb, s->cross, ca); rc != 0) return rc;
    // The last chunk: the segment ends on a row, then the end of the file.
    if (get32(s->segmentFlags) == 0) put32(s->segmentFlags, kEndsOnRow);
    put16(s->buffer, kChunkLast);
    put16(s->writePosition, kEndOfFile);
    s->writePosition += 2;
    s->spaceLeft -= 2;
    cb->received = cb->cursor = s->buffer;
    cb->remaining = kTransferSize - s->spaceLeft;
    return 0;
}

extern "C" KVT_EXPORT int sqluCliShutDownLoad(SQLU_REMLD_CB* cb, sqlca* ca) {
    SQLU_CLI_STATE* s = stateOf(cb);
    if (!s) return fail("no CLI load", SQLU_SQLCODE_INTERNAL, 0, __LINE__);
    // The application's sqlca goes into the request; chunk flags 8 make the
    // load stop as interrupted.
    LdReqDesc* request = cb->request;
    if (!request)
        if (const auto* lb = static_cast<const sqlu_loadapi_load_cb*>(cb->loadApi)) request = lb->savedRequest;
    if (request && ca) request->requestSqlca = *ca;
    put16(s->buffer, kChunkEnd);
    cb->received = cb->cursor = s->buffer;
    cb->remaining = kTransferSize - s->spaceLeft;
    cb->cliHandover = 1;
    sqlca answer{};
    sqloinca(&answer);
    const uint32_t reply = s->entry(nullptr, &answer);
    sqluReportErrToDiag("load ended by the application", answer.sqlcode, int32_t(reply), __LINE__, kModule);
    return int(reply);
}
