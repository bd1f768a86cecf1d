// The column set-up of a formatter: one engine value descriptor per table
// column (type, length, code page), the map from input fields to table
// columns with the supplied columns first, the defaults of the columns the
// input leaves out, the USER-default length check, the pad character and
// the short list of columns that FASTPARSE and decimals convert.
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlr.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"

namespace {

constexpr const char* kModule = "sqlulini.C";
constexpr const char* kProbe = "SQLULINI";

bool unicodeDatabase(const sqluCodePageBlock* cp) {
    if (cp == nullptr) return false;
    const uint32_t p = cp->databaseCodePage;
    return p == 1200 || p == 13488 || p == 1208;
}

// The code page a column's value is held in, by its type and the database's class.
uint16_t columnCodePage(const sqlucacb* c, uint32_t column, uint16_t type) {
    const sqluCodePageBlock* cp = c->codePages;
    // The order of the tests matters: without code pages there is nothing to report, and the IXF
    // case must come before the Unicode test because it holds for any database. Missing options
    // are treated as DEL.
    if (cp == nullptr) return 0;
    const char fileType = c->pOptions ? char(c->pOptions->fileType) : SQLU_FILETYPE_DEL;
    if (type == SQLV_TYPE_GRAPHIC && fileType == SQLU_FILETYPE_IXF) return uint16_t(cp->inputCodePage);
    if (!unicodeDatabase(cp)) return 0;
    // A column without a single-byte code page, as for bit data, is not marked and keeps code page
    // 0, meaning no character code page. The same happens when there are no column flags at all.
    const bool marked = c->columnFlags && c->columnFlags[column].singleByteCodePage != 0;
    switch (type) {
    case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_CLOB:
        return marked ? uint16_t(cp->databaseSingleByte) : 0;
    case SQLV_TYPE_BLOB: return 0;
    case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: case SQLV_TYPE_LONG_VARGRAPHIC: case SQLV_TYPE_DBCLOB:
        return uint16_t(cp->databaseDoubleByte ? cp->databaseDoubleByte : cp->databaseSingleByte);
    // Types that are neither character, graphic nor BLOB get a code page only for input classes
    // above 5, the classes for which sqluFillTextCodes chooses the EBCDIC codes.
    default: return cp->inputClass > 5 ? uint16_t(cp->databaseSingleByte) : 0;
    }
}

// The input fields the load's column selection names: the table's count for the default method.
int32_t suppliedColumns(const sqlucacb* c, int32_t columns) {
    // The count comes from the selection unchecked; sqlulInitColValues compares it with the table
    // before using it.
    const sqluColumnSelection* s = c->columnSelection;
    if (s == nullptr || s->method == 'D' || s->method == 'd') return columns;
    return s->count;
}

// Handles at most one token, since it passes the address of a single length and a single pointer.
// The caller gets back the code it passed in, even if writing the message fails.
int setupError(sqlucacb* c, sqlulFRMCB* frm, int32_t code, int32_t tokenCount, const char* token, bool write) {
    const uint16_t length = token ? uint16_t(std::strlen(token)) : 0;
    (void)sqlulumw(c, code, tokenCount, tokenCount ? &length : nullptr, tokenCount ? &token : nullptr, kProbe,
                   &frm->ca, write ? 1 : 0);
    return code;
}

// The pointer arrays refer to elements of valueDescs and own nothing, so three frees are enough.
// Clearing the pointers makes a repeated call harmless.
void freeArrays(sqlulFRMCB* frm) {
    if (frm->valueDescs) (void)sqlofmblkEx(frm->valueDescs);
    if (frm->valuePtrs) (void)sqlofmblkEx(frm->valuePtrs);
    if (frm->map) (void)sqlofmblkEx(frm->map);
    frm->valueDescs = nullptr;
    frm->valuePtrs = frm->map = nullptr;
}

bool hasUserDefaults(const sqlucacb* c, uint32_t columns) {
    for (uint32_t i = 0; c->columnFlags && i < columns; ++i)
        if (c->columnFlags[i].flags & SQLU_COLUMN_USER_DEFAULT) return true;
    return false;
}

// The user the load runs for: the common area's, else the engine agent's.
std::string currentUser(const sqlucacb* c) {
    if (c->userName) return c->userName;
    // The buffer starts zeroed and a failed call yields an empty name. With length 0 no column
    // counts as too short in sqlulCheckUserDefault.
    char authid[129] = {};
    if (c->pAgentCB && sqlex_get_current_authid(c->pAgentCB, authid) == 0) return authid;
    return {};
}

// The defaulted columns after the supplied ones: -3048 for a column that needs a value.
int mapDefaulted(sqlucacb* c, sqlulFRMCB* frm, int32_t supplied, bool quiet) {
    const SQLD_TCB* t = c->tableTCB;
    // next and col start at the same value and advance together, so the map stays in table order:
    // with 3 of 5 columns supplied, entries 3 and 4 refer to columns 3 and 4.
    int32_t next = supplied;
    for (uint32_t col = uint32_t(supplied); col < t->columnCount; ++col) {
        if (sqlulColumnNeedsValue(t, col)) {
            // Messages count columns from 1, so index 2 is reported as column 3.
            const std::string number = std::to_string(col + 1);
            sqluReportErrToDiag("NOT NULL column without default not supplied", SQLU_SQLCODE_NOT_NULL_MISSING,
                                intptr_t(col), __LINE__, kModule);
            return setupError(c, frm, SQLU_SQLCODE_NOT_NULL_MISSING, 1, number.c_str(), !quiet);
        }
        frm->map[next++] = frm->valuePtrs[col];
        sqluColumnFlags* flags = c->columnFlags ? &c->columnFlags[col] : nullptr;
        // An omittable column gets no default value here and is marked as not read instead.
        // Without column flags every column takes the default path.
        if (flags == nullptr || !(flags->flags & SQLU_COLUMN_OMITTABLE)) {
            const int rc = sqluSetColumnDefault(t, col, &frm->valueDescs[col].value);
            if (rc != 0) return rc;
        } else if (!quiet) {
            flags->flags |= SQLU_COLUMN_NOT_READ;
        }
    }
    return 0;
}

}  // namespace

