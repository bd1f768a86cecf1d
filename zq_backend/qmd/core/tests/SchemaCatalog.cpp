/*
 * Queries the catalogue of one schema over ODBC and brings the answers to a form that is the same
 * for SQLite and PostgreSQL. The catalogue questions go through rows(), which binds its parameters
 * as text and hands every value back as text. The flag sqlite_, set once in the constructor, picks
 * the query, and the golden helpers then level out names and types. A query that fails looks the
 * same as one without rows, since rows() passes no code on. insertStatement() sends nothing: it
 * builds its text from the golden table list and the connection's dialect.
 */
#include "SchemaCatalog.h"

#include <sqlext.h>

#include <array>

#include "ZQOdbcCursor.h"
#include "controlddl.h"

// The connection is held by reference, so it has to outlive this object; the prefix is copied.
SchemaCatalog::SchemaCatalog(ZQOdbcConnect& connection, const ZQSTRING& prefix)
    : c_(connection),
      prefix_(prefix.toAscii().c_str()),
      sqlite_(connection.dialect().kind() == SqlDialect::SQLite) {}

std::vector<std::vector<std::string>> SchemaCatalog::rows(
    const std::string& sql, const std::vector<std::string>& parameters) {
    // Four is the widest select list used in this class. Columns past the fourth are neither bound
    // nor returned, so a wider query needs a larger number here.
    constexpr int kColumns = 4;
    ZQOdbcCursor cursor;
    cursor.connection = &c_;
    std::array<std::array<char, 1024>, kColumns> values{};
    std::array<SQLLEN, kColumns> indicators{};
    // Sized before the loop, because the address of each element is handed to the driver and read
    // at execution; a vector growing meanwhile would leave those addresses dangling.
    std::vector<SQLLEN> lengths(parameters.size());
    ZQRC rc = cursor.prepare(sql);
    for (std::size_t i = 0; rc == 0 && i < parameters.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(parameters[i].size());
        // ODBC counts parameters from 1, hence i + 1.
        rc = cursor.bindParameter(static_cast<unsigned>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                  SQL_VARCHAR, parameters[i].size() + 1, 0,
                                  const_cast<char*>(parameters[i].data()), lengths[i], &lengths[i]);
    }
    std::vector<std::vector<std::string>> out;
    // Run before its columns are asked for: a prepared statement taken again
    // from the connection's cache need not tell them before it has run.
    if (rc == 0) rc = cursor.execute();
    if (rc != 0) return out;
    SQLSMALLINT count = 0;
    SQLNumResultCols(cursor.hstmt, &count);
    for (int i = 0; i < count && i < kColumns && rc == 0; ++i)
        rc = cursor.bindCol(i + 1, SQL_C_CHAR, values[i].data(), values[i].size(), &indicators[i]);
    if (rc != 0) return out;
    while (cursor.fetch(rc) == 1) {
        std::vector<std::string> row;
        // On NULL the driver sets the indicator and need not touch the buffer, which may still
        // hold the previous row's text, so the indicator is looked at first.
        for (int i = 0; i < count && i < kColumns; ++i)
            row.push_back(indicators[i] == SQL_NULL_DATA ? "" : values[i].data());
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<golden::Column> SchemaCatalog::columns(const std::string& table) {
    std::string schema = prefix_, name = table;
    // The history table may lie under another schema and name, so both are taken from the
    // qualified name, split at its first dot: "abc.hist" gives schema "abc" and name "hist".
    if (table == "BXW.HISTORY") {
        ZQSTRING where;
        if (catalogHistoryTable(c_, prefix_.c_str(), where) != 0) return {};
        const std::string qualified = where.toAscii().c_str();
        schema = qualified.substr(0, qualified.find('.'));
        name = qualified.substr(qualified.find('.') + 1);
    }
    std::vector<golden::Column> out;
    if (sqlite_) {
        for (const auto& r : rows("SELECT name, type, \"notnull\" FROM pragma_table_info(?, ?) "
                                  "ORDER BY cid",
                                  {name, schema}))
            out.push_back({golden::lower(r[0]), golden::typeClass(r[1]), r[2] == "1"});
        return out;
    }
    // PostgreSQL folds unquoted names to lower case and these comparisons are exact, so both
    // parameters are lowered first.
    for (const auto& r : rows("SELECT column_name, data_type, character_maximum_length, "
                              "is_nullable FROM information_schema.columns WHERE table_schema = ? "
                              "AND table_name = ? ORDER BY ordinal_position",
                              {golden::lower(schema), golden::lower(name)})) {
        std::string type = golden::typeClass(r[1]);
        // The length comes in a column of its own and is put back into the type: "character" with
        // 10 becomes "char(10)".
        if (type == "character") type = "char(" + r[2] + ")";
        if (type == "character varying") type = "varchar(" + r[2] + ")";
        out.push_back({r[0], type, r[3] == "NO"});
    }
    return out;
}

std::set<std::string> SchemaCatalog::tables() {
    std::set<std::string> out;
    // A schema name in a FROM clause cannot be a bound parameter, so for SQLite the prefix is
    // joined into the text.
    const auto found =
        sqlite_ ? rows("SELECT name FROM " + prefix_ + ".sqlite_master WHERE type = 'table'")
                : rows("SELECT table_name FROM information_schema.tables WHERE table_schema = ?",
                       {golden::lower(prefix_)});
    for (const auto& r : found) out.insert(golden::lower(r[0]));
    return out;
}

std::set<std::string> SchemaCatalog::indexes() {
    std::set<std::string> out;
    if (sqlite_) {
        // SQLite keeps no SQL text for the indexes it makes itself for primary keys and unique
        // constraints, so this condition leaves them out.
        for (const auto& r : rows("SELECT name, tbl_name FROM " + prefix_ +
                                  ".sqlite_master WHERE type = 'index' AND sql IS NOT NULL")) {
            std::string columns;
            for (const auto& col : rows("SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno",
                                        {r[0], prefix_}))
                columns += (columns.empty() ? "" : ",") + golden::lower(col[0]);
            // Uniqueness is told by the list of the table's indexes, so it is asked by table and
            // then narrowed to this index.
            const auto unique = rows("SELECT \"unique\" FROM pragma_index_list(?, ?) WHERE name = ?",
                                     {r[1], prefix_, r[0]});
            out.insert(golden::lower(r[0]) + " " + golden::lower(r[1]) + " " + columns +
                       (!unique.empty() && unique[0][0] == "1" ? " unique" : ""));
        }
        return out;
    }
    // "CREATE [UNIQUE ]INDEX name ON schema.table USING btree (a, b)"
    for (const auto& r : rows("SELECT indexname, tablename, indexdef FROM pg_indexes "
                              "WHERE schemaname = ? AND indexname NOT LIKE '%_pkey'",
                              {golden::lower(prefix_)})) {
        const std::string& def = r[2];
        // The column list is what stands between the last pair of parentheses: "(a, b)" is split
        // into "a" and " b", and dropping the leading blank gives "a,b".
        const std::size_t open = def.rfind('(');
        std::string columns;
        for (const std::string& col : golden::fields(def.substr(open + 1, def.rfind(')') - open - 1), ','))
            columns += (columns.empty() ? "" : ",") + col.substr(col.find_first_not_of(' '));
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        out.insert(r[0] + " " + r[1] + " " + columns +
                   (def.rfind("CREATE UNIQUE", 0) == 0 ? " unique" : ""));
    }
    return out;
}

std::string SchemaCatalog::insertStatement(const std::string& table,
                                           const std::map<std::string, std::string>& values) {
    std::string names, literals;
    for (const golden::Table& t : golden::controlTables()) {
        if (golden::lower(t.name) != golden::lower(table)) continue;
        for (const golden::Column& col : t.columns) {
            const auto given = values.find(col.name);
            // A column that takes NULL and has no given value is left out of the statement, so the
            // database fills it.
            if (given == values.end() && !col.notNull) continue;
            // Values are SQL literals and go in unchanged, so a given text must bring its own
            // quotes. The filler is an empty string, replaced below by 0 for integer types and by
            // a fixed time for timestamps.
            std::string value = given != values.end() ? given->second : "''";
            if (given == values.end() && (col.type == "integer" || col.type == "smallint"))
                value = "0";
            if (given == values.end() && col.type == "timestamp") value = "'2003-07-04 09:05:00'";
            // The dialect decides how the column name is written; the map is searched with the
            // plain golden name.
            names += (names.empty() ? "" : ", ") + std::string(c_.dialect().column(col.name.c_str()).toAscii().c_str());
            literals += (literals.empty() ? "" : ", ") + value;
        }
    }
    return "INSERT INTO " + prefix_ + "." + table + " (" + names + ") VALUES (" + literals + ")";
}
