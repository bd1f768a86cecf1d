/*
 * Builds the SQL texts that vary by back end and supplies the standard forms, which
 * PostgresDialect and SqliteDialect partly override. Outside names go through identifier() or
 * qualify(), which check them against isIdentifier() and quote reserved words before the table and
 * index builders paste them in. Those builders answer a ZQRC and write their text to sql, which
 * counts only when the result is 0. They call virtual methods such as typeName(), folded() and
 * indexPrefix(), so one builder yields each dialect's own text. Nothing here runs a statement.
 */
#include "SqlDialect.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "PostgresDialect.h"
#include "SqliteDialect.h"
#include "odbcdiagnostics.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

// Words that PostgreSQL or SQLite refuse as plain names, upper case, sorted.
// Quoting one more word than needed does no harm: quoted names are folded.
constexpr std::string_view kReserved[] = {
    "ADD", "ALL", "ALTER", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC",
    "ASYMMETRIC", "AUTHORIZATION", "AUTOINCREMENT", "BETWEEN", "BINARY", "BOTH", "CASE",
    "CAST", "CHECK", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONCURRENTLY",
    "CONSTRAINT", "CREATE", "CROSS", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE",
    "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT",
    "DEFERRABLE", "DELETE", "DESC", "DISTINCT", "DO", "DROP", "ELSE", "END", "ESCAPE",
    "EXCEPT", "EXISTS", "FALSE", "FETCH", "FOR", "FOREIGN", "FREEZE", "FROM", "FULL",
    "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INDEX", "INITIALLY", "INNER", "INSERT",
    "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING", "LEFT", "LIKE",
    "LIMIT", "LOCALTIME", "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTHING", "NOTNULL", "NULL",
    "OFFSET", "ON", "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PLACING", "PRIMARY",
    "REFERENCES", "RETURNING", "RIGHT", "SELECT", "SESSION_USER", "SET", "SIMILAR", "SOME",
    "SYMMETRIC", "TABLE", "TABLESAMPLE", "THEN", "TO", "TRAILING", "TRANSACTION", "TRUE",
    "UNION", "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "VARIADIC", "VERBOSE", "WHEN",
    "WHERE", "WINDOW", "WITH",
};

// Asked for every name of every generated statement: upper-cased in place,
// without an allocation. Reserved words are short and plain ASCII.
bool isReserved(const ZQSTRING& name) {
    // The longest word in the table, CURRENT_TIMESTAMP, has 17 characters, so a name of 32 or more
    // cannot be reserved and needs no look. A longer word added to the table would need a larger
    // buffer.
    char upper[32];
    if (name.size() >= sizeof upper) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c > 0x7f) return false;
        upper[i] = static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    }
    // The search relies on kReserved being sorted by character code, where "_" comes after the
    // capital letters. A word added out of order could be missed, and its name would then go into
    // SQL unquoted.
    return std::binary_search(std::begin(kReserved), std::end(kReserved),
                              std::string_view(upper, name.size()));
}

// Plain ASCII ranges, independent of the locale: an accented letter is no letter here, so
// isIdentifier() refuses it.
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// A DBMS name that matches neither text is no error: it gets the standard dialect. The caller owns
// the result.
std::unique_ptr<SqlDialect> SqlDialect::forDbms(const ZQSTRING& dbmsName) {
    if (dbmsName == ZQSTRING("SQLite")) return std::make_unique<SqliteDialect>();
    if (dbmsName == ZQSTRING("PostgreSQL")) return std::make_unique<PostgresDialect>();
    return std::make_unique<SqlDialect>();
}

// Built at the first call and kept until the program ends, so the reference may be held by a
// connection that has no dialect of its own yet.
const SqlDialect& SqlDialect::standard() {
    static const SqlDialect d;
    return d;
}

// The empty test must come first, since name[0] is read next. "_a1" passes; "1a" fails on its
// first character and "a.b" on the dot, so a prefix cannot arrive inside a table name. Quotes and
// blanks fail too, which is why quoted() has nothing to escape.
bool SqlDialect::isIdentifier(const ZQSTRING& name) const {
    if (name.empty() || name.size() > maxIdentifierLength()) return false;
    if (!isLetter(name[0]) && name[0] != u'_') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char16_t c) { return isLetter(c) || isDigit(c) || c == u'_'; });
}