extern "C" int sqlulColumnNeedsValue(const SQLD_TCB* t, uint32_t column) {
    const bool defaulted = t->missingValues && t->missingValues[column];
    // The flags are compared as a whole and not by bit, so a column with any further flag set is
    // not reported as needing a value.
    return t->columns[column].flags == SQLD_COLUMN_NOT_NULL && !defaulted;
}

extern "C" int sqluSetColumnDefault(const SQLD_TCB* t, uint32_t column, sqlz_value* value) {
    const SQLD_COLUMN& col = t->columns[column];
    const bool defaulted = t->missingValues && t->missingValues[column];
    // A nullable column without a default of its own becomes NULL and keeps the code page set
    // earlier; with a default it takes that default. mapDefaulted has already turned away the
    // columns that can have neither.
    if ((col.flags & SQLD_COLUMN_NULLABLE) && !defaulted) {
        *value = sqlz_value{col.type, col.length, SQLZ_VALUE_NULL, value->codepage, nullptr};
        return 0;
    }
    return sqlrGetDefault(nullptr, t, column, value);
}

extern "C" int sqlulInitColValues(sqlucacb* c, sqlulFRMCB* frm, SQLD_VALUE** values, SQLD_VALUE*** map,
                                  int32_t* count) {
    const SQLD_TCB* t = c->tableTCB;
    const int32_t columns = t->columnCount;
    const int32_t supplied = suppliedColumns(c, columns);
    // A repeated set-up rebuilds the arrays but skips the USER check and the warnings, which were
    // given the first time.
    const bool quiet = frm->setupDone != 0;
    // Checked before any memory is taken: the map has one place per table column, and more input
    // fields would write behind it.
    if (supplied > columns) {
        sqluReportErrToDiag("More columns specified in METHOD param than in table", SQLU_SQLCODE_METHOD_TOO_LONG,
                            supplied, __LINE__, kModule);
        return setupError(c, frm, SQLU_SQLCODE_METHOD_TOO_LONG, 0, nullptr, true);
    }
    SQLO_MEM_POOL pool = c->pLoadACB->memPool;
    // All three blocks are obtained before the old ones are freed, so a failed allocation leaves
    // the formatter with its previous arrays. The null start values let the clean-up skip blocks
    // that were never requested.
    void *descs = nullptr, *ptrs = nullptr, *mapped = nullptr;
    if (sqlogmblk(pool, sizeof(SQLD_VALUE) * size_t(columns), SQLO_MEM_CLEAR, &descs) != 0 ||
        sqlogmblk(pool, sizeof(SQLD_VALUE*) * size_t(columns), SQLO_MEM_CLEAR, &ptrs) != 0 ||
        sqlogmblk(pool, sizeof(SQLD_VALUE*) * size_t(columns), SQLO_MEM_CLEAR, &mapped) != 0) {
        for (void* b : {descs, ptrs, mapped})
            if (b) (void)sqlofmblkEx(b);
        return setupError(c, frm, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, true);
    }
    freeArrays(frm);
    frm->valueDescs = static_cast<SQLD_VALUE*>(descs);
    frm->valuePtrs = static_cast<SQLD_VALUE**>(ptrs);
    frm->map = static_cast<SQLD_VALUE**>(mapped);
    for (int32_t i = 0; i < columns; ++i) {
        SQLD_VALUE& v = frm->valueDescs[i];
        const SQLD_COLUMN& col = t->columns[i];
        v.column = uint16_t(i);
        // The data pointer stays null here.
        v.value = sqlz_value{col.type, col.length, 0, columnCodePage(c, uint32_t(i), col.type), nullptr};
        frm->valuePtrs[i] = &v;
    }
    // The n-th input field feeds table column n.
    for (int32_t i = 0; i < supplied; ++i) frm->map[i] = frm->valuePtrs[i];
    frm->inputColumns = supplied;
    if (!quiet && hasUserDefaults(c, uint32_t(columns))) {
        const int rc = sqlulCheckUserDefault(c, int32_t(currentUser(c).size()));
        // A positive result from writing the warning does not stop the set-up.
        if (rc < 0) return rc;
    }
    if (supplied < columns) {
        const int rc = mapDefaulted(c, frm, supplied, quiet);
        // On failure the new arrays stay with the formatter, where the next set-up frees them, and
        // the three output arguments are not set.
        if (rc != 0) return rc;
        const sqluColumnSelection* s = c->columnSelection;
        if (!quiet && s && s->method != 'D' && s->method != 'd')
            (void)sqlulumw(c, SQLU_WARN_FEWER_COLUMNS, 0, nullptr, nullptr, kProbe, nullptr, 1);
    }
    *values = frm->valueDescs;
    *map = frm->map;
    *count = columns;
    return 0;
}

