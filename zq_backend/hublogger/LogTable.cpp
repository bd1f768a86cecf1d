#include "LogTable.h"

#include <sqlext.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "failure.h"
#include "loggercodes.h"
#include "trace.h"
#include "utf8.h"

namespace {

// Where a column's value lives in the row; a text's width is its column's
// in bytes, 0 for a LONG VARCHAR column, which is never cut.
using Field = std::variant<std::uint32_t LogRow::*, std::int32_t LogRow::*,
                           TIMESTAMP_STRUCT LogRow::*, ZQSTRING LogRow::*>;
struct LogColumn {
    const char* name;
    Field field;
    int width;
};

// In the order of the insert statement and its parameters.
const LogColumn kLogColumns[LogTable::kColumns] = {
    {"MsgRecnum", &LogRow::MsgRecnum, 0},
    {"MsgType", &LogRow::MsgType, 32},
    {"MsgTimeStamp", &LogRow::MsgTimeStamp, 0},
    {"MsgBVName", &LogRow::MsgBVName, 80},
    {"MsgBENumber", &LogRow::MsgBENumber, 0},
    {"MsgHostName", &LogRow::MsgHostName, 32},
    {"ErrorHostName", &LogRow::ErrorHostName, 32},
    {"ErrorProcessName", &LogRow::ErrorProcessName, 128},
    {"ErrorMethodName", &LogRow::ErrorMethodName, 128},
    {"ErrorDomain", &LogRow::ErrorDomain, 32},
    {"ErrorRC1", &LogRow::ErrorRC1, 0},
    {"ErrorRC2", &LogRow::ErrorRC2, 0},
    {"ErrorSQLState", &LogRow::ErrorSQLState, 5},
    {"ErrorSystemMsg", &LogRow::ErrorSystemMsg, 0},
    {"ErrorZQMsg", &LogRow::ErrorZQMsg, 0},
    {"ErrorComment", &LogRow::ErrorComment, 0},
    {"EventID", &LogRow::EventID, 0},
    {"EventMsg", &LogRow::EventMsg, 0},
    {"BuildUser", &LogRow::BuildUser, 32},
    {"BuildAction", &LogRow::BuildAction, 32},
    {"BuildSubAction", &LogRow::BuildSubAction, 32},
    {"BuildObjectName", &LogRow::BuildObjectName, 32},
    {"BuildObjectType", &LogRow::BuildObjectType, 32},
    {"BuildMsg", &LogRow::BuildMsg, 0},
    {"JobSource", &LogRow::JobSource, 32},
    {"JobCommand", &LogRow::JobCommand, 32},
    {"TreeLeafCount", &LogRow::TreeLeafCount, 0},
    {"TreeLevelCount", &LogRow::TreeLevelCount, 0},
    {"TreeRetryCount", &LogRow::TreeRetryCount, 0},
    {"TreeRetryDelay", &LogRow::TreeRetryDelay, 0},
    {"CLType", &LogRow::CLType, 32},
    {"CLSourceType", &LogRow::CLSourceType, 32},
    {"CLSourceDBName", &LogRow::CLSourceDBName, 32},
    {"CLTargetType", &LogRow::CLTargetType, 32},
    {"CLTargetDBName", &LogRow::CLTargetDBName, 32},
    {"CLCurrentCmd", &LogRow::CLCurrentCmd, 32},
    {"CLRowCount", &LogRow::CLRowCount, 0},
    {"CLByteCount", &LogRow::CLByteCount, 0},
    {"ClStepTime", &LogRow::CLStepTime, 0},
    {"CLTotalTime", &LogRow::CLTotalTime, 0},
    {"StepGroupType", &LogRow::StepGroupType, 0},
    {"ProcessName", &LogRow::ProcessName, 80},
};

ZQRC table(const SqlDialect& dialect, const ZQSTRING& qualifier, ZQSTRING& name) {
    return dialect.qualify(qualifier, "LogMsgs", name);
}

}  // namespace

