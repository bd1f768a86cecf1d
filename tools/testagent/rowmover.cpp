#include "rowmover.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "failure.h"
#include "testagentcodes.h"
#include "zqcodes.h"

namespace {

constexpr const char* kDescribe = "OpenSelect::describe";

bool isText(SQLSMALLINT type) {
    switch (type) {
        case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
        case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return true;
        default: return false;
    }
}

// Units for one value as text: a character may take two units; binary
// values come as two hexadecimal digits a byte; numbers, dates and times
// take a few dozen.
SQLULEN valueUnits(SQLSMALLINT type, SQLULEN size) {
    SQLULEN units = 64;
    if (isText(type)) units = size * 2;
    else if (type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY) units = size * 2;
    else units = std::max<SQLULEN>(units, size + 3);
    return std::clamp<SQLULEN>(units, 1, OpenSelect::kMaxValueUnits);
}

// The rows of the next block: as many as the buffers hold, fewer where the
// fetch limit, the next commit or a per-row delay needs it.
unsigned long blockRows(const MoveLimits& limits, unsigned long moved, long sinceCommit) {
    unsigned long rows = limits.rowDelayMs ? 1 : OpenSelect::kBlockRows;
    if (limits.fetchCount) rows = std::min(rows, limits.fetchCount - std::min(moved, limits.fetchCount));
    if (limits.commitEvery > 0) rows = std::min<unsigned long>(rows, limits.commitEvery - sinceCommit);
    return rows;
}

ZQRC setAttribute(ZQOdbcCursor& cursor, SQLINTEGER attribute, SQLULEN value, const char* method) {
    cursor.lastReturnCode = SQLSetStmtAttr(cursor.hstmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
    if (SQL_SUCCEEDED(cursor.lastReturnCode)) return ZQRC();
    return cursor.getRetcode(method, zqcode::kOdbcRowSet, {}, {});
}

// Binds the select's first column buffers as the insert's parameters, one
// per marker: a step's generated select ends with the values that its
// insert writes itself (the edition, literal defaults), which are not moved.
// bound: the number of columns bound.
ZQRC bindInsert(ZQOdbcCursor& insert, std::vector<OpenSelect::Column>& columns,
                const RWTValSlist<ZQAttributeData>& outputColumns, std::size_t& bound) {
    SQLSMALLINT markers = 0;
    insert.lastReturnCode = SQLNumParams(insert.hstmt, &markers);
    if (!SQL_SUCCEEDED(insert.lastReturnCode)) return insert.getRetcode("moveRows", zqcode::kOdbcExecute, {}, {});
    if (markers < 1 || static_cast<std::size_t>(markers) > columns.size())
        return makeFailure({.code = agentcode::kColumnsMismatch,
                            .method = "moveRows",
                            .tokens = {ZQSTRING::number(markers), ZQSTRING::number(static_cast<long>(columns.size()))}});
    bound = static_cast<std::size_t>(markers);
    ZQRC rc = setAttribute(insert, SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN, "moveRows");
    for (std::size_t i = 0; rc == 0 && i < bound; ++i) {
        OpenSelect::Column& c = columns[i];
        const ZQAttributeData* out = i < outputColumns.entries() ? &outputColumns[i] : nullptr;
        const int sqlType = out && out->SQLType != 0 ? out->SQLType : c.sqlType;
        const SQLULEN size = out && out->PrecDigits > 0 ? static_cast<SQLULEN>(out->PrecDigits) : std::max<SQLULEN>(c.size, 1);
        const int digits = out ? out->Scale : c.digits;
        rc = insert.bindParameter(static_cast<unsigned>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, size, digits,
                                  c.values.data(), static_cast<SQLLEN>(c.units * sizeof(char16_t)), c.lengths.data());
    }
    return rc;
}

// The bytes of the block's moved values as they travel (UTF-16 text).
std::int32_t blockBytes(const std::vector<OpenSelect::Column>& columns, std::size_t bound, unsigned long rows) {
    long long bytes = 0;
    for (std::size_t i = 0; i < bound; ++i)
        for (unsigned long r = 0; r < rows; ++r)
            if (columns[i].lengths[r] > 0) bytes += columns[i].lengths[r];
    return static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX));
}

