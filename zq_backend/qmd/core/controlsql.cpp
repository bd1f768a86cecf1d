#include "controlsql.h"

#include <sqlext.h>

#include <string>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"

namespace qmd {

ZQOdbcConnect& controlConnection() { return ZQOdbc::getEnv()->connections[0]; }

ZQSTRING prefixedTable(const char* table) {
    struct Entry {
        std::string table;
        ZQSTRING prefix, qualified;
    };
    static constexpr unsigned kEntries = 8;
    static thread_local Entry entries[kEntries];
    static thread_local unsigned next = 0;
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    for (const Entry& e : entries)
        if (e.table == table && e.prefix == prefix && !e.qualified.empty()) return e.qualified;
    Entry& e = entries[next++ % kEntries];
    e = {table, prefix, prefix + "." + table};
    return e.qualified;
}

ZQRC controlTable(const ZQOdbcConnect& connection, const char* table, ZQSTRING& sql) {
    // Every statement of the classes names its tables so: the quoted forms
    // are kept per dialect, table and prefix (a few dozen tables at most).
    struct Entry {
        int dialect = -1;  // the dialect's kind: its rules, whichever connection has it
        std::string table;
        ZQSTRING prefix, qualified;
    };
    static constexpr unsigned kEntries = 32;
    static thread_local Entry entries[kEntries];
    static thread_local unsigned next = 0;
    const SqlDialect& dialect = connection.dialect();
    const int kind = static_cast<int>(dialect.kind());
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    for (const Entry& e : entries)
        if (e.dialect == kind && e.table == table && e.prefix == prefix) {
            sql = e.qualified;
            return ZQRC();
        }
    ZQRC rc = dialect.qualify(prefix, table, sql);
    if (rc == 0) entries[next++ % kEntries] = {kind, table, prefix, sql};
    return rc;
}

ZQRC checkedTable(const ZQOdbcConnect& connection, const ZQSTRING& table, ZQSTRING& sql,
                  ZQSTRING& prefix) {
    const std::size_t dot = table.find(u'.');
    prefix = dot == ZQSTRING::npos ? ZQConfiguration::getPrefix() : ZQSTRING(table.substr(0, dot));
    const ZQSTRING name = dot == ZQSTRING::npos ? table : ZQSTRING(table.substr(dot + 1));
    return connection.dialect().qualify(prefix, name, sql);
}

ZQRC bindChars(ZQOdbcCursor& cursor, unsigned number, const char* text, SQLULEN size) {
    // No indicator: the driver reads the buffer up to its terminator.
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, size, 0,
                                const_cast<char*>(text), static_cast<SQLLEN>(size), nullptr);
}

}  // namespace qmd
