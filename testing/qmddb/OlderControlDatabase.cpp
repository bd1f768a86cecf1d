/*
 * Fills tables with generated rows, reshapes them into older forms and reads them back as text
 * that can be compared. The column list that columns() takes from the driver steers most of this:
 * literal() picks a value by the ODBC type, insertRow() joins the values into one INSERT, and
 * rows() wraps the same columns in readable(). Statements run on the connection of the QmdDatabase
 * given at construction, which must outlive this object. insertRow() leaves its work uncommitted;
 * the public calls that write end in committed().
 */
#include "OlderControlDatabase.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>

#include "ZQConfiguration.h"
#include "queries.h"

namespace qmdtest {
namespace {

std::string lower(std::string s) {
    // The parameter is unsigned char because tolower is undefined for a negative char, which bytes
    // outside ASCII can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isBinary(int type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}
bool isNumber(int type) {
    return type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT || type == SQL_TINYINT ||
           type == SQL_NUMERIC || type == SQL_DECIMAL;
}
bool isTimestamp(int type) {
    return type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP || type == SQL_TYPE_DATE;
}
// ODBC reports size 0 when it cannot tell the length, so such a column counts as long. A sized
// column of 256 or more also gets the long text, which text() then cuts to its size.
bool isLongText(const OlderControlDatabase::Column& c) {
    return c.sqlType == SQL_LONGVARCHAR || c.sqlType == SQL_WLONGVARCHAR || c.size == 0 ||
           c.size > 255;
}

// A text of row and column k: a quote and letters outside ASCII in it,
// the long form some thousand characters long; at most size characters
// where the column has a size.
std::string text(int row, std::size_t k, std::size_t size, bool isLong) {
    ZQSTRING value("r" + std::to_string(row) + "c" + std::to_string(k) + "'äß€");
    if (isLong)
        while (value.size() < 3000) value += ZQSTRING(" ein 'langer' Text, ça va ") + ZQSTRING::number(row);
    // The cut comes before the quotes are doubled, so it cannot split a doubled pair, and the size
    // applies to the stored value rather than to the literal. Row 1, column 0, size 5 gives r1c0'
    // and then the literal 'r1c0'''.
    if (size > 0) value = value.substr(0, size);
    std::string sql = "'";
    for (char c : std::string(value.toAscii().c_str())) sql += c == '\'' ? "''" : std::string(1, c);
    return sql + "'";
}

}  // namespace

bool OlderControlDatabase::onSqlite() const {
    return db_.database().backend() == zqtest::Backend::SQLite;
}

// Ends the unit of work that a public call opened. On success the result is that of the commit, so
// a failed commit reaches the caller. On failure the result of the rollback is dropped, so that
// the first error is the one reported.
ZQRC OlderControlDatabase::committed(ZQRC rc) {
    if (rc == 0) return db_.connection().commit();
    (void)db_.connection().rollback();
    return rc;
}

// Returns an empty list when the handle cannot be allocated or the query fails, for instance
// because the table does not exist; no error code reaches the caller.
std::vector<OlderControlDatabase::Column> OlderControlDatabase::columns(const char* table) {
    std::vector<Column> out;
    SQLHSTMT s = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db_.connection().handle(), &s))) return out;
    // The condition that never holds yields a result set with its column descriptions but no rows.
    const std::string sql = "SELECT * FROM " + std::string(db_.table(table).toAscii().c_str()) + " WHERE 1 = 0";
    SQLSMALLINT count = 0;
    if (SQL_SUCCEEDED(SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
        SQLNumResultCols(s, &count);
    // ODBC numbers result columns from 1, while the vector built here, and the k used elsewhere,
    // count from 0.
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(s, i, name, sizeof name, &length, &type, &size, &digits, &nullable);
        out.push_back({.name = reinterpret_cast<const char*>(name), .sqlType = type, .size = size});
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    return out;
}

std::string OlderControlDatabase::literal(const Column& c, int row, std::size_t k) const {
    // Row 2, column 3 gives 203. Values stay distinct while k is below 100: column 100 of row 1
    // would equal column 0 of row 2.
    if (isNumber(c.sqlType)) return std::to_string(row * 100 + static_cast<int>(k));
    if (isTimestamp(c.sqlType)) {
        char stamp[40];
        // With the fraction that the drivers write: SQLite keeps a time stamp
        // as text, and an optimistic update compares it with the bound one.
        std::snprintf(stamp, sizeof stamp, "'2021-03-04 05:%02zu:%02d.000'", k % 60, row % 60);
        return stamp;
    }
    if (isBinary(c.sqlType)) {
        std::string hex;
        // At most 64 bytes are written, also where the driver gives no size; a shorter column is
        // filled to its size.
        const std::size_t bytes = std::min<std::size_t>(c.size == 0 ? 64 : c.size, 64);
        for (std::size_t i = 0; i < bytes; ++i) {
            char two[3];
            // The remainder keeps each value to two hex digits, which with the final null fill the
            // buffer. Row 1, column 2 starts with 37 + 22 = 59, so its first three bytes are 3b,
            // 40 and 45.
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>((row * 37 + k * 11 + i * 5) % 256));
            hex += two;
        }
        return onSqlite() ? "X'" + hex + "'" : "decode('" + hex + "', 'hex')";
    }
    return text(row, k, c.size, isLongText(c));
}

