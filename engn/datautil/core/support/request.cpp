// sqlu_build_request and sqlu_build_UCintfc: an internal SQL request of a
// utility into the engine's request block or into the agent's UC interface.
// The block's entries are the engine's native {length, kind, pointer}
// records, by index: entry n of the 32-bit layout (at 20 + 12 n) is
// triplet n here, since a 4-byte pointer cannot be kept on 64 bits.
#include <cstring>

#include "kvtexport.h"
#include "sqle.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kProbe = "SQLUVUTL";
constexpr uint32_t kUcClearedOptions = 0x00000040 | 0x00000100 | 0x04000000;
constexpr uint32_t kUcCommitOption = 0x2;
constexpr uint32_t kInlineName = SQLR_UC_INLINE_NAME;
constexpr uint32_t kKindLockInput = 0x40000007;
constexpr uint32_t kKindInput4 = 0x40000002;

// Triplet n of the block from its offset in the 32-bit layout.
constexpr int at(int offset) { return (offset - SQLE_KVTRA_HEADER_SIZE) / SQLE_KVTRA_TRIPLET_SIZE; }

uint32_t valueOf(const void* p) {
    uint32_t v = 0;
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}

void put(sqle_kvtra* r, int index, uint32_t length, uint32_t kind, const void* data) {
    r->triplet[index] = {length, kind, const_cast<void*>(data)};
}

int refuse(sqle_agent_privatecb* agent, const char* schema, const char* table, int32_t type, sqlca* ca) {
    (void)sqluLogErrData("req_type", &type, sizeof type, SQLT_LEVEL_SEVERE);
    if (schema) (void)sqluLogErrData("schema", schema, strnlen(schema, 128), SQLT_LEVEL_SEVERE);
    if (table) (void)sqluLogErrData("table name", table, strnlen(table, 128), SQLT_LEVEL_SEVERE);
    if (agent) (void)sqluLogErrData("ACB", agent, sizeof *agent, SQLT_LEVEL_SEVERE);
    const sqluv_sqlca_token token{&type, SQLUV_TOKEN_INT};
    sqluv_update_sqlca(SQLU_SQLCODE_SYSTEM_ERROR, kProbe, 1, &token, ca);
    return SQLU_SQLCODE_SYSTEM_ERROR;
}

bool known(int32_t type, bool uc) {
    switch (type) {
        case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 15: case 35: case 78: return true;
        case 36: case 44: return uc;
        default: return false;
    }
}

// The entries a type fills: the block must hold them (its count).
int entriesOf(int32_t type) {
    switch (type) {
        case 9: case 10: case 78: return at(128) + 1;
        case 35: return at(176) + 1;
        case 11: case 12: return 1;
        default: return at(92) + 1;
    }
}

}  // namespace

extern "C" KVT_EXPORT int sqlu_build_request(sqle_agent_privatecb* agent, const char* schema, const char* table,
                                             int32_t type, void* d5, void* d6, void* d7, void* d8, void*, sqlca* ca,
                                             sqle_kvtra* r, void* d11, void* d12, void* d13, void* d14, void* d15) {
    if (!known(type, false)) return refuse(agent, schema, table, type, ca);
    // Entries are never written past the block the caller made.
    if (r->count < entriesOf(type)) {
        (void)sqluReportErrToDiag("request block too small", r->count, type, __LINE__, "sqluvutl.C");
        return refuse(agent, schema, table, type, ca);
    }
    std::memcpy(r->eyeCatcher, SQLE_KVTRA_EYECATCHER, sizeof r->eyeCatcher);
    r->totalLength = SQLE_KVTRA_TRIPLET_SIZE * r->count + SQLE_KVTRA_HEADER_SIZE;
    r->releaseLevel = SQLE_KVTRA_RELEASE;
    r->secondWord = SQLE_KVTRA_SECOND_WORD;
    r->requestType = uint16_t(type);
    put(r, 0, sizeof(sqlca), SQLE_KVTRA_SQLCA, ca);
    switch (type) {
        case 5: case 6: case 7: case 15: case 9: case 10:
            put(r, at(44), 11, SQLE_KVTRA_U32_IN, d15);
            put(r, at(56), 2, SQLE_KVTRA_U16_IN, d12);
            put(r, at(68), valueOf(d8), SQLE_KVTRA_TEXT_IN, d7);
            put(r, at(80), valueOf(d6), SQLE_KVTRA_TEXT_IN, d5);
            put(r, at(92), 8, SQLE_KVTRA_TEXT_IN, d11);
            if (type == 9 || type == 10) put(r, at(128), valueOf(d14), SQLE_KVTRA_TEXT_IN, d13);
            break;
        case 35:
            put(r, at(80), schema ? uint32_t(std::strlen(schema)) : 0, SQLE_KVTRA_TEXT_IN, schema);
            put(r, at(128), table ? uint32_t(std::strlen(table)) : 0, SQLE_KVTRA_TEXT_IN, table);
            put(r, at(140), 2, SQLE_KVTRA_U16_OUT, d5);
            put(r, at(152), 2, SQLE_KVTRA_U16_OUT, d6);
            put(r, at(164), 4, SQLE_KVTRA_U32_OUT, d7);
            put(r, at(176), 2, SQLE_KVTRA_U16_OUT, d8);
            break;
        case 78: put(r, at(128), 28, SQLE_KVTRA_U32_INOUT, d5); break;
        default: break;  // 11, 12: the header only
    }
    return 0;
}