ZQRC cancelled(unsigned long moved) {
    return makeFailure({.code = agentcode::kCancelled,
                        .method = "moveRows",
                        .tokens = {"fetchAndInsertX", ZQSTRING::number(static_cast<long>(moved))}});
}

// One block fetched into the buffers; fetched 0 at the end of the data.
ZQRC fetchBlock(OpenSelect& select, unsigned long rows, unsigned long& fetched) {
    fetched = 0;
    ZQRC rc = setAttribute(select.cursor(), SQL_ATTR_ROW_ARRAY_SIZE, rows, "moveRows");
    if (rc == 0 && select.cursor().fetchArray(rc, rows, fetched) != 1 && rc == 0) fetched = 0;
    return rc;
}

}  // namespace

ZQRC OpenSelect::open(ZQOdbcConnect& source, const ZQSTRING& statement) {
    close();
    cursor_.connection = &source;
    ZQRC rc = cursor_.prepareArray(statement, kBlockRows, SQL_BIND_BY_COLUMN);
    if (rc == 0) rc = cursor_.execute();
    if (rc == 0) rc = describe();
    if (rc != 0) close();
    return rc;
}

void OpenSelect::close() {
    (void)cursor_.free();
    columns_.clear();
}

ZQRC OpenSelect::describe() {
    SQLSMALLINT count = 0;
    cursor_.lastReturnCode = SQLNumResultCols(cursor_.hstmt, &count);
    if (!SQL_SUCCEEDED(cursor_.lastReturnCode)) return cursor_.getRetcode(kDescribe, zqcode::kOdbcExecute, {}, {});
    columns_.resize(static_cast<std::size_t>(count));
    ZQRC rc;
    for (SQLUSMALLINT i = 0; rc == 0 && i < count; ++i) {
        Column& c = columns_[i];
        SQLSMALLINT nameLength = 0, nullable = 0;
        cursor_.lastReturnCode = SQLDescribeColW(cursor_.hstmt, i + 1, nullptr, 0, &nameLength, &c.sqlType,
                                                 &c.size, &c.digits, &nullable);
        if (!SQL_SUCCEEDED(cursor_.lastReturnCode)) return cursor_.getRetcode(kDescribe, zqcode::kOdbcExecute, {}, {});
        c.units = valueUnits(c.sqlType, c.size) + 1;
        c.values.resize(c.units * kBlockRows);
        c.lengths.resize(kBlockRows);
        rc = cursor_.bindCol(i + 1, SQL_C_WCHAR, c.values.data(), static_cast<SQLLEN>(c.units * sizeof(char16_t)),
                             c.lengths.data());
    }
    return rc;
}

ZQRC moveRows(OpenSelect& select, ZQOdbcConnect& target, const ZQSTRING& insert,
              const RWTValSlist<ZQAttributeData>& outputColumns, const MoveLimits& limits,
              AgentProgress& progress) {
    ZQOdbcCursor inserting;
    inserting.connection = &target;
    ZQRC rc = inserting.prepareArray(insert, OpenSelect::kBlockRows, SQL_BIND_BY_COLUMN);
    std::size_t bound = 0;
    if (rc == 0) rc = bindInsert(inserting, select.columns(), outputColumns, bound);
    unsigned long moved = 0;
    long sinceCommit = 0;
    while (rc == 0) {
        if (progress.cancelled) return cancelled(moved);
        const unsigned long rows = blockRows(limits, moved, sinceCommit);
        unsigned long fetched = 0;
        if (rows == 0 || (rc = fetchBlock(select, rows, fetched)) != 0 || fetched == 0) break;
        rc = setAttribute(inserting, SQL_ATTR_PARAMSET_SIZE, fetched, "moveRows");
        if (rc == 0) rc = inserting.execute();
        if (rc != 0) break;
        if (limits.rowDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(limits.rowDelayMs * fetched));
        moved += fetched;
        sinceCommit += static_cast<long>(fetched);
        progress.rows = static_cast<std::int32_t>(std::min<unsigned long>(moved, INT32_MAX));
        progress.bytes.fetch_add(blockBytes(select.columns(), bound, fetched));
        if (limits.commitEvery > 0 && sinceCommit >= limits.commitEvery) {
            rc = target.commit();
            sinceCommit = 0;
        }
    }
    return rc;
}