ZQRC LogTable::BuildInsertStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                    ZQSTRING& sql) {
    ZQSTRING name;
    if (ZQRC rc = table(dialect, qualifier, name); rc != 0) return rc;
    ZQSTRING columns, markers;
    for (const LogColumn& c : kLogColumns) {
        if (!columns.empty()) {
            columns += u", ";
            markers += u",";
        }
        columns += dialect.column(c.name);
        markers += u"?";
    }
    sql = "INSERT INTO " + name + "(" + columns + ") VALUES (" + markers + ")";
    return ZQRC();
}

ZQRC LogTable::BuildMaxRecnumStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                       ZQSTRING& sql) {
    ZQSTRING name;
    ZQRC rc = table(dialect, qualifier, name);
    if (rc == 0) sql = "SELECT MAX(MsgRecnum) FROM " + name;
    return rc;
}

ZQRC LogTable::BuildPurgeStatement(const SqlDialect& dialect, const ZQSTRING& qualifier,
                                   std::uint32_t next, std::uint32_t limit, ZQSTRING& sql) {
    ZQSTRING name;
    if (ZQRC rc = table(dialect, qualifier, name); rc != 0) return rc;
    // Without wrapping: a limit above the next number keeps every row.
    const std::int64_t below = std::int64_t{next} - std::int64_t{limit};
    sql = below > 0 ? "DELETE FROM " + name + " WHERE MsgRecNum < " + ZQSTRING::number(below)
                    : ZQSTRING();
    return ZQRC();
}

LogTable::LogTable(ZQOdbcConnect& connection, const ZQSTRING& qualifier)
    : connection_(connection), qualifier_(qualifier) {
    insert_.connection = &connection;
    highest_.connection = &connection;
    purge_.connection = &connection;
}

ZQRC LogTable::queryNumber(const ZQSTRING& sql, std::uint32_t& value, bool& found) {
    SQLUINTEGER answer = 0;
    SQLLEN indicator = SQL_NULL_DATA;
    ZQRC rc = highest_.prepare(sql);
    if (rc == 0) rc = highest_.bindCol(1, SQL_C_ULONG, &answer, 0, &indicator);
    if (rc == 0 && highest_.fetch(rc) == 1 && indicator != SQL_NULL_DATA) {
        value = answer;
        found = true;
    }
    const ZQRC freed = highest_.free();
    return rc != 0 ? rc : freed;
}

ZQRC LogTable::number(const char*& errorPoint) {
    ZQSTRING sql;
    errorPoint = "pZQOdbcCursorMAX->prepare::init";
    if (ZQRC rc = BuildMaxRecnumStatement(connection_.dialect(), qualifier_, sql); rc != 0) return rc;
    std::uint32_t highest = 0;
    bool found = false;
    if (ZQRC rc = queryNumber(sql, highest, found); rc != 0) return rc;
    // An empty table answers NULL: numbering starts at 1.
    next = found ? highest + 1 : 1;
    return ZQRC();
}

ZQRC LogTable::prepareInsert() {
    ZQSTRING sql;
    ZQRC rc = BuildInsertStatement(connection_.dialect(), qualifier_, sql);
    if (rc == 0) rc = insert_.prepare(sql);
    return rc;
}

ZQRC LogTable::bindText(int number, const ZQSTRING& value, int width) {
    std::u16string& bound = bound_[static_cast<std::size_t>(number)];
    const std::size_t bytes = rw::utf8Length(value);
    if (width > 0 && bytes > static_cast<std::size_t>(width)) {
        // Cut to the width in bytes, on a character boundary.
        std::string cut(static_cast<std::size_t>(width) + 1, '\0');
        cut.resize(rw::utf16ToUtf8(value, cut.data(), cut.size()));
        bound = rw::utf8ToUtf16(cut);
        if (traceLevel_ != 0)
            traceWrite("      Truncated CHAR col# " + std::to_string(number) + " = " +
                       std::to_string(bytes) + " bytes long, max length = " + std::to_string(width));
    } else {
        bound = value;
        if (traceLevel_ > 2)
            traceWrite((width > 0 ? "      CHAR col# " : "      LONG VARCHAR Col# ") +
                       std::to_string(number) + " = " + std::to_string(bytes) + " bytes long ");
    }
    SQLLEN& length = lengths_[static_cast<std::size_t>(number)];
    length = static_cast<SQLLEN>(bound.size() * sizeof(char16_t));
    // Wide texts: no code page stands between the text and the database.
    const SQLULEN size = width > 0 ? static_cast<SQLULEN>(width) : std::max<SQLULEN>(bound.size(), 1);
    return insert_.bindParameter(static_cast<unsigned>(number), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                 width > 0 ? SQL_CHAR : SQL_LONGVARCHAR, size, 0, bound.data(),
                                 length + static_cast<SQLLEN>(sizeof(char16_t)), &length);
}