// SQLite's quote() writes blobs as X'...' and texts in quotes, and a null as the bare word NULL.
// The PostgreSQL forms have no such quotes, so the results of rows() should be compared within one
// back end.
std::string OlderControlDatabase::readable(const Column& c) const {
    ZQSTRING quoted;
    (void)db_.connection().dialect().identifier(ZQSTRING(c.name.c_str()), quoted);
    const std::string name = quoted.toAscii().c_str();
    if (onSqlite()) return "quote(" + name + ")";
    if (isBinary(c.sqlType)) return "encode(" + name + ", 'hex')";
    return "CAST(" + name + " AS TEXT)";
}

// Does not commit, so that fillRows() can put many rows into one unit of work. Each column is
// named in the INSERT, in the order of all, and its literal is added in the same pass, which keeps
// the two lists in step.
ZQRC OlderControlDatabase::insertRow(const char* table, const std::vector<Column>& all, int row,
                                     const std::vector<Value>& values) {
    ZQSTRING names;
    std::string literals;
    for (std::size_t k = 0; k < all.size(); ++k) {
        ZQSTRING quoted;
        if (ZQRC rc = db_.connection().dialect().identifier(ZQSTRING(all[k].name.c_str()), quoted); rc != 0)
            return rc;
        names += (names.empty() ? "" : ", ") + quoted;
        std::string literal = this->literal(all[k], row, k);
        // A given literal goes into the statement as it stands, so a text must bring its own
        // quotes. If two entries name the same column, the later one wins; an entry that matches
        // no column has no effect.
        for (const Value& v : values)
            if (lower(v.first) == lower(all[k].name)) literal = v.second;
        literals += (k ? ", " : "") + literal;
    }
    return db_.exec("INSERT INTO " + db_.table(table) + " (" + names + ") VALUES (" + ZQSTRING(literals.c_str()) + ")");
}

// The columns are read once for all the rows. fillRows(t, 3, 5) makes rows 5, 6 and 7; the first
// failure ends the loop, and the rollback removes the rows already inserted by this call.
ZQRC OlderControlDatabase::fillRows(const char* table, int count, int firstRow) {
    const std::vector<Column> all = columns(table);
    ZQRC rc;
    for (int row = firstRow; rc == 0 && row < firstRow + count; ++row) rc = insertRow(table, all, row, {});
    return committed(rc);
}

ZQRC OlderControlDatabase::addRow(const char* table, int row, const std::vector<Value>& values) {
    return committed(insertRow(table, columns(table), row, values));
}

