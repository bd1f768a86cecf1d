/*
 * Builds and drops the common control tables from column lists held as constant arrays; the
 * connection's dialect turns each list into SQL text and the connection runs it.
 * createCommonTables and dropCommonTables walk two separate lists, kTables and kDropOrder, so a
 * new table has to be entered in both. Foreign keys fix the order: edition is created before
 * editionrel and dropped after it. createCommonIndx needs the tables, so it follows
 * createCommonTables. The list for logmsgs also answers logMsgsWidth, which reads the definition
 * in memory and not the database.
 */
#include "ControlTables.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "configurationtable.h"

namespace {

// Widths of the sized columns.
constexpr int kNameWidth = 80;  // step, source, target, agent-site and process names
// The upgrade list in columnupgrade.cpp writes the same widths out as text, VARCHAR(10) for
// targetTableId and VARCHAR(80) for processName. Changing a constant here reaches newly created
// tables only, so the two places have to move together.
constexpr int kIdWidth = 10;    // object ids of the metadata library

// The last five columns, from bvtype to editionProcess, also stand in the upgrade list, which adds
// them to an edition table that lacks them. editionNumber is the primary key that both columns of
// editionrel refer to.
const SqlColumn kEdition[] = {
    {.name = "businessview", .type = SqlType::Varchar, .length = kNameWidth, .notNull = true},
    {.name = "businessViewId", .type = SqlType::Varchar, .length = kIdWidth},
    {.name = "editionNumber", .type = SqlType::Integer, .notNull = true, .primaryKey = true},
    {.name = "status", .type = SqlType::Smallint, .notNull = true},
    {.name = "schedulets", .type = SqlType::Timestamp},
    {.name = "scheduleid", .type = SqlType::Varchar, .length = kIdWidth},
    {.name = "reschedule", .type = SqlType::Smallint, .notNull = true},
    {.name = "completedts", .type = SqlType::Timestamp},
    {.name = "sourceirname", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "sourceirtype", .type = SqlType::Smallint},
    {.name = "targetirname", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "targetirtype", .type = SqlType::Smallint},
    {.name = "numberofretries", .type = SqlType::Integer},
    {.name = "retrydelay", .type = SqlType::Integer},
    {.name = "retries", .type = SqlType::Smallint, .notNull = true},
    {.name = "agentsitename", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "returncode", .type = SqlType::Integer},
    {.name = "targetirqmdname", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "bvtype", .type = SqlType::Integer, .notNull = true, .defaultZero = true},
    {.name = "processName", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "StepGroupType", .type = SqlType::Integer, .notNull = true, .defaultZero = true},
    {.name = "targetTableId", .type = SqlType::Varchar, .length = kIdWidth},
    {.name = "editionProcess", .type = SqlType::Integer},
};

// Parent and child editions; a relation goes with either of its editions.
const SqlColumn kEditionRel[] = {
    {.name = "parentnumber",
     .type = SqlType::Integer,
     .notNull = true,
     .references = "edition",
     .referencedColumn = "editionnumber"},
    {.name = "childnumber",
     .type = SqlType::Integer,
     .notNull = true,
     .references = "edition",
     .referencedColumn = "editionnumber"},
};

// createCommonTables builds the table from this list and logMsgsWidth reads lengths out of it. A
// length changed here changes both for a new database, but a logmsgs table that exists already is
// not altered and may then differ from what logMsgsWidth reports.
const SqlColumn kLogMsgs[] = {
    {.name = "MsgRecNum", .type = SqlType::Integer, .notNull = true},
    {.name = "MsgType", .type = SqlType::Char, .length = 32},
    {.name = "MsgTimeStamp", .type = SqlType::Timestamp},
    {.name = "MsgBVName", .type = SqlType::Char, .length = kNameWidth},
    {.name = "MsgBENumber", .type = SqlType::Integer},
    {.name = "MsgHostName", .type = SqlType::Char, .length = 32},
    {.name = "ErrorHostName", .type = SqlType::Char, .length = 32},
    {.name = "ErrorProcessName", .type = SqlType::Char, .length = 128},
    {.name = "ErrorMethodName", .type = SqlType::Char, .length = 128},
    {.name = "ErrorDomain", .type = SqlType::Char, .length = 32},
    {.name = "ErrorRC1", .type = SqlType::Integer},
    {.name = "ErrorRC2", .type = SqlType::Integer},
    {.name = "ErrorSQLState", .type = SqlType::Char, .length = 5},
    {.name = "ErrorSystemMsg", .type = SqlType::LongVarchar},
    {.name = "ErrorZQMsg", .type = SqlType::LongVarchar},
    {.name = "ErrorComment", .type = SqlType::LongVarchar},
    {.name = "EventID", .type = SqlType::Integer},
    {.name = "EventMsg", .type = SqlType::LongVarchar},
    {.name = "BuildUser", .type = SqlType::Char, .length = 32},
    {.name = "BuildAction", .type = SqlType::Char, .length = 32},
    {.name = "BuildSubAction", .type = SqlType::Char, .length = 32},
    {.name = "BuildObjectName", .type = SqlType::Char, .length = 32},
    {.name = "BuildObjectType", .type = SqlType::Char, .length = 32},
    {.name = "BuildMsg", .type = SqlType::LongVarchar},
    {.name = "JobSource", .type = SqlType::Char, .length = 32},
    {.name = "JobCommand", .type = SqlType::Char, .length = 32},
    {.name = "TreeLeafCount", .type = SqlType::Integer},
    {.name = "TreeLevelCount", .type = SqlType::Integer},
    {.name = "TreeRetryCount", .type = SqlType::Integer},
    {.name = "TreeRetryDelay", .type = SqlType::Integer},
    {.name = "CLType", .type = SqlType::Char, .length = 32},
    {.name = "CLSourceType", .type = SqlType::Char, .length = 32},
    {.name = "CLSourceDBName", .type = SqlType::Char, .length = 32},
    {.name = "CLTargetType", .type = SqlType::Char, .length = 32},
    {.name = "CLTargetDBName", .type = SqlType::Char, .length = 32},
    {.name = "CLCurrentCmd", .type = SqlType::Char, .length = 32},
    {.name = "CLRowCount", .type = SqlType::Integer},
    {.name = "CLByteCount", .type = SqlType::Integer},
    {.name = "CLStepTime", .type = SqlType::Integer},
    {.name = "CLTotalTime", .type = SqlType::Integer},
    {.name = "processName", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "StepGroupType", .type = SqlType::Integer, .notNull = true, .defaultZero = true},
};

// The counters exist twice: INTEGER, and BIGINT with the suffix B.
const SqlColumn kStatistics[] = {
    {.name = "BVName", .type = SqlType::Char, .length = kNameWidth},
    {.name = "BVSourceDBType", .type = SqlType::Char, .length = 32},
    {.name = "BVSourceDBName", .type = SqlType::Char, .length = 32},
    {.name = "BVTargetDBType", .type = SqlType::Char, .length = 32},
    {.name = "BVTargetDBName", .type = SqlType::Char, .length = 32},
    {.name = "FirstPullTS", .type = SqlType::Timestamp},
    {.name = "TotalGoodPulls", .type = SqlType::Integer},
    {.name = "TotalFailedPulls", .type = SqlType::Integer},
    {.name = "TotalExecTime", .type = SqlType::Integer},
    {.name = "TotalRowCount", .type = SqlType::Integer},
    {.name = "TotalByteCount", .type = SqlType::Integer},
    {.name = "LastExecTS", .type = SqlType::Timestamp},
    {.name = "LastExecElapsed", .type = SqlType::Integer},
    {.name = "LastExecRows", .type = SqlType::Integer},
    {.name = "LastExecBytes", .type = SqlType::Integer},
    {.name = "MaxExecTS", .type = SqlType::Timestamp},
    {.name = "MaxExecElapsed", .type = SqlType::Integer},
    {.name = "MaxExecRows", .type = SqlType::Integer},
    {.name = "MaxExecBytes", .type = SqlType::Integer},
    {.name = "MinExecTS", .type = SqlType::Timestamp},
    {.name = "MinExecElapsed", .type = SqlType::Integer},
    {.name = "MinExecRows", .type = SqlType::Integer},
    {.name = "MinExecBytes", .type = SqlType::Integer},
    {.name = "MaxSizeTS", .type = SqlType::Timestamp},
    {.name = "MaxSizeRows", .type = SqlType::Integer},
    {.name = "MaxSizeBytes", .type = SqlType::Integer},
    {.name = "MinSizeTS", .type = SqlType::Timestamp},
    {.name = "MinSizeRows", .type = SqlType::Integer},
    {.name = "MinSizeBytes", .type = SqlType::Integer},
    {.name = "processName", .type = SqlType::Varchar, .length = kNameWidth},
    {.name = "StepGroupType", .type = SqlType::Integer, .notNull = true, .defaultZero = true},
    {.name = "TotalRowCountB", .type = SqlType::Bigint},
    {.name = "TotalByteCountB", .type = SqlType::Bigint},
    {.name = "LastExecRowsB", .type = SqlType::Bigint},
    {.name = "LastExecBytesB", .type = SqlType::Bigint},
    {.name = "MaxExecRowsB", .type = SqlType::Bigint},
    {.name = "MaxExecBytesB", .type = SqlType::Bigint},
    {.name = "MinExecRowsB", .type = SqlType::Bigint},
    {.name = "MinExecBytesB", .type = SqlType::Bigint},
    {.name = "MaxSizeRowsB", .type = SqlType::Bigint},
    {.name = "MaxSizeBytesB", .type = SqlType::Bigint},
    {.name = "MinSizeRowsB", .type = SqlType::Bigint},
    {.name = "MinSizeBytesB", .type = SqlType::Bigint},
};

// The span lets column lists of different lengths sit in one array. It owns nothing: it points at
// the constant arrays above, which live as long as the program.
struct Table {
    const char* name;
    std::span<const SqlColumn> columns;
};

// Created in this order, after the configuration table: a table after the
// tables it refers to.
const Table kTables[] = {
    {.name = "edition", .columns = kEdition},
    {.name = "editionrel", .columns = kEditionRel},
    {.name = "logmsgs", .columns = kLogMsgs},
    {.name = "statistics", .columns = kStatistics},
};
// Dropped in this order: a table before the tables it refers to.
const char* const kDropOrder[] = {kConfigurationTable, "editionrel", "edition", "logmsgs",
                                  "statistics"};

// The dialect writes the statement first and the connection runs it only if that worked, so a
// definition the dialect refuses never reaches the database. Nothing here looks for an existing
// table; that failure goes to the caller like any other.
ZQRC createTable(ZQOdbcConnect& connection, const ZQSTRING& prefix, const Table& table) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createTable(prefix, table.name, table.columns, sql);
    if (rc == 0) rc = connection.executeCreateTable(sql);
    return rc;
}

