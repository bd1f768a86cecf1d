// Key extraction: every index's key of one stored row into the sort. The
// row is read by the data manager's reader (standard and value-compressed
// records, columns the row lacks, system defaults), so that a key holds
// exactly what the engine would index; all-zero decimals and floats of
// either zero become one canonical zero, so that equal keys compare equal.
#include <cstdio>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulpage.h"
#include "sqluloadindex.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlulisr.C";
constexpr int32_t kStepAdd = 2;

// Canonical zeros: a packed zero of any precision ends this array.
constexpr uint8_t kDecimalZero[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C};
constexpr double kDoubleZero = 0.0;
constexpr float kFloatZero = 0.0f;

void canonical(sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) return;
    if (v.type == SQLV_TYPE_DECIMAL) {
        const int n = sqlzPackedLength(v.length & 0xFF);
        const auto* d = static_cast<const uint8_t*>(v.data);
        for (int i = 0; i < n - 1; ++i)
            if (d[i]) return;
        if (d[n - 1] >> 4) return;
        v.data = const_cast<uint8_t*>(kDecimalZero + sizeof kDecimalZero - size_t(n));
    } else if (v.type == SQLV_TYPE_DOUBLE) {
        double x;
        std::memcpy(&x, v.data, sizeof x);
        if (x == 0.0) v.data = const_cast<double*>(&kDoubleZero);
    } else if (v.type == SQLV_TYPE_REAL) {
        float x;
        std::memcpy(&x, v.data, sizeof x);
        if (x == 0.0f) v.data = const_cast<float*>(&kFloatZero);
    }
}

int unsupported(sqlucacb* c, uint16_t type) {
    char text[64];
    std::snprintf(text, sizeof text, "Unsupported data type (%d)", int(type));
    (void)sqluReportErrToDiag(text, SQLU_SQLCODE_INTERNAL, type, __LINE__, kModule);
    const std::string token = std::to_string(type);
    const char* t = token.c_str();
    (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &t, "SQLULISR", c->pSqlca, 1);
    return SQLU_SQLCODE_INTERNAL;
}

// The key data an outside library gets: the row state, the page (most
// significant byte first), the slot, the flag byte, then include columns.
int keyData(sqlucacb* c, const SQLD_IDEF& def, const sqlz_value* key, uint32_t rid, uint8_t rowState, uint8_t flag,
            int32_t* length) {
    sqlulacb* acb = c->pLoadACB;
    uint8_t* d = acb->keyDataBuf;
    const uint32_t page = rid >> 8;
    d[0] = rowState;
    d[1] = uint8_t(page >> 16);
    d[2] = uint8_t(page >> 8);
    d[3] = uint8_t(page);
    d[4] = uint8_t(rid);
    d[5] = flag;
    sqluIncColsPos pos{SQLU_KEY_PREFIX, 0, d, acb->keyDataBufSize};
    uint32_t ordering = 0;
    while (ordering < def.keyCount && !(def.keys[ordering].flags & SQLD_IDEF_KEY_INCLUDE)) ++ordering;
    if (ordering < def.keyCount)
        if (int rc = sqluBuildIncColsKeydata(c, &pos, key, &def, 0)) return rc;
    *length = int32_t(pos.offset);
    *sqluSortKeyDataLength(d) = *length;
    return 0;
}

}  // namespace

extern "C" int sqlulGenIndexKeys(struct sqlucacb* c, sqlz_value* rowValues, uint32_t rid, const uint8_t* record,
                                 uint32_t length, uint8_t rowState) {
    sqlulacb* acb = c->pLoadACB;
    const SQLD_TCB* table = c->tableTCB;
    // A table with dimensions: a row this load placed is in the sort with
    // every key once; the scan of the table's earlier blocks meets it
    // again where the load went on filling a block of an earlier load. Its
    // rows do not follow the table's in row-id order, so the sort tells a
    // unique key's row of the table, which stays, by its origin.
    const int source = table->dimensionCount > 0 ? sqluMDCRowSource(c, rid) : SQLU_MDC_ROW_OF_TABLE;
    if (source == SQLU_MDC_ROW_PLACED) return 0;
    // A block index's key names the block's first row, once per block the
    // load places rows in (a row read back from the table gives it too: the
    // index takes a {key, block} it holds as done). Every other index's key
    // names the row.
    const bool blockKeys = table->dimensionCount == 0 || sqluMDCBlockKeysDue(c);
    if (!blockKeys) {
        // Most rows of a table with dimensions and only its block indexes give
        // no key: their values are not taken from the record.
        bool anyKey = false;
        for (uint32_t i = 0; i < table->indexCount && !anyKey; ++i)
            anyKey = !(table->indexDefs[i].flags & SQLD_IDEF_BLOCK);
        if (!anyKey) return 0;
    }
    const uint32_t blockPages = table->extentSize ? table->extentSize : 1;
    const uint32_t blockRid = (rid >> 8) / blockPages * blockPages << 8;
    if (int rc = sqldRowToValues(table, record, length, rowValues, table->columnCount)) {
        (void)sqluReportErrToDiag("sqldRowToValues", rc, int32_t(rid), __LINE__, kModule);
        sqluMapReasonCode(c->pAgentCB, c->pSqlca, "SQLULISR", rc);
        return rc;
    }
    const uint8_t flag = rowState && acb->shadowSwitch ? 4 : 0;
    const bool ofTheLoad = source == SQLU_MDC_ROW_PLACING || source == SQLU_MDC_ROW_OF_LOAD;
    if (acb->sortChoice == 0) {
        auto* sort = static_cast<sqluDMSortCB*>(acb->sortHandle);
        sort->rowOrigin = rowState || ofTheLoad ? 1 : 0;
        sqluDMSortSetRowId(sort, rid, flag, 0);
    }
    // The outside library orders equal keys by their key data, whose first
    // byte is the row state: a row of the load takes 1 there, so that the
    // table's row of a unique key comes first and stays, as the origin
    // orders them in the data-manager sort.
    const uint8_t stateByte = rowState ? rowState : ofTheLoad ? 1 : 0;
    sqlz_value* key = acb->keyValues;
    for (uint32_t i = 0; i < table->indexCount; ++i) {
        const SQLD_IDEF& def = table->indexDefs[i];
        const bool block = (def.flags & SQLD_IDEF_BLOCK) != 0;
        if (block && !blockKeys) continue;
        if (block && acb->sortChoice == 0)
            sqluDMSortSetIndexRowId(static_cast<sqluDMSortCB*>(acb->sortHandle), int32_t(i), blockRid, flag);
        for (uint32_t k = 0; k < def.keyCount && k < SQLD_IDEF_MAX_KEYS; ++k) {
            key[k] = rowValues[def.keys[k].column];
            if (sqlvCompareTypeOf(key[k].type, 0, SQLV_COLLATE_BINARY) == SQLV_COMPARE_NONE)
                return unsupported(c, key[k].type);
            canonical(key[k]);
        }
        int32_t dataLength = 0;
        if (acb->sortChoice == 1)
            if (int rc = keyData(c, def, key, block ? blockRid : rid, stateByte, flag, &dataLength)) return rc;
        const int rc = acb->sortFuncs.add(acb->sortHandle, key, acb->keyDataBuf, SQLU_SORT_KEYDATA_TYPE, dataLength,
                                          int32_t(i));
        if (rc) {
            (void)sqluReportErrToDiag("sqluSortAdd", rc, int32_t(i), __LINE__, kModule);
            (void)sqlulSortSqlca(c, kStepAdd, rc, c->pSqlca);
            return rc;
        }
    }
    return 0;
}
