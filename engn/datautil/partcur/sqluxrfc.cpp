// The column map of a cursor ordered for a partitioned load: the
// partitioning agents find the key values at the start of every transfer
// row, in key order, without parsing the columns behind them.
#include <string.h>

#include "LdReqDesc.h"
#include "sqlz.h"
#include "sqluCGenColSection.h"
#include "sqluCrossSection.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlulxmpp.h"

namespace {

const char* const kModule = "sqluxrfc";
// A generated-column reference takes part in the key when this word is below 1.
constexpr size_t kGenColKeyWord = 48;

int32_t word(const uint8_t* key, size_t at) {
    int32_t v;
    memcpy(&v, key + at, 4);
    return v;
}
void setPosition(uint8_t* key, int32_t p) {
    memcpy(key + SQLU_PARTCOL_POSITION, &p, 4);
    memcpy(key + SQLU_PARTCOL_SOURCE, &p, 4);
}

}  // namespace

void sqluxrfcOrder(uint8_t* keys, int32_t keyCount, int32_t** arrays, int32_t arrayCount, int32_t columns) {
    bool marked[SQLU_XMPP_MAP_POSITIONS] = {};
    if (columns > SQLU_XMPP_MAP_POSITIONS) columns = SQLU_XMPP_MAP_POSITIONS;
    for (int32_t k = 0; k < keyCount; ++k) {
        uint8_t* key = keys + size_t(k) * SQLU_PART_KEY_RECORD;
        const int32_t p = word(key, SQLU_PARTCOL_SOURCE);
        // A key not in the map (or past it) has no entry in the row to move.
        if (p < 0 || p >= columns) continue;
        int32_t i = 0;
        while (i < columns && marked[i]) ++i;
        if (i >= columns) return;
        if (p != i) {
            for (int32_t a = 0; a < arrayCount; ++a)
                if (int32_t* array = arrays[a]) {
                    const int32_t t = array[i];
                    array[i] = array[p];
                    array[p] = t;
                }
            for (int32_t o = 0; o < keyCount; ++o) {
                uint8_t* other = keys + size_t(o) * SQLU_PART_KEY_RECORD;
                if (o != k && word(other, SQLU_PARTCOL_SOURCE) == i) setPosition(other, p);
            }
        }
        setPosition(key, i);
        marked[i] = true;
    }
}

int sqluxrfc(sqle_agent_privatecb*, LdReqDesc* request, sqlca* ca) {
    sqluTableInfo* info = request ? request->tableInfo : nullptr;
    sqluCrossSection* cross = request ? request->cross : nullptr;
    if (!info || !cross || cross->columnCount <= 0) return 0;
    const int32_t keyCount = info->partKeyColumns ? info->numPartKeyColumns : 0;
    const sqluCGenColSection* g = info->partGenColDefs;
    int32_t genCount = 0;
    if (info->numPartColumnsTotal > keyCount && g && g->defs.refs)
        for (int32_t r = 0; r < g->defs.refCount; ++r)
            if (word(reinterpret_cast<const uint8_t*>(&g->defs.refs[r]), kGenColKeyWord) < 1) ++genCount;
    // The columns behind a generated key join the keys in one array; their
    // new positions are copied back before it goes.
    uint8_t* keys = info->partKeyColumns;
    const int32_t total = keyCount + genCount;
    if (genCount > 0) {
        void* block = nullptr;
        if (sqlogmblk(request->pool(), size_t(total) * SQLU_PART_KEY_RECORD, 0, &block) != 0 || !block) {
            (void)sqluReportErrToDiag("", SQLU_XMPP_RC_NO_MEMORY, 0, __LINE__, kModule);
            sqlegsca(SQLU_XMPP_RC_NO_MEMORY, 0, nullptr, nullptr, ca);
            return SQLU_XMPP_RC_NO_MEMORY;
        }
        keys = static_cast<uint8_t*>(block);
        if (keyCount) memcpy(keys, info->partKeyColumns, size_t(keyCount) * SQLU_PART_KEY_RECORD);
        int32_t at = keyCount;
        for (int32_t r = 0; r < g->defs.refCount; ++r)
            if (word(reinterpret_cast<const uint8_t*>(&g->defs.refs[r]), kGenColKeyWord) < 1)
                memcpy(keys + size_t(at++) * SQLU_PART_KEY_RECORD, &g->defs.refs[r], SQLU_PART_KEY_RECORD);
    }
    const bool loadList = info->loadColumns && info->numLoadColumns >= cross->columnCount;
    int32_t* arrays[5] = {cross->fixedLengths, cross->copyFlags, cross->sourcePositions, cross->columnIndexes,
                          loadList ? info->loadColumns : nullptr};
    sqluxrfcOrder(keys, total, arrays, 5, cross->columnCount);
    if (genCount > 0) {
        if (keyCount) memcpy(info->partKeyColumns, keys, size_t(keyCount) * SQLU_PART_KEY_RECORD);
        int32_t at = keyCount;
        for (int32_t r = 0; r < g->defs.refCount; ++r)
            if (word(reinterpret_cast<const uint8_t*>(&g->defs.refs[r]), kGenColKeyWord) < 1)
                memcpy(reinterpret_cast<uint8_t*>(&g->defs.refs[r]) + SQLU_PARTCOL_POSITION,
                       keys + size_t(at++) * SQLU_PART_KEY_RECORD + SQLU_PARTCOL_POSITION, 8);
        (void)sqlofmblkEx(keys);
    }
    return 0;
}
