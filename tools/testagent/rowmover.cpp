#include "rowmover.h"

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "failure.h"
#include "insertgroups.h"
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

bool isInteger(SQLSMALLINT type) {
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT;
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

// The rows of the next block: as many as one insert takes, fewer where the
// fetch limit, the next commit or a per-row delay needs it.
unsigned long blockRows(const MoveLimits& limits, unsigned long most, unsigned long moved, long sinceCommit) {
    unsigned long rows = limits.rowDelayMs ? 1 : most;
    if (limits.fetchCount) rows = std::min(rows, limits.fetchCount - std::min(moved, limits.fetchCount));
    if (limits.commitEvery > 0) rows = std::min<unsigned long>(rows, limits.commitEvery - sinceCommit);
    return rows;
}

ZQRC setAttribute(ZQOdbcCursor& cursor, SQLINTEGER attribute, SQLULEN value, const char* method) {
    cursor.lastReturnCode = SQLSetStmtAttr(cursor.hstmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
    if (SQL_SUCCEEDED(cursor.lastReturnCode)) return ZQRC();
    return cursor.getRetcode(method, zqcode::kOdbcRowSet, {}, {});
}

// Decimal digits (and sign) of an integer: the units of its text form.
SQLLEN textUnits(SQLBIGINT value) {
    char digits[24];
    return static_cast<SQLLEN>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

// The bytes of the block's moved values in their UTF-16 text form.
std::int32_t blockBytes(const std::vector<OpenSelect::Column>& columns, std::size_t bound, unsigned long rows) {
    long long bytes = 0;
    for (std::size_t i = 0; i < bound; ++i) {
        const OpenSelect::Column& c = columns[i];
        for (unsigned long r = 0; r < rows; ++r) {
            if (c.lengths[r] < 0) continue;
            bytes += c.integer ? textUnits(c.integers[r]) * static_cast<SQLLEN>(sizeof(char16_t)) : c.lengths[r];
        }
    }
    return static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX));
}

}  // namespace

// The insert on the target, its markers bound to the select's first column
// buffers: as many-row statements, one per group size met (bound once each),
// where the insert is one VALUES row, else as a parameter array.
class BlockInserter {
public:
    BlockInserter(ZQOdbcConnect& target, std::vector<OpenSelect::Column>& columns) : target_(target), columns_(columns) {}

    ZQRC open(const ZQSTRING& insert, const RWTValSlist<ZQAttributeData>& outputColumns);
    // Rows that one many-row statement takes; the buffers' rows without one.
    unsigned long groupRows() const { return groups_ ? groupRows_ : OpenSelect::kBlockRows; }
    std::size_t bound() const { return shapes_.size(); }
    // Inserts the first rows of the buffers.
    ZQRC insert(unsigned long rows);

private:
    // A statement kept for each group size, at most this many.
    static constexpr std::size_t kMostGroupSizes = 4;
    struct Shape {
        SQLSMALLINT sqlType;
        SQLULEN size;
        SQLSMALLINT digits;
    };
    ZQRC bindValue(ZQOdbcCursor& statement, unsigned number, std::size_t column, unsigned long row);
    ZQOdbcCursor* groupStatement(unsigned long rows, ZQRC& rc);

    ZQOdbcConnect& target_;
    std::vector<OpenSelect::Column>& columns_;
    std::vector<Shape> shapes_;
    ZQOdbcCursor array_;
    std::optional<InsertGroups> groups_;
    unsigned long groupRows_ = 0;
    std::map<unsigned long, std::unique_ptr<ZQOdbcCursor>> byRows_;
};

ZQRC BlockInserter::bindValue(ZQOdbcCursor& statement, unsigned number, std::size_t column, unsigned long row) {
    OpenSelect::Column& c = columns_[column];
    const Shape& s = shapes_[column];
    if (c.integer)
        return statement.bindParameter(number, SQL_PARAM_INPUT, SQL_C_SBIGINT, s.sqlType, s.size, s.digits,
                                       &c.integers[row], 0, &c.lengths[row]);
    return statement.bindParameter(number, SQL_PARAM_INPUT, SQL_C_WCHAR, s.sqlType, s.size, s.digits,
                                   c.values.data() + row * c.units, static_cast<SQLLEN>(c.units * sizeof(char16_t)),
                                   &c.lengths[row]);
}

