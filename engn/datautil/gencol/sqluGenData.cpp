// Gendata: the identity values a partitioning agent generated travel to
// the loading agents behind the rows of a data buffer. Each row's record is
// written downward from the block's end (a status byte per carried column,
// the value below it) and read backward; a formatter takes a buffer's block
// into its cache, and a row left unread when the next buffer comes waits in
// the spill cache. Every position is checked before a byte is read or
// written: a block or record that does not fit is refused with -2038.
#include <cstring>

#include "sqlca.h"
#include "sqld.h"
#include "sqluGenColMgr.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluint.h"
#include "sqlv.h"

namespace {

constexpr const char* kProbe = "SQLUGENC";
constexpr const char* kModule = "sqluGenData";

int refuse(sqlca* ca, const char* text, int32_t value, int line) {
    if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, SQLU_SQLCODE_INTERNAL, kProbe, {text});
    sqluReportErrToDiag(text, SQLU_SQLCODE_INTERNAL, value, line, kModule);
    return SQLU_SQLCODE_INTERNAL;
}

int noMemory(sqlca* ca, const char* text, int line) {
    if (ca && ca->sqlcode >= 0) sqluCatSqlca(ca, SQLU_SQLCODE_NO_MEMORY, kProbe, {});
    sqluReportErrToDiag(text, SQLU_SQLCODE_NO_MEMORY, 0, line, kModule);
    return SQLU_SQLCODE_NO_MEMORY;
}

// A carried value's bytes in the record, from the column's catalog type
// and length: DECIMAL (precision + 2) / 2, else the length; -1 for one
// that cannot travel.
int32_t recordWidth(int32_t type, int32_t length) {
    const int32_t w = type == SQLV_TYPE_DECIMAL ? sqlzPackedLength(length & 0xFF) : length;
    return w > 0 && w < SQLU_GENDATA_CARRIED_RECORD ? w : -1;
}

// The bytes a value takes when written: a SMALLINT column's INTEGER value
// as its low 16 bits, a value of a fixed type its type's width.
int32_t valueWidth(int32_t columnType, int32_t columnLength, const sqlz_value& v) {
    if (columnType == SQLV_TYPE_SMALLINT && v.type == SQLV_TYPE_INTEGER) return 2;
    switch (v.type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER: return 4;
    case SQLV_TYPE_BIGINT: return 8;
    case SQLV_TYPE_DECIMAL: return recordWidth(SQLV_TYPE_DECIMAL, v.length);
    default: return recordWidth(columnType, sqluGenColLength(columnType, columnLength));
    }
}

}  // namespace

int sqluGenColCopyValues(sqluGenColMgr* m, const sqluTableInfo* info, const sqlz_value* values, uint8_t* end,
                         const int32_t* generatedFlags, int32_t* bytes) {
    *bytes = 0;
    uint8_t* at = end;
    for (int32_t i = 0; i < m->generatedCount; ++i) {
        const int32_t c = m->GenColPos[i];
        if (!(m->GenColFlags[c] & SQLU_GENCOL_CARRIED)) continue;
        const sqlz_value& v = values[c];
        uint8_t status = SQLU_GENDATA_NOT_GENERATED;
        if (generatedFlags && generatedFlags[c] == 1) status = (v.flags & SQLZ_VALUE_NULL) ? SQLU_GENDATA_NULL : SQLU_GENDATA_VALUE;
        int32_t width = 0;
        if (status == SQLU_GENDATA_VALUE) {
            width = valueWidth(info->columnTypes[c], info->columnLengths[c], v);
            if (width < 0 || !v.data) return refuse(nullptr, "Unexpected gen data size.", c, __LINE__);
        }
        *--at = status;
        if (width > 0) {
            at -= width;
            // Little-endian integers: the low 16 bits of an INTEGER are its first two bytes.
            std::memcpy(at, v.data, size_t(width));
        }
        *bytes += 1 + width;
    }
    return 0;
}

