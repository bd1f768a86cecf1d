// The PostgreSQL back end (psqlODBC). The schema prefix is a schema, created
// when missing. Unquoted names fold to lower case, so quoted names are
// written in lower case. A failed statement rolls back only itself: the data
// sources are written with the driver's statement-level rollback
// (Protocol=7.4-2, also its default), so a unit of work survives a failure.
// Notices stay out of the results (client_min_messages), as any warning
// counts as a failure of the statement that got it. A prepared statement is
// planned once, not for each run's values (plan_cache_mode).
#pragma once

#include "SqlDialect.h"

class PostgresDialect : public SqlDialect {
public:
    Kind kind() const override { return PostgreSQL; }
    std::size_t maxIdentifierLength() const override { return 63; }
    ZQSTRING folded(const ZQSTRING& name) const override;
    ZQSTRING typeName(SqlType type, int length) const override;
    ZQSTRING tableSpaceClause(const ZQSTRING&) const override { return ZQSTRING(); }
    ZQSTRING readOnlyClause() const override { return ZQSTRING(); }
    // The client library takes a statement's description of its parameters
    // in one message of at most 30000 bytes: 6 and 4 a parameter.
    std::size_t maxParameters() const override { return 7498; }
    ZQSTRING locate(const ZQSTRING& needle, const ZQSTRING& haystack) const override;
    ZQSTRING textForm(const ZQSTRING& expression, SqlType type) const override;
    // A sequence: a draw never waits for another writer's unit of work and
    // is never given back.
    IdAllocator idAllocator(const ZQSTRING& name, unsigned long long maxNumber) const override;
    std::vector<ZQSTRING> sessionStatements() const override;
    ZQSTRING statementTimeout(unsigned ms) const override;
    // The driver sets its own savepoint before each statement, except the
    // first of a unit of work; a failure right after a savepoint of ours
    // that came first would undo the whole unit, ours with it.
    ZQSTRING savepointLead() const override { return "SELECT 1"; }
    // The driver's own attribute for preparing on the server
    // (UseServerSidePrepare), read when a statement is prepared. A change
    // prepared on the server costs a round trip for its run and one more for
    // each statement the driver sends before it: the BEGIN of a transaction
    // and a savepoint (which before the first change of a unit of work
    // undoes no more than the transaction's rollback). One prepared in the
    // driver goes in one message with them ("BEGIN;UPDATE ..."); the driver
    // writes the values into the text as quoted literals, and a failure
    // still undoes only the failed statement. The server then parses and
    // plans it at every run, which costs about what a round trip does: worth
    // it only where the driver would send two statements before it.
    int rowChangeInTextAttribute() const override { return 65540; }

protected:
    IndexPrefix indexPrefix() const override { return IndexPrefix::TableOnly; }
};
