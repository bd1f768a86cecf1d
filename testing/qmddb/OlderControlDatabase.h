// Test support: the contents of an older control database, written by a
// test into a QmdDatabase with the whole schema (Schema::Complete): rows
// with every column filled, tables laid out as an older release left them
// (their columns in another order, some missing), tables of older releases,
// and the control-database id. Each call commits what it wrote, so that
// the code under test starts from it. The migration tests of the metadata
// library and of the set-up program extend this class rather than write
// their own.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "QmdDatabase.h"
#include "SqlDialect.h"
#include "ZQRC.h"

namespace qmdtest {

class OlderControlDatabase {
public:
    // What the database says of one column of a table.
    struct Column {
        std::string name;
        int sqlType = 0;       // the ODBC type the driver reports
        std::size_t size = 0;  // characters of a text, bytes of a binary value
    };

    explicit OlderControlDatabase(QmdDatabase& db) : db_(db) {}

    // Adds count rows to the table, every column filled with a value of its
    // type, different in every row and column: texts with a quote and
    // letters outside ASCII, cut to the column's length; long texts of some
    // thousand characters; binary values with every kind of byte; numbers;
    // time stamps. Row n's first column starts "r<n>".
    ZQRC fillRows(const char* table, int count, int firstRow = 1);
    // A column's value as an SQL literal, in place of the filled one.
    using Value = std::pair<std::string, std::string>;
    // The row that fillRows makes as row n, with the columns named in values
    // (in any case) holding the literals given instead.
    ZQRC addRow(const char* table, int row, const std::vector<Value>& values);
    // Lays the table out again with its columns in reverse order, without
    // those named in missing, keeping its rows; its indexes go.
    ZQRC reverseColumns(const char* table, std::initializer_list<const char*> missing = {});
    // Drops the columns from the table (in any case), keeping its other
    // columns in their order, with their types, and its rows: the table as a
    // release that lacked them left it. An index on one of them must go
    // first.
    ZQRC dropColumns(const char* table, const std::vector<std::string>& names);
    // A table of an older release, with the columns given.
    ZQRC olderTable(const char* table, std::initializer_list<SqlColumn> columns);
    // The configuration row QMD/CONTROLDATABASEID, in memory and stored.
    ZQRC setControlDatabaseId(const char* value);

    // The columns of the table as the database holds them, in order.
    std::vector<Column> columns(const char* table);
    // Every row of the table, each its "column=value" fields sorted by the
    // column's name in lower case (so that the order of the columns does not
    // count), the rows sorted. Binary values in hexadecimal; texts without
    // the blanks that pad fixed-length ones.
    std::vector<std::string> rows(const char* table);

private:
    ZQRC committed(ZQRC rc);
    // The value of column (number k of the row) as an SQL literal.
    std::string literal(const Column& column, int row, std::size_t k) const;
    // The expression that reads column as comparable text.
    std::string readable(const Column& column) const;
    bool onSqlite() const;
    // Inserts row n over the columns, with the values given in place of the filled ones.
    ZQRC insertRow(const char* table, const std::vector<Column>& all, int row, const std::vector<Value>& values);

    QmdDatabase& db_;
};

}  // namespace qmdtest