int sqluGenDataCacheNext(sqluGenColMgr* m, const sqluTableInfo* info, int32_t f, int32_t skip, sqlz_value* values,
                         sqlca* ca) {
    if (!m->infoList || f < 0 || f >= m->formatterCount) return refuse(ca, "Incorrect gendata cache state.", f, __LINE__);
    sqluGenColFmtInfo& e = m->infoList[f];
    const bool spill = e.cacheState == 2;
    if (e.cacheState != 1 && !spill) return refuse(ca, "Incorrect gendata cache state.", e.cacheState, __LINE__);
    const uint8_t* buffer = spill ? e.spillCache : e.gendataCache;
    int32_t& position = spill ? e.spillUsed : e.cacheUsed;
    const int32_t limit = spill ? m->carriedRecordSize : SQLU_GENDATA_CACHE_SIZE;
    if (position < 0 || position > limit) return refuse(ca, "Bad gendata cache offset.", position, __LINE__);
    if (buffer && m->generatedCount > 0) {
        for (int32_t i = 0; i < m->generatedCount; ++i) {
            const int32_t c = m->GenColPos[i];
            if (!(m->GenColFlags[c] & SQLU_GENCOL_CARRIED)) continue;
            sqlz_value& v = values[c];
            v.type = uint16_t(info->columnTypes[c]);
            v.length = sqluGenColLength(info->columnTypes[c], info->columnLengths[c]);
            if (position < 1) return refuse(ca, "Bad gendata cache offset.", position, __LINE__);
            const uint8_t status = buffer[--position];
            if (status == SQLU_GENDATA_VALUE) {
                const int32_t width = recordWidth(info->columnTypes[c], v.length);
                if (width < 0 || position < width) return refuse(ca, "Bad gendata cache offset.", position, __LINE__);
                position -= width;
                if (!skip) {
                    if (!v.data) return refuse(ca, "Bad gendata cache offset.", c, __LINE__);
                    std::memcpy(v.data, buffer + position, size_t(width));
                    v.flags = 0;
                }
            } else if (status == SQLU_GENDATA_NULL) {
                if (!skip) v.flags |= SQLZ_VALUE_NULL;
            } else if (status != SQLU_GENDATA_NOT_GENERATED) {
                return refuse(ca, "Bad gendata status.", status, __LINE__);
            }
        }
    }
    if (spill) {
        if (position != 0) return refuse(ca, "Bad gendata cache offset.", position, __LINE__);
        e.cacheState = 1;
    } else if (position == 0) {
        e.cacheState = 0;
    }
    e.rowConsumed = 1;
    return 0;
}

int sqluGenDataCacheAlloc(sqluGenColMgr* m, sqle_agent_privatecb*, int32_t f, const uint8_t* buffer,
                          int32_t dataLength, int32_t gendataLength, sqlca* ca) {
    if (!m->infoList || f < 0 || f >= m->formatterCount)
        return refuse(ca, "Unexpected gen data cache status.", f, __LINE__);
    sqluGenColFmtInfo& e = m->infoList[f];
    if (!e.gendataCache) {
        void* b = nullptr;
        if (sqlogmblk(nullptr, SQLU_GENDATA_CACHE_SIZE, 0, &b) != 0 || !b)
            return noMemory(ca, "Error allocating gen data cache.", __LINE__);
        std::memset(b, 0, SQLU_GENDATA_CACHE_SIZE);
        e.gendataCache = static_cast<uint8_t*>(b);
        const size_t spill = size_t(m->carriedRecordSize > 0 ? m->carriedRecordSize : 1);
        if (sqlogmblk(nullptr, spill, 0, &b) != 0 || !b)
            return noMemory(ca, "Error allocating gen spill cache.", __LINE__);
        std::memset(b, 0, spill);
        e.spillCache = static_cast<uint8_t*>(b);
    }
    // A block above the cache would overflow it: refused before any copy.
    if (gendataLength < 0 || gendataLength > SQLU_GENDATA_CACHE_SIZE || dataLength < 0 || !buffer)
        return refuse(ca, "Unexpected gen data size.", gendataLength, __LINE__);
    if (e.cacheState == 1) {
        // One row left unread: it waits in the spill cache, read first.
        if (e.cacheUsed == 0 || uint32_t(e.cacheUsed) > uint32_t(m->carriedRecordSize))
            return refuse(ca, "Unexpected gen data size.", e.cacheUsed, __LINE__);
        std::memcpy(e.spillCache, e.gendataCache, size_t(e.cacheUsed));
        e.spillUsed = e.cacheUsed;
        e.cacheState = 2;
    } else if (e.cacheState != 0) {
        return refuse(ca, "Unexpected gen data cache status.", e.cacheState, __LINE__);
    }
    std::memcpy(e.gendataCache, buffer + dataLength, size_t(gendataLength));
    e.cacheUsed = gendataLength;
    if (e.cacheState == 0) e.cacheState = 1;
    return 0;
}

int sqluHasLongColumns(int32_t* hasLob, int32_t* hasLong, int32_t* hasDatalink, const SQLD_TCB* tcb) {
    *hasLob = *hasLong = *hasDatalink = 0;
    for (uint32_t i = 0; tcb && tcb->columns && i < tcb->columnCount; ++i) {
        switch (tcb->columns[i].type) {
        case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_DBCLOB: *hasLob = 1; break;
        case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_LONG_VARGRAPHIC: *hasLong = 1; break;
        case SQLV_TYPE_DATALINK: *hasDatalink = 1; break;
        default: break;
        }
    }
    return 0;
}

int sqluGenColNoop(...) { return 0; }