namespace {

// The UC interface's request area is the engine's (SQLR_UC_NAMED_REQUEST):
// the engine's file-id lookup reads it.
using UcArea = SQLR_UC_NAMED_REQUEST;
static_assert(sizeof(UcArea) <= sizeof(SQLE_UC_INTERFACE::request), "the area fits the interface");

// A name shorter than 19 bytes is copied inline; a longer one is kept by its address.
void firstName(UcArea& a, const char* name, uint32_t length) {
    a.name1Length = uint16_t(length);
    if (!name) return;
    if (length < kInlineName) std::memcpy(a.name1Inline, name, length);
    else a.name1Long = name;
}

void entry(UcArea& a, uint32_t length, uint32_t kind, const void* data) {
    if (a.entryCount < SQLR_UC_ENTRIES) a.entries[a.entryCount++] = {length, kind, data};
}

}  // namespace

extern "C" KVT_EXPORT int sqlu_build_UCintfc(sqle_agent_privatecb* agent, const char* schema, const char* table,
                                             int32_t type, void* d5, void* d6, void* d7, void* d8, void*, sqlca* ca,
                                             SQLE_UC_INTERFACE* uc, void* d11, void* d12, void* d13, void* d14,
                                             void* d15) {
    if (!known(type, true)) return refuse(agent, schema, table, type, ca);
    uc->staticData = sqlo_get_static_data();
    uc->relational = agent;
    uc->options &= ~kUcClearedOptions;
    uc->requestType = uint32_t(type);
    UcArea a{};
    switch (type) {
        case 5: case 6: case 7: case 15: case 9: case 10:
            firstName(a, static_cast<const char*>(d5), valueOf(d6));
            a.name2Length = uint16_t(valueOf(d8));
            a.name2 = static_cast<const char*>(d7);
            if (d11) std::memcpy(a.value8, d11, sizeof a.value8);
            if (d12) std::memcpy(&a.value2, d12, sizeof a.value2);
            if (type == 9 || type == 10) {
                a.statement = static_cast<const char*>(d13);
                a.statementValue = valueOf(d14);
            }
            break;
        case 11:
            if (valueOf(d5)) uc->options2 |= kUcCommitOption;
            break;
        case 35:
            firstName(a, schema, schema ? uint32_t(std::strlen(schema)) : 0);
            entry(a, table ? uint32_t(std::strlen(table)) : 0, SQLE_KVTRA_TEXT_IN, table);
            entry(a, 2, SQLE_KVTRA_U16_OUT, d5);
            entry(a, 2, SQLE_KVTRA_U16_OUT, d6);
            entry(a, 4, SQLE_KVTRA_U32_OUT, d7);
            entry(a, 2, SQLE_KVTRA_U16_OUT, d8);
            break;
        case 36:
            firstName(a, static_cast<const char*>(d5), valueOf(d6));
            entry(a, 4, SQLE_KVTRA_U32_IN, d7);
            break;
        case 44:
            firstName(a, static_cast<const char*>(d5), valueOf(d6));
            if (d11) {
                entry(a, uint32_t(std::strlen(static_cast<const char*>(d11))), SQLE_KVTRA_TEXT_IN, d11);
                entry(a, 2, SQLE_KVTRA_U16_IN, d12);
            }
            entry(a, 4, kKindLockInput, d13);
            entry(a, 4, kKindLockInput, d14);
            if (d15) entry(a, 4, kKindInput4, d15);
            break;
        case 78: entry(a, 28, SQLE_KVTRA_U32_INOUT, d5); break;
        default: break;  // 12: nothing more
    }
    std::memcpy(uc->request, &a, sizeof a);
    return 0;
}
