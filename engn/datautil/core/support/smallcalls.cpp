// The small support routines of the utilities: reason codes into an
// sqlca, the size of a media list, LSN, log and SQL-slot tests, and the
// lifeboat's release and trace dump.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sqlomem.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kProbe = "SQLUVUTL";
constexpr uint32_t kListHeader = 12;

}  // namespace

extern "C" void sqluvMapZrcToSqlca(int32_t value, int32_t code, sqlca* ca) {
    const int32_t reason = code == static_cast<int32_t>(0x85020022) ? 4 : 1;
    if (code == static_cast<int32_t>(0x80020038) || code == static_cast<int32_t>(0x8702007D) || code == -1 ||
        code == static_cast<int32_t>(0x85020022)) {
        const sqluv_sqlca_token tokens[] = {{&value, SQLUV_TOKEN_INT}, {&reason, SQLUV_TOKEN_INT}};
        sqluv_update_sqlca(-3805, kProbe, 2, tokens, ca);
        return;
    }
    const sqluv_sqlca_token token{&code, SQLUV_TOKEN_INT};
    sqluv_update_sqlca(SQLU_SQLCODE_SYSTEM_ERROR, kProbe, 1, &token, ca);
}

extern "C" int sqluvMediaListSize(const void* mediaList, uint32_t* size) {
    const auto* list = static_cast<const sqlu_media_list*>(mediaList);
    const uint64_t count = list && list->sessions > 0 ? uint64_t(list->sessions) : 0;
    uint64_t bytes = 0;
    bool known = true;
    switch (list ? list->media_type : 0) {
        case 'A': case 'O': bytes = 520; break;
        case 'C': case 'S': bytes = 260 * count; break;
        case 'D': case 'I': case 'K': case 'L': case 'P': case 'T': bytes = 220 * count; break;
        case 'Q': {
            uint32_t first = 0;
            if (list->target.other) std::memcpy(&first, list->target.other, sizeof first);
            bytes = uint64_t(first) + 9;
            break;
        }
        default: known = false;
    }
    // A size that does not fit the answer is as wrong as an unknown type
    // (the count of a list read back from a file can be anything).
    if (!known || bytes + kListHeader > UINT32_MAX) {
        if (list) (void)sqluLogErrData("list", list, kListHeader, SQLT_LEVEL_SEVERE);
        return SQLU_SQLCODE_SYSTEM_ERROR;
    }
    *size = uint32_t(bytes + kListHeader);
    return 0;
}

extern "C" int sqluvEqualsDbLSN(sqle_agent_privatecb* agent, const SQLP_LSN* lsn) {
    return agent && agent->database && std::memcmp(agent->database->sharedLsn.bytes, lsn->bytes, 6) == 0 ? 1 : 0;
}

extern "C" int sqluvLogStarted(sqle_agent_privatecb* agent) {
    SQLP_LSN first{};
    if (kvtUnitFirstLSN(agent, &first) != 0) return 0;
    for (uint8_t b : first.bytes)
        if (b) return 1;
    return 0;
}

extern "C" int sqluAuditWanted(int32_t sqlcode) {
    const uint32_t word = sqlz_krcbp ? sqlz_krcbp->auditWord : 0;
    if (word == 0) return 1;
    if (!(word & 1u) || !(word & 0x80000000u)) return 0;
    return ((word & 2u) && sqlcode < 0) || ((word & 4u) && sqlcode >= 0) ? 1 : 0;
}

extern "C" int sqluvAnySlotInUse(sqle_agent_privatecb* agent) {
    if (!agent || !agent->application) return 0;
    for (const SQLE_APP_SQL_SLOT& slot : agent->application->sqlSlots)
        if (__atomic_load_n(&slot.inUse, __ATOMIC_ACQUIRE)) return 1;
    return 0;
}

