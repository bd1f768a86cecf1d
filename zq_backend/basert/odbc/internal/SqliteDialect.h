// The SQLite back end (SQLite3 ODBC driver). The connection's main database
// is in memory (the data source says Database=:memory:); the control file,
// named by the data source's ControlFile entry, is attached under the schema
// prefix, so "prefix.table" names its tables. One prefix per connection: the
// file holds one control database. The file runs in WAL mode, and a locked
// database is waited for (busy time-out) before a statement fails with -913.
// Sized text columns get a length check, as SQLite does not enforce the size.
#pragma once

#include "SqlDialect.h"

class SqliteDialect : public SqlDialect {
public:
    static constexpr int kBusyTimeoutMs = 30000;
    // The driver tries a statement whose lock wait ran out again, until its
    // data source's Timeout has passed since the first try ran out: the lock
    // wait of a try is this short under a statement time-out, so that the
    // Timeout entry bounds the whole wait (give it the time-out's value).
    static constexpr unsigned kLockTryMs = 1000;

    Kind kind() const override { return SQLite; }
    // SQLite matches names without regard to case: quoting keeps them as written.
    ZQSTRING folded(const ZQSTRING& name) const override { return name; }
    ZQSTRING typeName(SqlType type, int length) const override;
    ZQSTRING columnDefinition(const SqlColumn& column) const override;
    ZQSTRING tableSpaceClause(const ZQSTRING&) const override { return ZQSTRING(); }
    ZQSTRING readOnlyClause() const override { return ZQSTRING(); }
    // SQLITE_MAX_VARIABLE_NUMBER of the library since 3.32.
    std::size_t maxParameters() const override { return 32766; }
    // The driver hands back the stored UTF-8 as it is for 8-bit text; UTF-16
    // it converts, with a heap block per value.
    bool fetchesUtf8Text() const override { return true; }
    ZQSTRING locate(const ZQSTRING& needle, const ZQSTRING& haystack) const override;
    ZQSTRING textForm(const ZQSTRING& expression, SqlType type) const override;
    // A one-row table with an AUTOINCREMENT key, written in the writer's unit
    // of work: one writer at a time, so a draw is a block of numbers in a row.
    IdAllocator idAllocator(const ZQSTRING& name, unsigned long long maxNumber) const override;
    std::vector<ZQSTRING> sessionStatements() const override;
    ZQSTRING statementTimeout(unsigned ms) const override;
    std::vector<ZQSTRING> wipeFreedSpace(const ZQSTRING& schema) const override;
    std::vector<ZQSTRING> foldWriteAheadLog(const ZQSTRING& schema) const override;

protected:
    // An index and a referenced table live in the schema of their table.
    IndexPrefix indexPrefix() const override { return IndexPrefix::IndexOnly; }
    bool qualifiedReferences() const override { return false; }
};