ZQRC BlockInserter::open(const ZQSTRING& insert, const RWTValSlist<ZQAttributeData>& outputColumns) {
    array_.connection = &target_;
    ZQRC rc = array_.prepare(insert);
    if (rc != 0) return rc;
    SQLSMALLINT markers = 0;
    array_.lastReturnCode = SQLNumParams(array_.hstmt, &markers);
    if (!SQL_SUCCEEDED(array_.lastReturnCode)) return array_.getRetcode("moveRows", zqcode::kOdbcExecute, {}, {});
    if (markers < 1 || static_cast<std::size_t>(markers) > columns_.size())
        return makeFailure({.code = agentcode::kColumnsMismatch,
                            .method = "moveRows",
                            .tokens = {ZQSTRING::number(markers), ZQSTRING::number(static_cast<long>(columns_.size()))}});
    for (std::size_t i = 0; i < static_cast<std::size_t>(markers); ++i) {
        const OpenSelect::Column& c = columns_[i];
        const ZQAttributeData* out = i < outputColumns.entries() ? &outputColumns[i] : nullptr;
        shapes_.push_back({static_cast<SQLSMALLINT>(out && out->SQLType != 0 ? out->SQLType : c.sqlType),
                           out && out->PrecDigits > 0 ? static_cast<SQLULEN>(out->PrecDigits) : std::max<SQLULEN>(c.size, 1),
                           static_cast<SQLSMALLINT>(out ? out->Scale : c.digits)});
    }
    rc = setAttribute(array_, SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN, "moveRows");
    for (std::size_t i = 0; rc == 0 && i < shapes_.size(); ++i) rc = bindValue(array_, static_cast<unsigned>(i + 1), i, 0);
    if (rc != 0) return rc;
    const RWCString text = insert.toAscii();
    groups_ = splitInsert(text);
    const std::size_t perStatement =
        std::min<std::size_t>(OpenSelect::kBlockRows, target_.dialect().maxParameters() / shapes_.size());
    if (groups_ && (groups_->markers != shapes_.size() || perStatement < 2)) groups_.reset();
    groupRows_ = static_cast<unsigned long>(perStatement);
    return rc;
}

ZQOdbcCursor* BlockInserter::groupStatement(unsigned long rows, ZQRC& rc) {
    if (auto kept = byRows_.find(rows); kept != byRows_.end()) return kept->second.get();
    if (byRows_.size() >= kMostGroupSizes) return nullptr;
    auto statement = std::make_unique<ZQOdbcCursor>();
    statement->connection = &target_;
    rc = statement->prepare(ZQSTRING(groups_->statement(rows)));
    // The last row first: the driver grows its table of parameters once.
    const auto markers = static_cast<unsigned>(shapes_.size());
    for (unsigned long r = rows; rc == 0 && r-- > 0;)
        for (unsigned i = 0; rc == 0 && i < markers; ++i) rc = bindValue(*statement, r * markers + i + 1, i, r);
    if (rc != 0) return nullptr;
    return byRows_.emplace(rows, std::move(statement)).first->second.get();
}

ZQRC BlockInserter::insert(unsigned long rows) {
    ZQRC rc;
    if (groups_ && rows > 1)
        if (ZQOdbcCursor* statement = groupStatement(rows, rc)) return statement->execute();
    if (rc != 0) return rc;
    rc = setAttribute(array_, SQL_ATTR_PARAMSET_SIZE, rows, "moveRows");
    return rc == 0 ? array_.execute() : rc;
}

namespace {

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
        c.lengths.resize(kBlockRows);
        c.integer = isInteger(c.sqlType);
        if (c.integer) {
            c.integers.resize(kBlockRows);
            rc = cursor_.bindCol(i + 1, SQL_C_SBIGINT, c.integers.data(), sizeof(SQLBIGINT), c.lengths.data());
            continue;
        }
        c.units = valueUnits(c.sqlType, c.size) + 1;
        c.values.resize(c.units * kBlockRows);
        rc = cursor_.bindCol(i + 1, SQL_C_WCHAR, c.values.data(), static_cast<SQLLEN>(c.units * sizeof(char16_t)),
                             c.lengths.data());
    }
    return rc;
}

ZQRC moveRows(OpenSelect& select, ZQOdbcConnect& target, const ZQSTRING& insert,
              const RWTValSlist<ZQAttributeData>& outputColumns, const MoveLimits& limits,
              AgentProgress& progress) {
    BlockInserter inserting(target, select.columns());
    ZQRC rc = inserting.open(insert, outputColumns);
    unsigned long moved = 0;
    long sinceCommit = 0;
    while (rc == 0) {
        if (progress.cancelled) return cancelled(moved);
        const unsigned long rows = blockRows(limits, inserting.groupRows(), moved, sinceCommit);
        unsigned long fetched = 0;
        if (rows == 0 || (rc = fetchBlock(select, rows, fetched)) != 0 || fetched == 0) break;
        if ((rc = inserting.insert(fetched)) != 0) break;
        if (limits.rowDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(limits.rowDelayMs * fetched));
        moved += fetched;
        sinceCommit += static_cast<long>(fetched);
        progress.rows = static_cast<std::int32_t>(std::min<unsigned long>(moved, INT32_MAX));
        progress.bytes.fetch_add(blockBytes(select.columns(), inserting.bound(), fetched));
        if (limits.commitEvery > 0 && sinceCommit >= limits.commitEvery) {
            rc = target.commit();
            sinceCommit = 0;
        }
    }
    return rc;
}
