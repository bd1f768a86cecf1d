#include "SqliteDialect.h"

#include <algorithm>

#include "sqlerrors.h"
#include "zqcodes.h"

ZQSTRING SqliteDialect::typeName(SqlType type, int length) const {
    switch (type) {
        case SqlType::LongVarchar:
        case SqlType::Clob: return "TEXT";
        case SqlType::Blob: return "BLOB";
        default: return SqlDialect::typeName(type, length);
    }
}

ZQSTRING SqliteDialect::columnDefinition(const SqlColumn& c) const {
    ZQSTRING def = SqlDialect::columnDefinition(c);
    if (c.type == SqlType::Char || c.type == SqlType::Varchar) {
        // Named so that the error normaliser reports a failure as too long (-302).
        ZQSTRING name(c.name);
        name.toLower();
        def += " CONSTRAINT " + ZQSTRING(std::string(kLengthCheckPrefix)) + name +
               " CHECK (length(" + column(c.name) + ") <= " + ZQSTRING::number(c.length) + ")";
    }
    return def;
}

ZQSTRING SqliteDialect::locate(const ZQSTRING& needle, const ZQSTRING& haystack) const {
    return "INSTR(" + haystack + ", " + needle + ")";
}

// Time stamps are kept as texts of milliseconds at most; %f gives "SS.SSS".
ZQSTRING SqliteDialect::textForm(const ZQSTRING& expression, SqlType type) const {
    switch (type) {
        case SqlType::Smallint:
        case SqlType::Integer:
        case SqlType::Bigint: return "CAST(" + expression + " AS TEXT)";
        case SqlType::Timestamp:
            return "(STRFTIME('%Y-%m-%d-%H.%M.%S.', " + expression + ") || SUBSTR(STRFTIME('%f', " + expression +
                   "), 4) || '000')";
        default: return expression;
    }
}

// The one row's replacement takes the next key (the table remembers the
// highest ever given), which the connection answers; a row written with a
// key moves the highest on.
SqlDialect::IdAllocator SqliteDialect::idAllocator(const ZQSTRING& name, unsigned long long) const {
    return {.create = "CREATE TABLE " + name +
                      " (id INTEGER PRIMARY KEY AUTOINCREMENT, slot INTEGER NOT NULL UNIQUE)",
            .drop = "DROP TABLE " + name,
            .draw = "INSERT OR REPLACE INTO " + name + " (slot) VALUES (1)",
            .drawnFirst = "SELECT last_insert_rowid()",
            .raise = "INSERT OR REPLACE INTO " + name + " (id, slot) VALUES (?, 1)",
            .rolledBack = true};
}

ZQSTRING SqliteDialect::statementTimeout(unsigned ms) const {
    return "PRAGMA busy_timeout = " + ZQSTRING::number(std::min(ms, kLockTryMs));
}

std::vector<ZQSTRING> SqliteDialect::sessionStatements() const {
    return {"PRAGMA foreign_keys = ON",
            "PRAGMA busy_timeout = " + ZQSTRING::number(kBusyTimeoutMs)};
}

std::vector<ZQSTRING> SqliteDialect::wipeFreedSpace(const ZQSTRING& schema) const {
    return {"PRAGMA " + schema + ".secure_delete = ON"};
}

// TRUNCATE: the log is emptied to no bytes, not only marked for reuse.
std::vector<ZQSTRING> SqliteDialect::foldWriteAheadLog(const ZQSTRING& schema) const {
    return {"PRAGMA " + schema + ".wal_checkpoint(TRUNCATE)"};
}
