#include "ControlTables.h"

namespace {

// Builds the CREATE TABLE statement of one table for a dialect.
using TableBuilder = ZQRC (*)(const SqlDialect&, const ZQSTRING& prefix, ZQSTRING& sql);

// Widths of the sized columns.
constexpr int kNameWidth = 80;  // step, source, target, agent-site and process names
constexpr int kIdWidth = 10;    // object ids of the metadata library

ZQRC configurationTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "configuration",
                         {{"component", SqlType::Varchar, 10, true},
                          {"name", SqlType::Varchar, 20, true},
                          {"short_name", SqlType::Varchar, 20, true},
                          {"type", SqlType::Char, 1, true},
                          {"value_char", SqlType::Varchar, 200},
                          {"value_int", SqlType::Integer}},
                         sql);
}

ZQRC editionTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "edition",
                         {{"businessview", SqlType::Varchar, kNameWidth, true},
                          {"businessViewId", SqlType::Varchar, kIdWidth},
                          {"editionNumber", SqlType::Integer, 0, true, false, true},
                          {"status", SqlType::Smallint, 0, true},
                          {"schedulets", SqlType::Timestamp},
                          {"scheduleid", SqlType::Varchar, kIdWidth},
                          {"reschedule", SqlType::Smallint, 0, true},
                          {"completedts", SqlType::Timestamp},
                          {"sourceirname", SqlType::Varchar, kNameWidth},
                          {"sourceirtype", SqlType::Smallint},
                          {"targetirname", SqlType::Varchar, kNameWidth},
                          {"targetirtype", SqlType::Smallint},
                          {"numberofretries", SqlType::Integer},
                          {"retrydelay", SqlType::Integer},
                          {"retries", SqlType::Smallint, 0, true},
                          {"agentsitename", SqlType::Varchar, kNameWidth},
                          {"returncode", SqlType::Integer},
                          {"targetirqmdname", SqlType::Varchar, kNameWidth},
                          {"bvtype", SqlType::Integer, 0, true, true},
                          {"processName", SqlType::Varchar, kNameWidth},
                          {"StepGroupType", SqlType::Integer, 0, true, true},
                          {"targetTableId", SqlType::Varchar, kIdWidth},
                          {"editionProcess", SqlType::Integer}},
                         sql);
}

// Parent and child editions; a relation goes with either of its editions.
ZQRC editionRelTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(
        prefix, "editionrel",
        {{"parentnumber", SqlType::Integer, 0, true, false, false, "edition", "editionnumber"},
         {"childnumber", SqlType::Integer, 0, true, false, false, "edition", "editionnumber"}},
        sql);
}

ZQRC logMsgsTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "logmsgs",
                         {{"MsgRecNum", SqlType::Integer, 0, true},
                          {"MsgType", SqlType::Char, 32},
                          {"MsgTimeStamp", SqlType::Timestamp},
                          {"MsgBVName", SqlType::Char, kNameWidth},
                          {"MsgBENumber", SqlType::Integer},
                          {"MsgHostName", SqlType::Char, 32},
                          {"ErrorHostName", SqlType::Char, 32},
                          {"ErrorProcessName", SqlType::Char, 128},
                          {"ErrorMethodName", SqlType::Char, 128},
                          {"ErrorDomain", SqlType::Char, 32},
                          {"ErrorRC1", SqlType::Integer},
                          {"ErrorRC2", SqlType::Integer},
                          {"ErrorSQLState", SqlType::Char, 5},
                          {"ErrorSystemMsg", SqlType::LongVarchar},
                          {"ErrorZQMsg", SqlType::LongVarchar},
                          {"ErrorComment", SqlType::LongVarchar},
                          {"EventID", SqlType::Integer},
                          {"EventMsg", SqlType::LongVarchar},
                          {"BuildUser", SqlType::Char, 32},
                          {"BuildAction", SqlType::Char, 32},
                          {"BuildSubAction", SqlType::Char, 32},
                          {"BuildObjectName", SqlType::Char, 32},
                          {"BuildObjectType", SqlType::Char, 32},
                          {"BuildMsg", SqlType::LongVarchar},
                          {"JobSource", SqlType::Char, 32},
                          {"JobCommand", SqlType::Char, 32},
                          {"TreeLeafCount", SqlType::Integer},
                          {"TreeLevelCount", SqlType::Integer},
                          {"TreeRetryCount", SqlType::Integer},
                          {"TreeRetryDelay", SqlType::Integer},
                          {"CLType", SqlType::Char, 32},
                          {"CLSourceType", SqlType::Char, 32},
                          {"CLSourceDBName", SqlType::Char, 32},
                          {"CLTargetType", SqlType::Char, 32},
                          {"CLTargetDBName", SqlType::Char, 32},
                          {"CLCurrentCmd", SqlType::Char, 32},
                          {"CLRowCount", SqlType::Integer},
                          {"CLByteCount", SqlType::Integer},
                          {"CLStepTime", SqlType::Integer},
                          {"CLTotalTime", SqlType::Integer},
                          {"processName", SqlType::Varchar, kNameWidth},
                          {"StepGroupType", SqlType::Integer, 0, true, true}},
                         sql);
}