// The name is refused before any driver call, so the SQLSTATE and the message are set here instead
// of coming from a diagnostic record.
ZQRC SqlDialect::refuseIdentifier(const ZQSTRING& name, const char* method) {
    ZQRC rc = odbcFailureWithSqlCode(zqcode::kOdbcExecuteDirect, kSqlInvalidName, method, name);
    rc.SetSQLState("42602");
    rc.SetSystemMessage("not a valid SQL name: " + name);
    return rc;
}

// On refusal sql stays as it was. With the standard folding, orders goes through as written, while
// user becomes "USER" in double quotes.
ZQRC SqlDialect::identifier(const ZQSTRING& name, ZQSTRING& sql) const {
    if (!isIdentifier(name)) return refuseIdentifier(name, "SqlDialect::identifier");
    sql = isReserved(name) ? quoted(name) : name;
    return ZQRC();
}

// Both names are checked into locals first, so a refusal of either leaves sql untouched. The
// prefix app and the table Order give app."ORDER" in the standard dialect.
ZQRC SqlDialect::qualify(const ZQSTRING& prefix, const ZQSTRING& table, ZQSTRING& sql) const {
    ZQSTRING p, t;
    ZQRC rc = identifier(prefix, p);
    if (rc == 0) rc = identifier(table, t);
    if (rc == 0) sql = p + u"." + t;
    return rc;
}

// Skips the identifier check and so cannot fail; that is why it takes only the fixed names of the
// system's own statements.
ZQSTRING SqlDialect::column(const char* name) const {
    const ZQSTRING n(name);
    return isReserved(n) ? quoted(n) : n;
}

ZQSTRING SqlDialect::columnList(std::initializer_list<const char*> names) const {
    ZQSTRING out;
    for (const char* n : names) {
        if (!out.empty()) out += u", ";
        out += column(n);
    }
    return out;
}

// folded() is virtual: the word User becomes "USER" here and "user" in PostgresDialect. Double
// quotes inside the name are not doubled, so pass only names that hold none, as identifier() and
// column() do by quoting reserved words alone.
ZQSTRING SqlDialect::quoted(const ZQSTRING& name) const {
    ZQSTRING q(u"\"");
    q += folded(name);
    q += u'"';
    return q;
}

ZQSTRING SqlDialect::folded(const ZQSTRING& name) const {
    ZQSTRING f(name);
    f.toUpper();
    return f;
}

// length matters only to Char, Varchar, Clob and Blob. The derived dialects replace a few types
// and come back here for the rest.
ZQSTRING SqlDialect::typeName(SqlType type, int length) const {
    switch (type) {
        case SqlType::Char: return "CHAR(" + ZQSTRING::number(length) + ")";
        case SqlType::Varchar: return "VARCHAR(" + ZQSTRING::number(length) + ")";
        case SqlType::LongVarchar: return "LONG VARCHAR";
        case SqlType::Smallint: return "SMALLINT";
        case SqlType::Integer: return "INTEGER";
        case SqlType::Bigint: return "BIGINT";
        case SqlType::Timestamp: return "TIMESTAMP";
        case SqlType::Clob: return "CLOB(" + ZQSTRING::number(length) + ")";
        case SqlType::Blob: return "BLOB(" + ZQSTRING::number(length) + ")";
    }
    // The switch covers every SqlType, so only a value outside the enumeration gets here.
    return "INTEGER";
}

ZQSTRING SqlDialect::columnDefinition(const SqlColumn& c) const {
    ZQSTRING def = column(c.name) + u" " + typeName(c.type, c.length);
    if (c.notNull) def += u" NOT NULL";
    if (c.defaultZero) def += u" DEFAULT 0";
    return def;
}

