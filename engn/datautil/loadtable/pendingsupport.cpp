// What the pending operations of a load share: the object list of an
// entry, its little-endian fields, the bad table space of recovery and the
// table-space state requests.
#include <cstring>
#include <vector>

#include "sqlt.h"
#include "sqluvtl.h"

namespace sqluvtl {

namespace {
constexpr const char* kModule = "sqluvtl3";
// The operations of the entries' state requests.
constexpr uint32_t kOpClear = 0, kOpReplace = 6, kOpTest = 12;
}  // namespace

// Assembling the value byte by byte makes it independent of the host's byte order and of the
// alignment of `at`. Each byte is widened before its shift, so a top byte of 0x80 or more doesn't
// overflow a signed int.
uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint16_t get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

// The LSN's six bytes are big-endian (bytes 0-3 the high part): the entry
// keeps the high part as a u32 and the low part as a u16.
SQLP_LSN getLsn(const uint8_t* at) {
    SQLP_LSN l{};
    const uint32_t high = get32(at);
    const uint16_t low = get16(at + 4);
    // LSN bytes 01 02 03 04 05 06 are therefore kept in an entry as 04 03 02 01 06 05. putLsn is
    // the exact inverse.
    for (int i = 0; i < 4; ++i) l.bytes[i] = uint8_t(high >> (24 - 8 * i));
    l.bytes[4] = uint8_t(low >> 8);
    l.bytes[5] = uint8_t(low);
    return l;
}
void putLsn(uint8_t* at, const SQLP_LSN& l) {
    put32(at, uint32_t(l.bytes[0]) << 24 | uint32_t(l.bytes[1]) << 16 | uint32_t(l.bytes[2]) << 8 | l.bytes[3]);
    put16(at + 4, uint16_t(l.bytes[4] << 8 | l.bytes[5]));
}
int compareLsn(const SQLP_LSN& a, const SQLP_LSN& b) {
    // Comparing bytes gives numeric order only because the LSN is big-endian.
    const int c = std::memcmp(a.bytes, b.bytes, sizeof a.bytes);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
bool isZero(const SQLP_LSN& l) {
    static const SQLP_LSN zero{};
    return compareLsn(l, zero) == 0;
}

int readObjectList(const uint8_t* at, ObjectList* list) {
    *list = ObjectList{};
    // Borrowed, not copied: the entry must outlive the list.
    list->slots = at;
    const uint32_t count = get32(at + SQLU_LIST_COUNT_AT);
    // Ids start at 436, so a fourth would end at 444 and leave no room for the end mark. Three is
    // the most accepted; a count of 0 passes.
    if (count >= SQLU_LIST_MAX_IDS) return SQLU_RC_BAD_LOAD_RECORD;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = get16(at + SQLU_LIST_IDS_AT + 2 * i);
        if (id == 0 || id == SQLU_POOL_LIST_END) return SQLU_RC_BAD_LOAD_RECORD;
        list->pools[i] = id;
    }
    // Set only once every id has passed, so a refused list keeps a count of 0.
    list->poolCount = count;
    return 0;
}

void buildObjectList(const sqlu_loadapi_load_cb* lb, uint8_t* list) {
    // The load start body's list: the same slots, written by one writer.
    uint8_t body[SQLU_LOAD_START_BODY_SIZE];
    // A larger count is cut to the limit, not refused.
    const uint32_t count = lb->poolCount > SQLU_LOAD_MAX_POOLS ? SQLU_LOAD_MAX_POOLS : lb->poolCount;
    sqluBuildLoadStartBody(body, 1, uint16_t(lb->poolId), uint16_t(lb->objectId), lb->objects, int32_t(count),
                           lb->poolIds);
    std::memcpy(list, body + SQLU_LOAD_OBJECT_LIST_OFFSET, SQLU_LIST_SIZE);
}

int handleBadPool(sqle_agent_privatecb* agent, uint16_t poolId, int32_t error, SQLD_RECOV_INFO* recovery) {
    if (sqlpRecMode(agent) == SQLP_REC_MODE_NORMAL) return error;
    const int rc = sqldHandleBadPool(agent, poolId, error, recovery);
    // A positive answer becomes 0, so callers see only success or a negative code.
    return rc < 0 ? rc : 0;
}

int poolRequest(SQLB_GLOBALS* globals, uint16_t poolId, uint32_t current, uint32_t bits, uint32_t operation) {
    if (operation == kOpTest) {
        SQLB_POOL_STATE state{};
        if (const int rc = sqlbGetDatapoolState(globals, &poolId, 1, &state)) return rc;
        // All the requested bits must be on: state 0x28 satisfies 0x20, but not 0x60.
        return (state.state & bits) == bits ? 0 : int(SQLB_STATE_CONFLICT);
    }
    SQLB_STATE_ENTRY e[2]{};
    e[0].poolId = poolId;
    if (operation == kOpClear) {
        e[0].clearStates = bits;
        e[0].operation = SQLB_STATE_CLEAR;
    } else if (operation == kOpReplace) {
        // Only this operation uses `current`; clear and test ignore it.
        e[0].clearStates = current;
        e[0].setStates = bits;
        e[0].operation = SQLB_STATE_FORCE;
    } else {
        // Returned directly, so an unknown operation stays an error, while the same code from
        // sqlbTestSetDatapoolState below becomes 0.
        return SQLB_STATE_REQUEST_NOT_VALID;
    }
    // The closing entry is included in the count of 2 passed below.
    e[1].poolId = SQLB_STATE_END_OF_LIST;
    const int rc = sqlbTestSetDatapoolState(globals, e, 2);
    return rc == int(SQLB_STATE_REQUEST_NOT_VALID) ? 0 : rc;
}

// The result is dropped, so a failed diagnostic write can't replace the caller's own return code.
void report(const char* message, int32_t number, intptr_t value, int line) {
    (void)sqluReportErrToDiag(message, number, value, line, kModule);
}

void traceLine(uint32_t function, uint32_t probe, const char* text) {
    // The component fills the high 16 bits of the trace id, so `function` must fit in the low 16.
    if (SQLT_WANTS_DATA(SQLU_COMPONENT))
        sqltData(uint32_t(SQLU_COMPONENT) << 16 | function, probe, std::strlen(text), text);
}

// Uses the object's table ids, not its own pool and object ids, which may differ.
int fixTable(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, SQLD_TCB** tcb) {
    return sqldFixTCB(agent, object.tablePoolId, object.tableObjectId, 0, 0, tcb);
}

}  // namespace sqluvtl

