// An ODBC driver for tests whose tables live in the memory of the process
// and which keeps every text exactly as long as its length says, zero units
// included: the real drivers end a wide text at its first zero unit, so only
// this driver shows whether our side keeps them. unixODBC loads it by path
// (Driver=<this file>). It understands, names without regard to case:
//
//   CREATE TABLE t (...) [IN space]   an empty table, "already exists" when it is.
//                                     Only data sources named MEMSPACE...
//                                     have table spaces; elsewhere a clause
//                                     fails with 42704
//   INSERT INTO t (c1, ...) VALUES (?, ...)   one row of the parameters
//   SELECT c1, ... FROM t             every row, in the order inserted
//   DELETE FROM t                     every row
//   anything else                     success, nothing done
//
// Values are texts or NULL; numbers are kept as their decimal text. A
// connection reports the DBMS name "MemoryDB" and commits at once.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Value = std::optional<std::u16string>;  // nullopt: NULL
using Row = std::map<std::string, Value>;     // by lower-case column name

std::mutex g_lock;
std::map<std::string, std::vector<Row>> g_tables;  // by lower-case "prefix.table"

struct Handle {
    SQLSMALLINT type;
    std::string state, message;  // pending diagnostic, empty state for none
};

struct Connection : Handle {
    std::string dataSource;
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
};

struct Binding {
    SQLSMALLINT cType;
    SQLPOINTER buffer;
    SQLLEN length;
    SQLLEN* indicator;
};

struct Statement : Handle {
    Connection* connection;
    std::string sql;
    std::map<SQLUSMALLINT, Binding> parameters, columns;
    std::vector<std::string> resultColumns;
    std::vector<Row> result;
    std::size_t next = 0;                           // the row the next fetch returns
    std::map<SQLUSMALLINT, std::size_t> readUnits;  // SQLGetData progress
    SQLLEN rowCount = 0;
};

SQLRETURN fail(Handle* h, const char* state, const std::string& message) {
    h->state = state;
    h->message = message;
    return SQL_ERROR;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \"");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \"") - first + 1);
}

// The name after the keyword (lower case), up to a blank or parenthesis.
std::string nameAfter(const std::string& sql, const char* keyword) {
    std::size_t at = lower(sql).find(keyword);
    if (at == std::string::npos) return std::string();
    at += std::strlen(keyword);
    return lower(sql.substr(at, sql.find_first_of(" (", at) - at));
}

// The comma-separated names between from and to (lower case).
std::vector<std::string> namesBetween(const std::string& sql, std::size_t from, std::size_t to) {
    std::vector<std::string> names;
    const std::string list = sql.substr(from, to - from);
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        names.push_back(lower(trim(list.substr(start, comma - start))));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

// A bound parameter as the driver keeps it.
Value parameterValue(const Binding& p) {
    const SQLLEN length = p.indicator ? *p.indicator : SQL_NTS;
    if (length == SQL_NULL_DATA) return std::nullopt;
    if (p.cType == SQL_C_WCHAR) {
        const auto* units = static_cast<const char16_t*>(p.buffer);
        return std::u16string(units, length == SQL_NTS ? std::char_traits<char16_t>::length(units)
                                                       : static_cast<std::size_t>(length) / 2);
    }
    if (p.cType == SQL_C_SLONG) {
        const std::string number = std::to_string(*static_cast<const SQLINTEGER*>(p.buffer));
        return std::u16string(number.begin(), number.end());
    }
    const auto* bytes = static_cast<const char*>(p.buffer);
    const std::string text(bytes, length == SQL_NTS ? std::strlen(bytes) : length);
    return std::u16string(text.begin(), text.end());
}

SQLRETURN createTable(Statement* s, const std::string& table) {
    const std::size_t clause = lower(s->sql).find(") in ");
    if (clause != std::string::npos && s->connection->dataSource.rfind("MEMSPACE", 0) != 0)
        return fail(s, "42704", "table space " + s->sql.substr(clause + 5) + " not found");
    if (!g_tables.emplace(table, std::vector<Row>()).second)
        return fail(s, "HY000", "table " + table + " already exists");
    return SQL_SUCCESS;
}

SQLRETURN insert(Statement* s, std::vector<Row>& rows) {
    const std::size_t open = s->sql.find('(');
    const std::vector<std::string> names = namesBetween(s->sql, open + 1, s->sql.find(')', open));
    Row row;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto p = s->parameters.find(static_cast<SQLUSMALLINT>(i + 1));
        if (p == s->parameters.end()) return fail(s, "07002", "parameter not bound");
        row[names[i]] = parameterValue(p->second);
    }
    rows.push_back(row);
    s->rowCount = 1;
    return SQL_SUCCESS;
}