ZQRC LogTable::BindLogAttrs() {
    for (int i = 0; i < kColumns; ++i) {
        const LogColumn& c = kLogColumns[i];
        const unsigned number = static_cast<unsigned>(i + 1);
        ZQRC rc = std::visit(
            [&](auto member) -> ZQRC {
                using Value = std::remove_reference_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<Value, ZQSTRING>) {
                    return bindText(i + 1, row.*member, c.width);
                } else if constexpr (std::is_same_v<Value, TIMESTAMP_STRUCT>) {
                    return insert_.bindParameter(number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                                 SQL_TYPE_TIMESTAMP, 19, 0, &(row.*member), 0, nullptr);
                } else {
                    constexpr int cType = std::is_same_v<Value, std::uint32_t> ? SQL_C_ULONG : SQL_C_SLONG;
                    return insert_.bindParameter(number, SQL_PARAM_INPUT, cType, SQL_INTEGER, 0, 0,
                                                 &(row.*member), 0, nullptr);
                }
            },
            c.field);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC LogTable::executeInsert() { return insert_.execute(); }

ZQRC LogTable::commit() { return connection_.commit(); }

ZQRC LogTable::countStored(std::uint32_t limit) {
    ++next;
    return renumberWhenExhausted(limit);
}

ZQRC LogTable::PurgeToLimit(std::uint32_t limit) {
    ZQSTRING sql;
    ZQRC rc = BuildPurgeStatement(connection_.dialect(), qualifier_, next, limit, sql);
    if (rc == 0 && !sql.empty()) {
        rc = purge_.prepare(sql);
        if (rc == 0) rc = purge_.executeIgnoreNDF();
        if (rc == 0) rc = connection_.commit();
    }
    const ZQRC freed = purge_.free();
    if (rc == 0) rc = freed;
    if (rc == 0 && traceLevel_ != 0) traceWrite("      Purge complete: " + sql.toAscii());
    return rc;
}

// The old and the new numbers do not meet as long as the rows that stay
// span less than their lowest number, so the unique index never sees two
// equal numbers during the update.
ZQRC LogTable::renumberWhenExhausted(std::uint32_t limit) {
    if (next <= kLastNumber) return ZQRC();
    ZQSTRING name;
    ZQRC rc = PurgeToLimit(limit);
    if (rc == 0) rc = table(connection_.dialect(), qualifier_, name);
    std::uint32_t lowest = 0;
    bool found = false;
    if (rc == 0) rc = queryNumber("SELECT MIN(MsgRecnum) FROM " + name, lowest, found);
    if (rc != 0) return rc;
    if (!found) {
        next = 1;
        return ZQRC();
    }
    const std::uint32_t offset = lowest - 1;
    if (next - 1 - lowest >= offset) {
        return makeFailure({.code = loggercode::kRecordNumbersUsedUp,
                            .method = "LogTable::renumberWhenExhausted",
                            .tokens = {ZQSTRING::number(limit)}});
    }
    rc = connection_.executeStmt(
        "UPDATE " + name + " SET MsgRecNum = MsgRecNum - " + ZQSTRING::number(offset), 0);
    if (rc == 0) rc = connection_.commit();
    if (rc == 0) next -= offset;
    return rc;
}

void LogTable::freeStatements() {
    // The connection is made again next: a statement that cannot be freed goes with it.
    (void)insert_.free();
    (void)highest_.free();
    (void)purge_.free();
}