// The braces at the call sites make a temporary column list that lives only until the call
// returns, so it must not be kept beyond it.
ZQRC createIndex(ZQOdbcConnect& connection, const ZQSTRING& prefix, const char* index,
                 const char* table, std::initializer_list<const char*> columns, bool unique) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createIndex(prefix, index, table, columns, unique, sql);
    if (rc == 0) rc = connection.executeStmt(sql, 0);
    return rc;
}

}  // namespace

// The loop makes no exception for a missing table: counting it as dropped is left to the dialect's
// text and executeDrop. If edition went before editionrel, a database that enforces foreign keys
// could refuse the drop.
ZQRC dropCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    for (const char* table : kDropOrder) {
        ZQSTRING sql;
        ZQRC rc = connection.dialect().dropTable(prefix, table, sql);
        if (rc == 0) rc = connection.executeDrop(sql);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

// After a failure the loop runs on, but the test on rc empties the remaining rounds, so the first
// failure is the one returned. If edition fails, editionrel, logmsgs and statistics are not tried,
// and the configuration table made before it is not removed here.
ZQRC createCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQRC rc = createConfigurationTable(connection, prefix);
    for (const Table& table : kTables)
        if (rc == 0) rc = createTable(connection, prefix, table);
    return rc;
}

// The last argument sets the two logmsgs indexes apart: true on msgrecnum makes the database
// refuse a second row with the same number, while false on msgbenumber lets many rows share a
// value.
ZQRC createCommonIndx(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQRC rc = createConfigurationIndex(connection, prefix);
    if (rc == 0) rc = createIndex(connection, prefix, "LOGMSGSI1", "LOGMSGS", {"msgrecnum"}, true);
    if (rc == 0)
        rc = createIndex(connection, prefix, "LOGMSGSI2", "LOGMSGS", {"msgbenumber"}, false);
    return rc;
}

// Returns at the first match in list order. By the definition above, errorsqlstate gives 5,
// ERRORSYSTEMMSG gives 0 because it is a LongVarchar, and an unknown name gives -1. A caller that
// cuts texts has to keep 0 and -1 apart from real widths.
int logMsgsWidth(std::string_view column) {
    const auto same = [&](const char* name) {
        const std::string_view n(name);
        // The sizes are compared first because this form of std::equal reads as many characters
        // from column as n has, and would run past the end of a shorter one.
        return n.size() == column.size() && std::equal(n.begin(), n.end(), column.begin(), [](char a, char b) {
                   // tolower is defined only for EOF and values that fit an unsigned char; a plain
                   // char can be negative, hence the casts.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const SqlColumn& c : kLogMsgs)
        if (same(c.name)) return c.type == SqlType::Char || c.type == SqlType::Varchar ? c.length : 0;
    return -1;
}
