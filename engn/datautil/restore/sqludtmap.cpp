// The token map of a restored table space and the truncation of the
// objects it does not name.
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqlubagt.h"
#include "sqlubufman.h"
#include "sqluint.h"
#include "tokenmap.h"

namespace {

constexpr uint32_t kFnAdd = 2321, kFnDrop = 2322;

// The object kinds of a table in the agent's order, and the storage kind
// each is truncated as.
struct TruncatedKind {
    uint8_t imageKind;
    uint8_t storageKind;
};
constexpr TruncatedKind kKinds[] = {{0, 0}, {1, 1}, {2, 2}, {16, 3}, {4, 4}, {6, 5}};

// Grows the map until `objectId` fits: 0, or SQLO_NO_MEMORY with the map unchanged.
int growMap(SQLUD_TABLESPACE_DETAILS& d, uint32_t objectId) {
    uint32_t length = d.tokenMap ? d.mapLength : SQLUD_TOKEN_MAP_FIRST;
    while (length <= objectId) length *= 2;
    auto* map = static_cast<uint8_t*>(std::realloc(d.tokenMap, length));
    if (!map) return SQLO_NO_MEMORY;
    const uint32_t old = d.tokenMap ? d.mapLength : 0;
    std::memset(map + old, 0, length - old);
    d.tokenMap = map;
    d.mapLength = length;
    return 0;
}

bool nothingToTruncate(int rc) { return rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND; }

void freeMap(SQLUD_TABLESPACE_DETAILS& d) {
    std::free(d.tokenMap);
    d.tokenMap = nullptr;
    d.mapLength = 0;
}

// Truncates the objects of one table space the map does not name: the first failure.
int32_t truncateUnnamed(SQLU_BAGT_CB* agent, SQLUD_TABLESPACE_DETAILS& d) {
    uint32_t highest = d.highestObjectId;
    if (!d.tokenMap) d.highestObjectId = 0;
    int32_t first = 0;
    for (uint32_t id = 2; id <= highest; ++id) {
        for (const TruncatedKind& k : kKinds) {
            if (id < d.mapLength && (d.tokenMap[id] & sqludTokenBit(k.imageKind))) continue;
            SQLB_OBJECT_DESC object{};
            object.poolId = object.tablePoolId = d.poolId;
            object.objectId = object.tableObjectId = uint16_t(id);
            object.kind = k.storageKind;
            int rc = sqlbSetupObjDesc(&object, agent->rst.storage);
            if (rc == 0) rc = sqlbTruncateObject(&object, 0, agent->rst.storage, SQLB_TRUNCATE_RELEASE);
            if (rc == 0 || nothingToTruncate(rc)) continue;
            if (first == 0) first = sqluSetErrZrc(kFnDrop, 10, 20, &agent->errorRecord, rc);
        }
    }
    return first;
}

}  // namespace

uint8_t sqludTokenBit(uint8_t kind) {
    switch (kind) {
    case 0: return 1u << 0;
    case 1: return 1u << 1;
    case 2:
    case 17: return 1u << 2;
    case 16: return 1u << 3;
    case 4: return 1u << 4;
    case 6: return 1u << 5;
    default: return kind < 8 ? uint8_t(1u << kind) : 0;
    }
}

extern "C" KVT_EXPORT int32_t sqludAddObjectToTokenMap(SQLU_BUFMAN_CB* bm, SQLUD_TABLESPACE_DETAILS* d,
                                                       const sqluboh* object) {
    // A table space without details keeps no token map.
    if (!d) return 0;
    const uint32_t id = object->objectNumber;
    (void)sqloxltcEx(&d->latch);
    int32_t code = 0;
    if (bm->agent->rst.keepTokenMaps) {
        if (!d->tokenMap || id >= d->mapLength) {
            if (!d->tokenMap) {
                d->previousHighest = d->highestObjectId;
                d->highestObjectId = 0;
            }
            const uint32_t probe = d->tokenMap ? 20 : 10;
            if (const int rc = growMap(*d, id)) code = sqluSetErrZrc(kFnAdd, probe, probe, &bm->errorRecord, rc);
        }
        if (code == 0) d->tokenMap[id] |= sqludTokenBit(object->type);
    }
    if (code == 0 && d->highestObjectId < id) d->highestObjectId = id;
    (void)sqloxultEx(&d->latch);
    return code;
}

extern "C" KVT_EXPORT int32_t sqludDropObjectsFromTokenMap(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    int32_t first = 0;
    for (uint32_t i = 0; i < r.detailCount; ++i) {
        SQLUD_TABLESPACE_DETAILS& d = r.details[i];
        const bool incomplete = !d.tokenMap && d.objectsRestored != d.objectsExpected;
        if (!d.leaveAlone && d.poolType == SQLB_POOL_SMS && !incomplete) {
            const int32_t code = truncateUnnamed(agent, d);
            if (first == 0) first = code;
        }
        freeMap(d);
    }
    return first;
}
