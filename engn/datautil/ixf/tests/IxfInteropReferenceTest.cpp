// The oracle of kvtgen's IXF files checked by an engine of its own: on the
// PostgreSQL back end (scripts/pg), the oracle's rows are inserted into a
// table made from the same schema and read back through canonical
// expressions, which must give the oracle's lines again. On SQLite there is
// no such engine of its own, and the test is skipped.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestDataSources.h"
#include "generator.h"

namespace {

// One column for each type that mapped knows, and two long text types that reach its default. A
// and F are NOT NULL, the others may be null.
const char* kSchema =
    "CREATE TABLE APP.REFT (A SMALLINT NOT NULL, B INTEGER, C BIGINT, D DOUBLE, E REAL,"
    " F DECIMAL(9,2) NOT NULL WITH DEFAULT 0, G CHAR(10), H VARCHAR(30), I DATE, J TIME, K TIMESTAMP,"
    " L LONG VARCHAR, M CLOB(100))";

// ODBC takes non-const text, hence the cast. The pointer is good only as long as the string passed
// in lives.
SQLCHAR* text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

// The PostgreSQL type of a column, and the expression that writes its
// canonical field (an empty text for null).
struct Mapped {
    std::string type;
    std::string field;
};
Mapped mapped(const kvtgen::ColumnModel& c) {
    const std::string n = c.name;
    // Doubles inner quotes and puts quotes around the text. In SQL a null operand makes the whole
    // concatenation null, and coalesce turns that into nothing at all, so null stays distinct from
    // an empty text, which gives two quotes.
    auto quoted = [&](const std::string& e) { return "coalesce('\"' || replace(" + e + ", '\"', '\"\"') || '\"', '')"; };
    switch (c.valueType) {
    case 0: return {"smallint", "coalesce(" + n + "::text, '')"};
    case 1: return {"integer", "coalesce(" + n + "::text, '')"};
    case 5: return {"bigint", "coalesce(" + n + "::text, '')"};
    case 3: return {"double precision", "coalesce(" + n + "::text, '')"};
    case 4: return {"real", "coalesce(" + n + "::text, '')"};
    case 2:
        return {"numeric(" + std::to_string(c.length) + "," + std::to_string(c.scale) + ")", "coalesce(" + n + "::text, '')"};
    case 256:
        // PostgreSQL drops the padding when a char value is cast to text, so rpad puts it back: ab
        // in a char(10) gets its eight blanks again.
        return {"char(" + std::to_string(c.length) + ")", quoted("rpad(" + n + "::text, " + std::to_string(c.length) + ")")};
    case 257: return {"varchar(" + std::to_string(c.length) + ")", quoted(n)};
    case 261: return {"date", "coalesce(to_char(" + n + ", 'YYYY-MM-DD'), '')"};
    case 262: return {"time(0)", "coalesce(to_char(" + n + ", 'HH24:MI:SS'), '')"};
    case 263: return {"timestamp(6)", "coalesce(to_char(" + n + ", 'YYYY-MM-DD HH24:MI:SS.US'), '')"};
    default: return {"text", quoted(n)};
    }
}

// The fields of one canonical line: quoted texts unquoted, an empty
// unquoted field null.
std::vector<std::pair<bool, std::string>> fieldsOf(const std::string& line) {
    std::vector<std::pair<bool, std::string>> out;
    size_t i = 0;
    for (;;) {
        std::string value;
        bool null = true;
        if (i < line.size() && line[i] == '"') {
            null = false;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"') {
                    // Two quotes in a row stand for one in the text; a single one closes the
                    // field.
                    if (i + 1 < line.size() && line[i + 1] == '"') value += '"', ++i;
                    else {
                        ++i;
                        break;
                    }
                } else {
                    value += line[i];
                }
            }
        } else {
            while (i < line.size() && line[i] != ',') value += line[i++];
            null = value.empty();
        }
        out.emplace_back(null, value);
        // Tested after the field is stored, so a comma at the end of the line still yields a last
        // null field, and an empty line yields one null.
        if (i >= line.size()) break;
        ++i;  // the comma
    }
    return out;
}