void prepare(Statement* s, SQLCHAR* text, SQLINTEGER length) {
    const char* sql = reinterpret_cast<const char*>(text);
    s->sql = length == SQL_NTS ? std::string(sql) : std::string(sql, length);
}

SQLRETURN run(Statement* s) {
    std::lock_guard<std::mutex> lock(g_lock);
    s->state.clear();
    const std::string statement = lower(s->sql);
    s->result.clear();
    s->resultColumns.clear();
    s->next = 0;
    s->rowCount = 0;
    if (statement.rfind("create table ", 0) == 0)
        return createTable(s, nameAfter(s->sql, "table "));
    const bool selects = statement.rfind("select ", 0) == 0;
    const std::string table =
        nameAfter(s->sql, selects || statement.rfind("delete ", 0) == 0 ? "from " : "into ");
    if (!selects && statement.rfind("insert ", 0) != 0 && statement.rfind("delete ", 0) != 0)
        return SQL_SUCCESS;
    const auto t = g_tables.find(table);
    if (t == g_tables.end()) return fail(s, "HY000", "no such table: " + table);
    if (statement.rfind("insert ", 0) == 0) return insert(s, t->second);
    if (!selects) {
        s->rowCount = static_cast<SQLLEN>(t->second.size());
        t->second.clear();
        return SQL_SUCCESS;
    }
    s->resultColumns = namesBetween(s->sql, 7, statement.find(" from "));
    s->result = t->second;
    return SQL_SUCCESS;
}

const Value& columnValue(const Statement* s, SQLUSMALLINT column) {
    static const Value none;
    const Row& row = s->result[s->next - 1];
    const auto v = row.find(s->resultColumns[column - 1]);
    return v == row.end() ? none : v->second;
}