extern "C" int sqlulCheckUserDefault(sqlucacb* c, int32_t userNameLength) {
    const SQLD_TCB* t = c->tableTCB;
    const std::string user = currentUser(c);
    bool shortOne = false;
    for (uint32_t i = 0; c->columnFlags && i < t->columnCount; ++i) {
        if (!(c->columnFlags[i].flags & SQLU_COLUMN_USER_DEFAULT)) continue;
        // A name that fits exactly is fine: with a user name of 10 characters a length of 10
        // passes, and a length of 8 is warned about.
        if (t->columns[i].length >= userNameLength) continue;
        shortOne = true;
        const std::string number = std::to_string(i + 1);
        const char* tokens[] = {number.c_str(), user.c_str()};
        const uint16_t lengths[] = {uint16_t(number.size()), uint16_t(user.size())};
        const int rc = sqlulumw(c, SQLU_WARN_USER_DEFAULT_SHORT, 2, lengths, tokens, kProbe, nullptr, 1);
        // Raised atomically because the counter is in the load's control block, and before the
        // result is tested, so the warning counts even if its message could not be written.
        __atomic_fetch_add(&c->pLoadACB->rowWarnings, 1, __ATOMIC_RELAXED);
        if (rc != 0) return rc;
    }
    // One log entry covers all the short columns, while the messages above are written per column.
    if (shortOne)
        sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPORT_ERR_TO_DIAG, 0,
                        "Load: A column with a default value of USER\n      is too small for the current\n      "
                        "value of the user special register.  If\n      this value is used, it will be truncated.",
                        nullptr, 0, 2);
    return 0;
}

