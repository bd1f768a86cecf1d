// Row formatting: one input row's values into the table's stored row, in
// the data manager's record format, built in place in the formatter's
// record-list buffer and linked into its record list. Three builders: the
// engine's fast formatters, the same after the FASTPARSE conversions of
// dates, times, timestamps and decimals, and the load's own record
// builders for tables with large-object, long or DATALINK columns.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqlurowfmt.h"
#include "sqlv.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqlulisr.C";
constexpr const char* kProbe = "SQLULISR";
constexpr uint32_t kTraceFormat = (uint32_t(SQLU_COMPONENT) << 16) | 1351;

void trace(const char* text) {
    if (SQLT_WANTS_ERROR(SQLU_COMPONENT)) sqltError(kTraceFormat, __LINE__, std::strlen(text), text);
}

// Both codes of a pair give one base kind, so 968 and 969 both become SQLV_TYPE_DBCLOB. A type
// outside the three pairs passes through unchanged, which lets the caller run this over every
// column.
uint16_t baseKind(uint16_t type) {
    switch (type) {
    case 960: case 961: return SQLV_TYPE_BLOB;
    case 964: case 965: return SQLV_TYPE_CLOB;
    case 968: case 969: return SQLV_TYPE_DBCLOB;
    default: return type;
    }
}

