#include "packages.h"

#include <sqlext.h>

#include <string_view>

#include "hostvariables.h"
#include "kvtcli.h"

namespace kvt::app::staticsql {

namespace {

// A query of the catalog with the package's schema and name bound, its
// statement freed at the end.
class PackageQuery {
public:
    // On the driver's connection itself: the CLI's calls would add the
    // runtime's own reads to the statements it records and counts.
    PackageQuery(SQLHDBC dbc, const ModuleId& module) : m_schema(module.collection), m_name(module.package) {
        SQLAllocHandle(SQL_HANDLE_STMT, kvtcliDriverConnection(dbc), &m_stmt);
    }
    ~PackageQuery() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    PackageQuery(const PackageQuery&) = delete;
    PackageQuery& operator=(const PackageQuery&) = delete;

    bool run(std::string_view sql) {
        m_lengths[0] = static_cast<SQLLEN>(m_schema.size());
        m_lengths[1] = static_cast<SQLLEN>(m_name.size());
        return m_stmt != SQL_NULL_HSTMT && bind(1, m_schema, m_lengths[0]) && bind(2, m_name, m_lengths[1]) &&
               SQL_SUCCEEDED(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                                           static_cast<SQLINTEGER>(sql.size())));
    }
    // The next row: SQL_SUCCESS, SQL_NO_DATA at the end, else a failure.
    SQLRETURN fetch() { return SQLFetch(m_stmt); }
    int64_t number(SQLUSMALLINT column) {
        SQLBIGINT value = 0;
        SQLLEN length = 0;
        SQLGetData(m_stmt, column, SQL_C_SBIGINT, &value, 0, &length);
        return length == SQL_NULL_DATA ? 0 : value;
    }
    // A text column whole, in pieces as the driver gives it.
    bool text(SQLUSMALLINT column, std::string& out) {
        out.clear();
        char chunk[4096];
        for (;;) {
            SQLLEN length = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_CHAR, chunk, sizeof chunk, &length);
            if (rc == SQL_NO_DATA || length == SQL_NULL_DATA) return true;
            if (!SQL_SUCCEEDED(rc)) return false;
            if (rc == SQL_SUCCESS) {
                out.append(chunk, static_cast<size_t>(length));
                return true;
            }
            out.append(chunk, sizeof chunk - 1);
        }
    }
    Outcome failure() const { return statementOutcome(m_stmt); }

private:
    bool bind(SQLUSMALLINT number, std::string& value, SQLLEN& length) {
        return SQL_SUCCEEDED(SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 128, 0,
                                              value.data(), length, &length));
    }

    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::string m_schema, m_name;
    SQLLEN m_lengths[2] = {};
};

std::string cut(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

Outcome readPackage(SQLHDBC dbc, const ModuleId& module, std::optional<BoundPackage>& package) {
    package.reset();
    BoundPackage bound;
    {
        PackageQuery q(dbc, module);
        if (!q.run("SELECT UNIQUE_ID FROM SYSCAT.PACKAGES WHERE PKGSCHEMA = ? AND PKGNAME = ?")) return q.failure();
        const SQLRETURN rc = q.fetch();
        if (rc == SQL_NO_DATA) return Outcome();
        if (!SQL_SUCCEEDED(rc) || !q.text(1, bound.token)) return q.failure();
        bound.token = cut(bound.token);
    }
    PackageQuery q(dbc, module);
    if (!q.run("SELECT SECTNO, TEXT FROM SYSCAT.STATEMENTS WHERE PKGSCHEMA = ? AND PKGNAME = ? ORDER BY SECTNO, SEQNO"))
        return q.failure();
    std::string piece;
    for (SQLRETURN rc = q.fetch(); rc != SQL_NO_DATA; rc = q.fetch()) {
        if (!SQL_SUCCEEDED(rc)) return q.failure();
        // Columns in their order: not every driver reads them in any.
        const auto section = static_cast<uint16_t>(q.number(1));
        if (!q.text(2, piece)) return q.failure();
        bound.texts[section] += piece;
    }
    package = std::move(bound);
    return Outcome();
}

}  // namespace kvt::app::staticsql