namespace sqluvtl {

bool catalogClosed(sqle_agent_privatecb* agent, int rc) {
    // Both conditions are needed: outside restart a missing descriptor remains an error.
    return rc == int(SQLD_TCB_NOT_FOUND) && sqlpRecMode(agent) == SQLP_REC_MODE_RESTART;
}

// `desc` must not be `object` itself, because it is cleared before the fields are copied.
int objectDescriptor(sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC& object, SQLB_OBJECT_DESC* desc) {
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    *desc = SQLB_OBJECT_DESC{};
    desc->poolId = object.poolId;
    desc->objectId = object.objectId;
    desc->tablePoolId = object.tablePoolId;
    desc->tableObjectId = object.tableObjectId;
    desc->kind = object.kind;
    desc->lifeLSN = object.lifeLSN;
    return sqlbSetupObjDesc(desc, view.globals);
}

int checkObject(sqle_agent_privatecb* agent, const SQLP_LSN& lsn, const SQLB_OBJECT_DESC& object, int32_t poolStatus,
                int32_t* replay, int32_t* comparison, SQLD_RECOV_INFO* recovery, int32_t* unavailable, int32_t strict,
                int32_t equalAllowed, int32_t kind1Exception) {
    SQLP_LSN life{};
    *comparison = 0;
    const int rc = sqluCheckObjectReplay(agent, &lsn, &object, &life, comparison, poolStatus, replay, recovery,
                                         unavailable, strict, equalAllowed, kind1Exception);
    // Any other answer, success included, is final, with the outputs as sqluCheckObjectReplay left
    // them.
    if (!catalogClosed(agent, rc)) return rc;
    // Restart: replayed when the pool is free and the record is not older
    // than the object's life.
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    SQLB_OBJECT_DESC desc;
    SQLD_OTR otr{};
    if (int d = objectDescriptor(agent, object, &desc)) return d;
    // The record's objectLSN stands in for the life LSN. An equal LSN gives comparison 0 and, with
    // poolStatus 0, replay 1; `strict`, `equalAllowed` and `kind1Exception` play no part on this
    // path.
    if (int o = sqldoftc(view.globals, &desc, &otr, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT)) return o;
    *comparison = compareLsn(lsn, otr.objectLSN);
    *replay = *comparison >= 0 && poolStatus == 0 ? 1 : 0;
    return 0;
}

}  // namespace sqluvtl