// The counters exist twice: INTEGER, and BIGINT with the suffix B.
ZQRC statisticsTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "statistics",
                         {{"BVName", SqlType::Char, kNameWidth},
                          {"BVSourceDBType", SqlType::Char, 32},
                          {"BVSourceDBName", SqlType::Char, 32},
                          {"BVTargetDBType", SqlType::Char, 32},
                          {"BVTargetDBName", SqlType::Char, 32},
                          {"FirstPullTS", SqlType::Timestamp},
                          {"TotalGoodPulls", SqlType::Integer},
                          {"TotalFailedPulls", SqlType::Integer},
                          {"TotalExecTime", SqlType::Integer},
                          {"TotalRowCount", SqlType::Integer},
                          {"TotalByteCount", SqlType::Integer},
                          {"LastExecTS", SqlType::Timestamp},
                          {"LastExecElapsed", SqlType::Integer},
                          {"LastExecRows", SqlType::Integer},
                          {"LastExecBytes", SqlType::Integer},
                          {"MaxExecTS", SqlType::Timestamp},
                          {"MaxExecElapsed", SqlType::Integer},
                          {"MaxExecRows", SqlType::Integer},
                          {"MaxExecBytes", SqlType::Integer},
                          {"MinExecTS", SqlType::Timestamp},
                          {"MinExecElapsed", SqlType::Integer},
                          {"MinExecRows", SqlType::Integer},
                          {"MinExecBytes", SqlType::Integer},
                          {"MaxSizeTS", SqlType::Timestamp},
                          {"MaxSizeRows", SqlType::Integer},
                          {"MaxSizeBytes", SqlType::Integer},
                          {"MinSizeTS", SqlType::Timestamp},
                          {"MinSizeRows", SqlType::Integer},
                          {"MinSizeBytes", SqlType::Integer},
                          {"processName", SqlType::Varchar, kNameWidth},
                          {"StepGroupType", SqlType::Integer, 0, true, true},
                          {"TotalRowCountB", SqlType::Bigint},
                          {"TotalByteCountB", SqlType::Bigint},
                          {"LastExecRowsB", SqlType::Bigint},
                          {"LastExecBytesB", SqlType::Bigint},
                          {"MaxExecRowsB", SqlType::Bigint},
                          {"MaxExecBytesB", SqlType::Bigint},
                          {"MinExecRowsB", SqlType::Bigint},
                          {"MinExecBytesB", SqlType::Bigint},
                          {"MaxSizeRowsB", SqlType::Bigint},
                          {"MaxSizeBytesB", SqlType::Bigint},
                          {"MinSizeRowsB", SqlType::Bigint},
                          {"MinSizeBytesB", SqlType::Bigint}},
                         sql);
}

// Created in this order: a table after the tables it refers to.
const TableBuilder kTables[] = {configurationTable, editionTable, editionRelTable, logMsgsTable,
                                statisticsTable};
// Dropped in this order: a table before the tables it refers to.
const char* const kDropOrder[] = {"configuration", "editionrel", "edition", "logmsgs",
                                  "statistics"};

ZQRC createIndex(ZQOdbcConnect& connection, const ZQSTRING& prefix, const char* index,
                 const char* table, std::initializer_list<const char*> columns, bool unique) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createIndex(prefix, index, table, columns, unique, sql);
    if (rc == 0) rc = connection.executeStmt(sql, 0);
    return rc;
}

}  // namespace

ZQRC dropCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    for (const char* table : kDropOrder) {
        ZQSTRING sql;
        ZQRC rc = connection.dialect().dropTable(prefix, table, sql);
        if (rc == 0) rc = connection.executeDrop(sql);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC createCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    for (TableBuilder build : kTables) {
        ZQSTRING sql;
        ZQRC rc = build(connection.dialect(), prefix, sql);
        if (rc == 0) rc = connection.executeCreateTable(sql);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC createCommonIndx(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQRC rc = createIndex(connection, prefix, "CONFIGURATIONI1", "CONFIGURATION",
                          {"component", "name"}, true);
    if (rc == 0) rc = createIndex(connection, prefix, "LOGMSGSI1", "LOGMSGS", {"msgrecnum"}, true);
    if (rc == 0)
        rc = createIndex(connection, prefix, "LOGMSGSI2", "LOGMSGS", {"msgbenumber"}, false);
    return rc;
}
