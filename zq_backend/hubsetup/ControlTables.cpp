#include "ControlTables.h"

namespace {

// Builds the CREATE TABLE statement of one table for a dialect.
using TableBuilder = ZQRC (*)(const SqlDialect&, const ZQSTRING& prefix, ZQSTRING& sql);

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

// Created in this order.
const TableBuilder kTables[] = {configurationTable};
// Dropped in this order: a table before the tables it refers to.
const char* const kDropOrder[] = {"configuration"};

// Runs the statement with the table-space clause first, when the back end
// has one, then without it: a missing table space is no failure.
ZQRC runCreate(ZQOdbcConnect& connection, const ZQSTRING& sql) {
    const ZQSTRING clause = connection.dialect().tableSpaceClause("BXW32K");
    if (!clause.empty() && connection.executeStmt(sql + clause, 0) == 0) return ZQRC();
    return connection.executeStmt(sql, 0);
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
        if (rc == 0) rc = runCreate(connection, sql);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC createCommonIndx(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createIndex(prefix, "CONFIGURATIONI1", "CONFIGURATION",
                                               {"component", "name"}, true, sql);
    if (rc == 0) rc = connection.executeStmt(sql, 0);
    return rc;
}