// Writes text from unit `from` into a buffer as cType; true when it was cut.
bool writeText(const std::u16string& text, std::size_t from, SQLSMALLINT cType, SQLPOINTER buffer,
               SQLLEN length, SQLLEN* indicator, std::size_t& written) {
    const std::u16string rest = text.substr(std::min(from, text.size()));
    if (cType == SQL_C_SLONG) {
        *static_cast<SQLINTEGER*>(buffer) = std::stoi(std::string(rest.begin(), rest.end()));
        if (indicator) *indicator = sizeof(SQLINTEGER);
        written = rest.size();
        return false;
    }
    const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    const std::size_t room = length > 0 ? static_cast<std::size_t>(length) / unit - 1 : 0;
    written = std::min(rest.size(), room);
    for (std::size_t i = 0; i < written; ++i) {
        if (unit == 2)
            static_cast<char16_t*>(buffer)[i] = rest[i];
        else
            static_cast<char*>(buffer)[i] = static_cast<char>(rest[i]);
    }
    if (length > 0) std::memset(static_cast<char*>(buffer) + written * unit, 0, unit);
    if (indicator) *indicator = static_cast<SQLLEN>(rest.size() * unit);
    return written < rest.size();
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* out) {
    if (type == SQL_HANDLE_DBC) {
        *out = new Connection{{type, {}, {}}, {}};
    } else if (type == SQL_HANDLE_STMT) {
        auto* s = new Statement{};
        s->type = type;
        s->connection = static_cast<Connection*>(parent);
        *out = s;
    } else {
        *out = new Handle{type, {}, {}};
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (type == SQL_HANDLE_DBC)
        delete static_cast<Connection*>(handle);
    else if (type == SQL_HANDLE_STMT)
        delete static_cast<Statement*>(handle);
    else
        delete static_cast<Handle*>(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC hdbc, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER) {
    if (attribute == SQL_ATTR_AUTOCOMMIT)
        static_cast<Connection*>(hdbc)->autocommit = reinterpret_cast<SQLULEN>(value);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC hdbc, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER, SQLINTEGER*) {
    if (attribute == SQL_ATTR_AUTOCOMMIT)
        *static_cast<SQLULEN*>(value) = static_cast<Connection*>(hdbc)->autocommit;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* dsn, SQLSMALLINT length, SQLCHAR*, SQLSMALLINT,
                             SQLCHAR*, SQLSMALLINT) {
    const char* name = reinterpret_cast<const char*>(dsn);
    static_cast<Connection*>(hdbc)->dataSource =
        length == SQL_NTS ? std::string(name) : std::string(name, length);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                             SQLSMALLINT* length) {
    const std::string answer = type == SQL_DBMS_NAME  ? "MemoryDB"
                               : type == SQL_DBMS_VER ? "01.00"
                                                      : "";
    if (length) *length = static_cast<SQLSMALLINT>(answer.size());
    if (value && size > 0) {
        const std::size_t n = std::min<std::size_t>(answer.size(), size - 1);
        std::memcpy(value, answer.data(), n);
        static_cast<char*>(value)[n] = 0;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size,
                                SQLSMALLINT* length) {
    const Handle* h = static_cast<Handle*>(handle);
    if (number != 1 || h->state.empty()) return SQL_NO_DATA;
    std::memcpy(state, h->state.c_str(), 6);
    if (native) *native = 0;
    if (length) *length = static_cast<SQLSMALLINT>(h->message.size());
    if (message && size > 0) {
        const std::size_t n = std::min<std::size_t>(h->message.size(), size - 1);
        std::memcpy(message, h->message.data(), n);
        message[n] = 0;
    }
    return SQL_SUCCESS;
}

// The driver's own functions call each other only through these: a call by
// the ODBC name would reach the driver manager's function of that name.
// The driver manager reads the number of records here, then each with
// SQLGetDiagRec.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT, SQLSMALLINT*) {
    if (number != 0 || field != SQL_DIAG_NUMBER) return SQL_NO_DATA;
    *static_cast<SQLINTEGER*>(value) = static_cast<Handle*>(handle)->state.empty() ? 0 : 1;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* text, SQLINTEGER length) {
    prepare(static_cast<Statement*>(hstmt), text, length);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) { return run(static_cast<Statement*>(hstmt)); }

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* text, SQLINTEGER length) {
    prepare(static_cast<Statement*>(hstmt), text, length);
    return run(static_cast<Statement*>(hstmt));
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT number, SQLSMALLINT,
                                   SQLSMALLINT cType, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                   SQLPOINTER value, SQLLEN length, SQLLEN* indicator) {
    static_cast<Statement*>(hstmt)->parameters[number] = {cType, value, length, indicator};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT number, SQLSMALLINT cType,
                             SQLPOINTER value, SQLLEN length, SQLLEN* indicator) {
    static_cast<Statement*>(hstmt)->columns[number] = {cType, value, length, indicator};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* count) {
    *count = static_cast<SQLSMALLINT>(static_cast<Statement*>(hstmt)->resultColumns.size());
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN* count) {
    *count = static_cast<Statement*>(hstmt)->rowCount;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) {
    Statement* s = static_cast<Statement*>(hstmt);
    if (s->next >= s->result.size()) return SQL_NO_DATA;
    ++s->next;
    s->readUnits.clear();
    bool cut = false;
    for (const auto& [number, c] : s->columns) {
        const Value& v = columnValue(s, number);
        std::size_t written = 0;
        if (!v)
            *c.indicator = SQL_NULL_DATA;
        else
            cut |= writeText(*v, 0, c.cType, c.buffer, c.length, c.indicator, written);
    }
    if (!cut) return SQL_SUCCESS;
    s->state = "01004";
    s->message = "string data, right truncated";
    return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT number, SQLSMALLINT cType,
                             SQLPOINTER value, SQLLEN length, SQLLEN* indicator) {
    Statement* s = static_cast<Statement*>(hstmt);
    if (s->next == 0 || number == 0 || number > s->resultColumns.size())
        return fail(s, "07009", "no such column of the current row");
    const Value& v = columnValue(s, number);
    const auto read = s->readUnits.find(number);
    if (read != s->readUnits.end() && (!v || read->second >= v->size())) return SQL_NO_DATA;
    if (!v) {
        *indicator = SQL_NULL_DATA;
        s->readUnits[number] = 0;
        return SQL_SUCCESS;
    }
    const std::size_t from = read == s->readUnits.end() ? 0 : read->second;
    std::size_t written = 0;
    const bool cut = writeText(*v, from, cType, value, length, indicator, written);
    s->readUnits[number] = from + written;
    return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT option) {
    Statement* s = static_cast<Statement*>(hstmt);
    if (option == SQL_UNBIND) s->columns.clear();
    if (option == SQL_RESET_PARAMS) s->parameters.clear();
    if (option == SQL_CLOSE) {
        s->result.clear();
        s->resultColumns.clear();
    }
    return SQL_SUCCESS;
}

}  // extern "C"