// Copies the rows into a new table, drops the old one and gives the copy its name. With columns a,
// b, c and b missing, the copy holds c, a. CREATE TABLE AS carries over data and column types but
// no keys, defaults or indexes. Both SQLite and PostgreSQL can roll these statements back, so a
// failure on the way leaves the original table.
ZQRC OlderControlDatabase::reverseColumns(const char* table, std::initializer_list<const char*> missing) {
    const SqlDialect& d = db_.connection().dialect();
    std::vector<Column> all = columns(table);
    std::reverse(all.begin(), all.end());
    ZQSTRING list, renamed;
    // RENAME TO takes a bare table name, so this one is quoted without the prefix.
    ZQRC rc = d.identifier(table, renamed);
    for (const Column& c : all) {
        bool left = false;
        for (const char* m : missing) left = left || lower(m) == lower(c.name);
        if (left || rc != 0) continue;
        ZQSTRING quoted;
        rc = d.identifier(ZQSTRING(c.name.c_str()), quoted);
        list += (list.empty() ? "" : ", ") + quoted;
    }
    const ZQSTRING older = db_.table("zq_older");
    if (rc == 0) rc = db_.exec("CREATE TABLE " + older + " AS SELECT " + list + " FROM " + db_.table(table));
    if (rc == 0) rc = db_.exec("DROP TABLE " + db_.table(table));
    if (rc == 0) rc = db_.exec("ALTER TABLE " + older + " RENAME TO " + renamed);
    return committed(rc);
}

// Runs one ALTER TABLE for each column within a single unit of work: if the third fails, the first
// two are rolled back as well.
ZQRC OlderControlDatabase::dropColumns(const char* table, const std::vector<std::string>& names) {
    const SqlDialect& d = db_.connection().dialect();
    ZQRC rc;
    for (const std::string& name : names) {
        ZQSTRING column;
        if (rc == 0) rc = d.identifier(ZQSTRING(name.c_str()), column);
        if (rc == 0) rc = db_.exec("ALTER TABLE " + db_.table(table) + " DROP COLUMN " + column);
    }
    return committed(rc);
}

ZQRC OlderControlDatabase::olderTable(const char* table, std::initializer_list<SqlColumn> columns) {
    ZQSTRING sql;
    ZQRC rc = db_.connection().dialect().createTable(db_.prefix(), table, columns, sql);
    if (rc == 0) rc = db_.exec(sql);
    return committed(rc);
}

ZQRC OlderControlDatabase::setControlDatabaseId(const char* value) {
    // The text must be in memory first, because writeVariable() receives the name alone. setText()
    // reports its failure by an exception, not by the returned code.
    db_.setText("CONTROLDATABASEID", value);
    return committed(ZQConfiguration::getInstance()->writeVariable(COMP_QMD, "CONTROLDATABASEID"));
}

std::vector<std::string> OlderControlDatabase::rows(const char* table) {
    const std::vector<Column> all = columns(table);
    std::string select;
    for (const Column& c : all) select += (select.empty() ? "" : ", ") + readable(c);
    std::vector<std::string> out;
    for (const auto& row : zqtest::queryRows(db_.connection(), "SELECT " + ZQSTRING(select.c_str()) +
                                                                  " FROM " + db_.table(table))) {
        std::vector<std::string> fields;
        // row[k] belongs to all[k] because the SELECT lists the columns in that order. A line
        // reads like "a=1|b=2" whichever column the table holds first.
        for (std::size_t k = 0; k < all.size(); ++k) fields.push_back(lower(all[k].name) + "=" + row[k]);
        std::sort(fields.begin(), fields.end());
        std::string line;
        for (const std::string& f : fields) line += (line.empty() ? "" : "|") + f;
        out.push_back(line);
    }
    // The query has no ORDER BY, so the lines are sorted here to make two results comparable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace qmdtest