// Columns appear in the order given, and so do the key columns: keys a and b end as ", PRIMARY KEY
// (a, b)", and without a key column the clause is left out. A refused foreign key returns when
// part of the text is already in sql.
ZQRC SqlDialect::createTable(const ZQSTRING& prefix, const ZQSTRING& table,
                             std::span<const SqlColumn> columns, ZQSTRING& sql) const {
    ZQSTRING name;
    if (ZQRC rc = qualify(prefix, table, name); rc != 0) return rc;
    sql = "CREATE TABLE " + name + " (";
    ZQSTRING keys;
    bool first = true;
    for (const SqlColumn& c : columns) {
        if (!first) sql += u", ";
        sql += columnDefinition(c);
        // A column that sets references must set referencedColumn too, because references() builds
        // the parent's column name from it.
        if (c.references) {
            ZQSTRING parent;
            if (ZQRC rc = references(prefix, c.references, c.referencedColumn, parent); rc != 0)
                return rc;
            sql += u" " + parent + u" ON DELETE CASCADE";
        }
        if (c.primaryKey) keys += (keys.empty() ? u"" : u", ") + column(c.name);
        first = false;
    }
    // After every column: SQLite takes table constraints only there.
    if (!keys.empty()) sql += ", PRIMARY KEY (" + keys + ")";
    sql += u")";
    return ZQRC();
}

ZQRC SqlDialect::createIndex(const ZQSTRING& prefix, const ZQSTRING& index, const ZQSTRING& table,
                             std::initializer_list<const char*> columns, bool unique,
                             ZQSTRING& sql) const {
    // For prefix p, index i and table t, Both gives "p.i ON p.t", IndexOnly "p.i ON t" and
    // TableOnly "i ON p.t". A name without its prefix still goes through identifier(), so it is
    // checked and quoted all the same.
    const IndexPrefix where = indexPrefix();
    ZQSTRING indexName, tableName;
    ZQRC rc = where == IndexPrefix::TableOnly ? identifier(index, indexName)
                                              : qualify(prefix, index, indexName);
    if (rc == 0)
        rc = where == IndexPrefix::IndexOnly ? identifier(table, tableName)
                                             : qualify(prefix, table, tableName);
    if (rc != 0) return rc;
    sql = ZQSTRING(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + indexName + " ON " +
          tableName + " (" + columnList(columns) + ")";
    return ZQRC();
}

// The index carries its prefix here whatever indexPrefix() answers, since that setting governs
// CREATE INDEX alone.
ZQRC SqlDialect::dropIndex(const ZQSTRING& prefix, const ZQSTRING& index, ZQSTRING& sql) const {
    ZQSTRING name;
    ZQRC rc = qualify(prefix, index, name);
    if (rc == 0) sql = "DROP INDEX " + name;
    return rc;
}

ZQRC SqlDialect::references(const ZQSTRING& prefix, const ZQSTRING& table, const char* column,
                            ZQSTRING& sql) const {
    ZQSTRING name;
    ZQRC rc = qualifiedReferences() ? qualify(prefix, table, name) : identifier(table, name);
    // The parameter column hides the method of the same name, hence this->column.
    if (rc == 0) sql = "REFERENCES " + name + " (" + this->column(column) + ")";
    return rc;
}

ZQRC SqlDialect::dropTable(const ZQSTRING& prefix, const ZQSTRING& table, ZQSTRING& sql) const {
    ZQSTRING name;
    ZQRC rc = qualify(prefix, table, name);
    if (rc == 0) sql = "DROP TABLE " + name;
    return rc;
}

ZQSTRING SqlDialect::tableSpaceClause(const ZQSTRING& tableSpace) const {
    return " IN " + tableSpace;
}

ZQSTRING SqlDialect::lowerCase(const ZQSTRING& expression) const {
    return "LOWER(" + expression + ")";
}

// The needle comes first here, while STRPOS and INSTR in the derived dialects take the haystack
// first. Callers keep to one order and leave the swap to the dialect.
ZQSTRING SqlDialect::locate(const ZQSTRING& needle, const ZQSTRING& haystack) const {
    return "LOCATE(" + needle + ", " + haystack + ")";
}

// The engine's own text forms: CHAR of a time stamp is the form above.
ZQSTRING SqlDialect::textForm(const ZQSTRING& expression, SqlType type) const {
    // TRIM takes off the blanks that CHAR may pad a number with, so that 42 reads "42" as on the
    // other back ends.
    switch (type) {
        case SqlType::Smallint:
        case SqlType::Integer:
        case SqlType::Bigint: return "TRIM(CHAR(" + expression + "))";
        case SqlType::Timestamp: return "CHAR(" + expression + ")";
        default: return expression;
    }
}

// An empty text tells the caller that there is no statement to run.
ZQSTRING SqlDialect::statementTimeout(unsigned) const { return ZQSTRING(); }

SqlDialect::IdAllocator SqlDialect::idAllocator(const ZQSTRING&, unsigned long long) const { return {}; }