extern "C" int sqlulInitFormatPad(sqlucacb* c) {
    const bool ebcdic = c->codePages && c->codePages->inputClass > 5;
    c->padChar = ebcdic ? char(0x40) : ' ';
    sqluFileTModOptions* mods = c->pLoadACB->modifierBlock;
    // A blank in the modifiers is replaced by the blank of the input's encoding, 0x40 for EBCDIC;
    // any other pad character is kept.
    if (mods && mods->padChar == ' ') mods->padChar = c->padChar;
    return sqlulInitConvList(c, &c->pLoadACB->convResult);
}

// The result is 0 when there is nothing to convert, 1 when the list was built and 2 when there is
// no short list to use. The function itself returns 0 in every case.
extern "C" int sqlulInitConvList(sqlucacb* c, int32_t* result) {
    sqlulacb* acb = c->pLoadACB;
    *result = 0;
    const char fileType = c->pOptions ? char(c->pOptions->fileType) : SQLU_FILETYPE_DEL;
    if (fileType == SQLU_FILETYPE_IXF || acb->convDisabled) return 0;
    const SQLD_TCB* t = c->tableTCB;
    int32_t count = 0;
    for (uint32_t i = 0; i < t->columnCount; ++i) {
        switch (t->columns[i].type) {
        case SQLV_TYPE_DECIMAL: case SQLV_TYPE_DATE: case SQLV_TYPE_TIME: case SQLV_TYPE_TIMESTAMP: ++count; break;
        // One long or LOB column anywhere rules the list out, even if columns to convert were
        // already counted.
        case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_LONG_VARGRAPHIC:
        case SQLV_TYPE_DBCLOB:
            *result = 2;
            return 0;
        default: break;
        }
    }
    if (count == 0) return 0;
    if (count > SQLU_CONV_MAX) {
        *result = 2;
        return 0;
    }
    void* block = nullptr;
    // Running out of memory is not an error here; it gives the same result as a table with too
    // many such columns.
    if (sqlogmblk(acb->memPool, sizeof(SQLU_CONV_ENTRY) * size_t(count), SQLO_MEM_CLEAR, &block) != 0) {
        *result = 2;
        return 0;
    }
    if (acb->convList) (void)sqlofmblkEx(acb->convList);
    acb->convList = static_cast<SQLU_CONV_ENTRY*>(block);
    int32_t n = 0;
    for (uint32_t i = 0; i < t->columnCount; ++i) {
        const SQLD_COLUMN& col = t->columns[i];
        // This range test relies on the date, time and timestamp type numbers being adjacent. It
        // must select the same columns as the counting switch, or the entries would run past the
        // allocated block.
        if (col.type != SQLV_TYPE_DECIMAL && (col.type < SQLV_TYPE_DATE || col.type > SQLV_TYPE_TIMESTAMP)) continue;
        SQLU_CONV_ENTRY& e = acb->convList[n++];
        e.type = col.type;
        e.length = col.length;
        // Packed decimals hold two digits per byte plus a sign half-byte: precision 9 takes 9 / 2
        // + 1 = 5 bytes and precision 10 takes 6. The low byte of the length is the precision.
        e.size = uint16_t(col.type == SQLV_TYPE_DECIMAL ? (col.length & 0xFF) / 2 + 1
                          : col.type == SQLV_TYPE_DATE ? 4 : col.type == SQLV_TYPE_TIME ? 3 : 10);
        e.nullable = uint16_t(col.flags & SQLD_COLUMN_NULLABLE);
        e.column = int32_t(i);
    }
    acb->convCount = n;
    *result = 1;
    return 0;
}