// Formats LOB locator kinds as their base kinds for the time of one build.
class LocatorKinds {
public:
    // Construction changes nothing. Only begin() rewrites the types, so an instance whose begin()
    // was not called or failed leaves the descriptors alone when it is destroyed.
    LocatorKinds(sqlulFRMCB* frm, int32_t columns) : frm_(frm), columns_(columns) {}
    int begin(SQLO_MEM_POOL pool) {
        void* block = nullptr;
        if (sqlogmblk(pool, sizeof(uint16_t) * size_t(columns_), 0, &block) != 0 || !block) {
            sqluReportErrToDiag("sqlogblk failed!", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, kModule);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        types_ = static_cast<uint16_t*>(block);
        for (int32_t i = 0; i < columns_; ++i) {
            sqlz_value& v = frm_->valueDescs[i].value;
            // The type is saved before it is overwritten, because the destructor has only this
            // array to restore the descriptors from.
            types_[i] = v.type;
            v.type = baseKind(v.type);
        }
        return 0;
    }
    ~LocatorKinds() {
        if (!types_) return;
        for (int32_t i = 0; i < columns_; ++i) frm_->valueDescs[i].value.type = types_[i];
        (void)sqlofmblkEx(types_);
    }

private:
    sqlulFRMCB* frm_;
    int32_t columns_;
    uint16_t* types_ = nullptr;
};

int engineFormat(const SQLD_TCB* t, SQLD_VALUE* const* values, uint32_t count, uint8_t* record, uint32_t room,
                 uint32_t* length) {
    return (t->flags & SQLD_TCB_VALUE_COMPRESSION) ? sqldFastFormatValCompress(t, values, count, record, room, length)
                                                   : sqldFastFormatFixedVar(t, values, count, record, room, length);
}

// A value with no data pointer or with length 0 counts as blank too, since the loop body then
// never runs.
bool blank(const sqlz_value& v) {
    const char* p = static_cast<const char*>(v.data);
    for (int16_t i = 0; p && i < v.length; ++i)
        if (p[i] != ' ') return false;
    return true;
}

// One conversion-list column's FASTPARSE conversion into `out`.
int fastParse(const SQLU_CONV_ENTRY& e, const sqlz_value& v, uint8_t* out) {
    // The text is passed with its length and need not end in a zero byte here. Decimals do not
    // come this way: convert() sends them to sqlrxciu even under FASTPARSE, so a decimal entry
    // would end in the default case.
    const char* text = static_cast<const char*>(v.data);
    int rc = 0;
    switch (e.type) {
    case SQLV_TYPE_DATE:
        rc = sqlvdate(text, uint32_t(v.length), out, nullptr);
        if (rc) trace("sqluFastA2Date() failed.");
        return rc;
    case SQLV_TYPE_TIME:
        rc = sqlulParseTime(text, v.length, out);
        if (rc) trace("sqluFastA2Time() failed.");
        return rc;
    case SQLV_TYPE_TIMESTAMP:
        rc = sqlulParseTimestamp(text, v.length, out);
        if (rc) trace("sqluFastA2TStamp() failed.");
        return rc;
    default:
        sqluReportErrToDiag("Unexpected column type for FASTPARSE.", SQLU_SQLCODE_INTERNAL, e.type, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
}

// Turns the descriptor of conversion entry k into the column's own type, in place. The result
// bytes lie in the formatter block, so they are still there when the row is built after this
// returns; the caller must save the descriptor beforehand and put it back afterwards.
int convert(sqlucacb* c, sqlulFRMCB* frm, int32_t k) {
    const SQLU_CONV_ENTRY& e = c->pLoadACB->convList[k];
    sqlz_value& v = frm->valueDescs[e.column].value;
    uint8_t* out = frm->convBytes[k];
    const bool fast = e.type != SQLV_TYPE_DECIMAL && c->fileTypeMods && c->fileTypeMods->fastParse;
    // A value already in the target type needs no work. For a decimal the length word must match
    // as well, otherwise the value is converted from one decimal form to the other.
    if (v.type == e.type && (e.type != SQLV_TYPE_DECIMAL || v.length == e.length)) return 0;
    if (v.flags & SQLZ_VALUE_NULL) {
        // A null keeps its flags and takes on the column's type and length, without a data
        // pointer, so no parser sees it.
        v = sqlz_value{e.type, e.length, v.flags, v.codepage, nullptr};
        return 0;
    }
    int rc = 0;
    if (fast) {
        // Under FASTPARSE, empty or all-blank text is not parsed: all 16 output bytes become zero
        // and the value is not marked null.
        if (v.length == 0 || blank(v)) std::memset(out, 0, sizeof frm->convBytes[k]);
        else rc = fastParse(e, v, out);
    } else {
        sqlz_value target{e.type, e.length, 0, v.codepage, out};
        rc = sqlrxciu(nullptr, &v, &target);
        if (rc) trace("sqlrxciu()");
    }
    // On failure the descriptor still holds the reader's value; it is switched to the output bytes
    // only after a successful conversion.
    if (rc != 0) return rc;
    v = sqlz_value{e.type, e.length, uint16_t(v.flags & ~SQLZ_VALUE_NULL), v.codepage, out};
    return 0;
}

// The used size of the record's buffer once the record holds `length`.
void account(SQLU_RECLIST_REC* rec) {
    SQLU_TBUF* b = rec->buffer;
    // The size is set from the record's own position, not added to the old one. With the 64-byte
    // header, length 100 takes (64 + 4 + 100 + 7) rounded down to a multiple of 8, that is 168
    // bytes; a rejected record of length 0 still takes 72.
    b->usedSize = int32_t(reinterpret_cast<uint8_t*>(rec) - b->ptrBuffer + SQLU_RECLIST_ENTRY(rec->length));
}

}  // namespace

extern "C" int sqlulRowLevelCode(int32_t sqlcode) {
    // Both ranges include their ends: -180 rejects just the row, while -257, -300 and -902 fall
    // outside and are passed on as errors.
    return (sqlcode <= -101 && sqlcode >= -256) || (sqlcode <= -301 && sqlcode >= -899);
}

extern "C" int sqlulFormatRowConv(sqlucacb* c, sqlulFRMCB* frm, void*, uint8_t* record, uint32_t room,
                                  uint32_t* length) {
    const sqlulacb* acb = c->pLoadACB;
    const int32_t n = acb->convResult == 1 ? acb->convCount : 0;
    // All values are saved before the first conversion, so the restore loop at the end is right
    // even when a conversion in the middle fails and later entries were never touched.
    for (int32_t k = 0; k < n; ++k) frm->convSaved[k] = frm->valueDescs[acb->convList[k].column].value;
    int rc = 0;
    for (int32_t k = 0; k < n && rc == 0; ++k) rc = convert(c, frm, k);
    if (rc == 0) {
        rc = engineFormat(c->tableTCB, frm->valuePtrs, c->tableTCB->columnCount, record, room, length);
        if (rc) trace("sqldFastFormat() failed.");
    }
    // The readers' values come back on every path.
    for (int32_t k = 0; k < n; ++k) frm->valueDescs[acb->convList[k].column].value = frm->convSaved[k];
    return rc;
}

extern "C" int sqluLoadFormat(sqlucacb* c, sqlulFRMCB* frm, int32_t columns, sqlz_value* values, void* reserved,
                              void* cell, int32_t mode) {
    (void)cell;  // the MDC cell of a row is the MDC cache's
    sqlulacb* acb = c->pLoadACB;
    if (c->mdcTable && !frm->cellDir) sqluMDCFormatterCells(c, frm);
    SQLD_TCB* t = c->tableTCB;
    if (columns < 1) columns = 1;
    SQLU_RECLIST_REC* rec = nullptr;
    int rc = sqlulRecListGetSlot(frm->listTail, &rec, c, frm);
    if (rc != 0) {
        sqluReportErrToDiag("sqlulRecListGetSlot", rc, 0, __LINE__, kModule);
        return rc;
    }
    // The input's values into the descriptors of the columns it supplies.
    for (int32_t i = 0; i < frm->inputColumns && i < columns; ++i) frm->valueDescs[i].value = values[i];
    uint32_t length = 0;
    {
        // The inner block ends the locator rewrite right after the build. In FASTPARSE mode the
        // conversion's saved values already carry the base kinds, so they must be put back first
        // and the original types after them, as this nesting does.
        LocatorKinds locators(frm, columns);
        if (acb->locatorConversion) rc = locators.begin(acb->memPool);
        uint8_t* row = sqlulRecRow(rec);
        const uint32_t room = t->maxRecordLength + SQLD_ROW_HEADER_SIZE;
        if (rc == 0 && mode == SQLU_FORMAT_FASTPARSE) {
            rc = sqlulFormatRowConv(c, frm, reserved, row, room, &length);
            if (rc) trace("Fast form with conv has faild.");
        } else if (rc == 0 && mode == SQLU_FORMAT_ENGINE) {
            rc = engineFormat(t, frm->valuePtrs, uint32_t(columns), row, room, &length);
            if (rc) trace("sqldFastFormat() has failed!");
        } else if (rc == 0) {
            const bool compressed = t->flags & SQLD_TCB_VALUE_COMPRESSION;
            rc = (compressed ? sqluFormatRecord2 : sqluFormatRecordA)(frm->agent, nullptr, row, frm->valuePtrs,
                                                                     uint32_t(columns), t, &length, nullptr, nullptr);
            if (rc > 0) rc = 0;  // a store warning keeps the row
            if (rc) trace("sqluLoadFormat() failed.");
        }
    }
    if (rc == 0) {
        rec->length = int32_t(length + 4);
    } else {
        // A failed row keeps its slot and is linked like any other, whatever the error, but with
        // length 0 and marked so that it is not placed.
        rec->rejected = 1;
        rec->length = 0;
    }
    // This must follow the setting of the length, which decides how much of the buffer counts as
    // used.
    account(rec);
    sqlulRecListLink(frm, rec);
    if (rc >= 0) return rc;
    const int32_t sqlcode = sqlulErrToSqlca(c, &frm->ca, kProbe, rc);
    // A row-level code becomes SQLU_RC_ROW_REJECTED, with the error already in the formatter's
    // sqlca. Another negative sqlcode is returned itself, and if the translation gives none, the
    // builder's negative code is returned, so a failure is not lost.
    return sqlulRowLevelCode(sqlcode) ? SQLU_RC_ROW_REJECTED : (sqlcode < 0 ? sqlcode : rc);
}