class Connection {
public:
    Connection(const std::string& source, const zqtest::PostgresServer& s) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // The ODBC version must be set before a connection handle can be allocated from the
        // environment.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        ok = SQL_SUCCEEDED(SQLConnect(dbc_, text(source), SQL_NTS, text(s.user), SQL_NTS, text(s.password), SQL_NTS));
    }
    ~Connection() {
        // Disconnecting applies just to a connection that was made, while the handles are freed
        // either way, the connection before its environment.
        if (ok) SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    bool run(const std::string& sql) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        const bool done = SQL_SUCCEEDED(SQLExecDirect(st, text(sql), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return done;
    }
    // One row of texts bound as parameters.
    bool insert(const std::string& sql, const std::vector<std::pair<bool, std::string>>& values) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        // Sized once before the loop: each binding keeps a pointer into this vector that is read
        // when the statement executes, so it must not move. The same holds for the texts in
        // values.
        std::vector<SQLLEN> lengths(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            lengths[i] = values[i].first ? SQL_NULL_DATA : SQLLEN(values[i].second.size());
            // Each value is bound as text whatever its column's type, which leaves the conversion
            // to the server. The column size is at least 1 because an empty text would give 0,
            // which a driver may refuse.
            SQLBindParameter(st, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             std::max<SQLULEN>(1, values[i].second.size()), 0,
                             const_cast<char*>(values[i].second.data()), 0, &lengths[i]);
        }
        const bool done = SQL_SUCCEEDED(SQLExecDirect(st, text(sql), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return done;
    }
    std::vector<std::string> lines(const std::string& sql) {
        std::vector<std::string> out;
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        // A failed query gives an empty list; the caller notices by comparing the number of rows.
        if (SQL_SUCCEEDED(SQLExecDirect(st, text(sql), SQL_NTS))) {
            std::vector<char> buffer(1 << 16);
            while (SQL_SUCCEEDED(SQLFetch(st))) {
                SQLLEN length = 0;
                SQLGetData(st, 1, SQL_C_CHAR, buffer.data(), SQLLEN(buffer.size()), &length);
                // The length is negative for a null, which becomes an empty string here.
                out.emplace_back(buffer.data(), length > 0 ? size_t(length) : 0);
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return out;
    }
    bool ok = false;

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

TEST(IxfInteropReference, TheOracleReadsBackFromPostgres) {
    // The other back end is no independent check, so the test stops before anything is created.
    if (zqtest::testBackend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "the reference engine is PostgreSQL";
    kvtgen::TableModel table;
    std::string why;
    ASSERT_TRUE(kvtgen::readSchema(kSchema, table, why)) << why;
    kvtgen::GenOptions options{.seed = 41, .rows = 60};
    kvtgen::Generated g;
    ASSERT_TRUE(kvtgen::generate(table, options, g, why)) << why;

    const zqtest::PostgresServer server = zqtest::postgresServer();
    // The process number in the source and table names keeps runs at the same time apart.
    const std::string source = "IXFREF" + std::to_string(getpid());
    zqtest::addDataSource(source, zqtest::postgresEntries(server));
    Connection db(source, server);
    ASSERT_TRUE(db.ok);
    const std::string name = "ixfref_" + std::to_string(getpid());
    // rn is an additional first column for the row's index. A table has no order of its own, and
    // the lines must come back in the oracle's order to be compared.
    std::string create = "CREATE TABLE " + name + " (rn integer", insert = "INSERT INTO " + name + " VALUES (?",
                select = "SELECT ";
    // Each column adds its definition, one parameter mark and one term of the select, joined by
    // commas into a single text. As each term gives an empty text for null, one null cannot wipe
    // out the whole line.
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const Mapped m = mapped(table.columns[i]);
        create += ", " + table.columns[i].name + " " + m.type;
        insert += ", ?";
        select += (i ? " || ',' || " : "") + m.field;
    }
    ASSERT_TRUE(db.run(create + ")"));
    std::vector<std::string> oracle;
    std::istringstream in(g.oracle);
    for (std::string line; std::getline(in, line);) oracle.push_back(line);
    for (size_t r = 0; r < oracle.size(); ++r) {
        auto values = fieldsOf(oracle[r]);
        // Checked before the index goes in front, so a line split wrongly is reported as such and
        // not as a failed insert.
        ASSERT_EQ(values.size(), table.columns.size()) << oracle[r];
        values.insert(values.begin(), {false, std::to_string(r)});
        ASSERT_TRUE(db.insert(insert + ")", values)) << oracle[r];
    }
    const auto back = db.lines(select + " FROM " + name + " ORDER BY rn");
    (void)db.run("DROP TABLE " + name);
    // The counts must agree first, since the loop below indexes both lists by the oracle's size.
    ASSERT_EQ(back.size(), oracle.size());
    for (size_t r = 0; r < oracle.size(); ++r) EXPECT_EQ(back[r], oracle[r]) << "row " << r + 1;
}

}  // namespace