// The pools' latches, the table fix and the dynamic part are given back;
// the block is cleared unless it carries an array-input load's callback
// record, which that load's clean-up clears.
extern "C" void sqluvReleaseLifeboat(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                                     sqlu_loadapi_load_cb* lifeboat) {
    if (lifeboat->tempPoolsLatched) {
        // The count is the block's: never past its list.
        sqluvUnlatchPools(globals, lifeboat->poolIds, std::min<uint32_t>(lifeboat->poolCount, SQLU_LOAD_OBJECT_SLOTS));
        lifeboat->tempPoolsLatched = 0;
    }
    if (lifeboat->tcbFixed && lifeboat->tcb) {
        (void)sqldUnfixTCB(agent, lifeboat->tcb);
        lifeboat->tcbFixed = 0;
    }
    if (lifeboat->lifeboatRead && lifeboat->pucLifeBoatDyn) {
        (void)sqlofmblkEx(lifeboat->pucLifeBoatDyn);
        lifeboat->pucLifeBoatDyn = nullptr;
        lifeboat->lifeboatRead = 0;
    }
    if (!lifeboat->arrayCallback) *lifeboat = sqlu_loadapi_load_cb{};
}

extern "C" int sqluvDumpLifeboat(const sqlu_loadapi_load_cb* lb, uint32_t function, uint32_t probe) {
    if (!SQLT_WANTS_DATA(SQLU_COMPONENT)) return 0;
    const uint32_t id = uint32_t(SQLU_COMPONENT) << 16 | function;
    char line[256];
    auto out = [&](int n) {
        if (n > 0) sqltData(id, probe, std::strlen(line), line);
    };
    out(std::snprintf(line, sizeof line, "Pool ID: %ld", long(lb->poolId)));
    out(std::snprintf(line, sizeof line, "Object ID: %ld", long(lb->objectId)));
    out(std::snprintf(line, sizeof line, "File name for log head: %.13s", lb->logHeadFile));
    out(std::snprintf(line, sizeof line, "File name for log tail: %.13s", lb->logTailFile));
    out(std::snprintf(line, sizeof line, "Number of pools for the load table: %ld", long(lb->poolCount)));
    out(std::snprintf(line, sizeof line, "Pool ID's are: %hd, %hd, %hd, %hd, %hd, %hd", lb->poolIds[0], lb->poolIds[1],
                      lb->poolIds[2], lb->poolIds[3], lb->poolIds[4], lb->poolIds[5]));
    out(std::snprintf(line, sizeof line, "Object ID's are: %ld, %ld, %ld, %ld, %ld", long(lb->objects[0].objectId),
                      long(lb->objects[1].objectId), long(lb->objects[2].objectId), long(lb->objects[3].objectId),
                      long(lb->objects[4].objectId)));
    out(std::snprintf(line, sizeof line, "Do-cleanup flag is: %ld", long(lb->doCleanup)));
    out(std::snprintf(line, sizeof line, "Pointer to lifeboat data is: 0x%p", lb->pucLifeBoatDyn));
    out(std::snprintf(line, sizeof line, "Boolean for lifeboat read is: %ld", long(lb->lifeboatRead)));
    out(std::snprintf(line, sizeof line, "Lifeboat dynamic part size is: %ld", long(lb->lifeBoatDynSize)));
    out(std::snprintf(line, sizeof line, "Copy flag is: %ld", long(lb->copyFlag)));
    out(std::snprintf(line, sizeof line, "Operation type is: %ld", long(lb->operationType)));
    out(std::snprintf(line, sizeof line, "Pointer to backup media header is: 0x%p", lb->mediaHeader));
    out(std::snprintf(line, sizeof line, "Pointer to src location list is: 0x%p", lb->sourceList));
    out(std::snprintf(line, sizeof line, "Pointer to copy location list is: 0x%p", lb->copyList));
    out(std::snprintf(line, sizeof line, "Pointer to TCB is: 0x%p", static_cast<const void*>(lb->tcb)));
    out(std::snprintf(line, sizeof line, "Boolean for TCB fixed is: %ld", long(lb->tcbFixed)));
    out(std::snprintf(line, sizeof line, "Boolean for temp pools latched is: %ld", long(lb->tempPoolsLatched)));
    out(std::snprintf(line, sizeof line, "Old app status is: %ld", long(lb->oldAppStatus)));
    return 0;
}
