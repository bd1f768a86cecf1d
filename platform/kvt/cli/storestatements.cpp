/*
 * Sorts each statement text by its class and sends it one of three ways: definitions to the SQL
 * store's executor, commits and rollbacks to SQLEndTran, queries and DML to the driver in the back
 * end's wording. Refusals are made before any of these and end as a diagnostic on the statement
 * record. A prepare either keeps a definition's text on the record for storeExecuteDefinition,
 * keeps a PostgreSQL query deferred, or prepares at the driver. A deferred query runs directly the
 * first time and is prepared at the driver only when it is run again or prepareDeferredQuery is
 * called before its first run.
 */
#include "storestatements.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "catalogue.h"
#include "clistoresession.h"
#include "kvtnumbers.h"
#include "sqlfront.h"
#include "sqlo.h"
#include "sqlz.h"

namespace kvt::cli {

namespace {

using sqlfront::ClassifiedStatement;
using sqlfront::StatementClass;
using sqlfront::StoreOutcome;

// Bounds the word quoted in a syntax error: of a 100-character word the first 64 are shown.
constexpr size_t kMaxTokenShown = 64;

// The SQLSTATE of an engine code, as an sqlca gets it.
std::string stateOf(int32_t code) {
    sqlca ca;
    sqloinca(&ca);
    sqlegsca(code, 0, nullptr, nullptr, &ca);
    sqlofica(&ca);
    // Copied by the array's size, so nothing relies on a terminator.
    return std::string(ca.sqlstate, sizeof ca.sqlstate);
}

// The record of a refused statement: the catalogue's text with the
// outcome's tokens; a back end's failure keeps the back end's own text.
SQLRETURN refuse(StatementRecord& statement, const StoreOutcome& o) {
    Diagnostic d;
    d.native = o.sqlCode;
    d.sqlstate = o.sqlstate.empty() ? stateOf(o.sqlCode) : o.sqlstate;
    d.tokens = o.tokens;
    // Three forms result: a message alone is shown as it is; tokens alone fill the catalogue's
    // text; with both, the message follows in parentheses, as in "... (at offset 10 of the
    // statement)". An outcome with neither gets the catalogue's text without inserts.
    if (o.tokens.empty() && !o.message.empty()) {
        d.message = "[KVT][CLI] " + o.message;
    } else {
        std::vector<std::string_view> inserts(o.tokens.begin(), o.tokens.end());
        d.message = "[KVT][CLI] " + formatMessage("kvtsql.mo", o.sqlCode, inserts, 1024);
        if (!o.message.empty()) d.message += " (" + o.message + ")";
    }
    return statement.fail(std::move(d));
}

// The token a text holds at `at`: a word, or one character.
std::string tokenAt(std::string_view sql, size_t at) {
    // In "SELECT 1; DROP TABLE T" offset 10 gives "DROP" and offset 8 gives ";". At the very end
    // of the text the token is empty; an offset beyond the end makes substr throw.
    size_t end = at;
    while (end < sql.size() && end - at < kMaxTokenShown &&
           (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_'))
        ++end;
    if (end == at && at < sql.size()) end = at + 1;
    return std::string(sql.substr(at, end - at));
}

// -104 at `at`: the token there, what follows no statement.
StoreOutcome syntaxAt(std::string_view sql, size_t at, std::string_view expected) {
    StoreOutcome o = StoreOutcome::failure(KVT_PARSE_SYNTAX, {tokenAt(sql, at), "", std::string(expected)});
    o.message = "at offset " + std::to_string(at) + " of the statement";
    return o;
}

sqlfront::StoreContext contextOf(CliStoreSession& session, const StoreConnection& store) {
    return sqlfront::StoreContext{session, session, store.authorizationId};
}

// The class of a text and what the store refuses of it before anything
// runs: a stacked statement, a text of no class, a catalog write.
std::optional<StoreOutcome> refusal(const ClassifiedStatement& c, std::string_view sql, CliStoreSession& session,
                                    const StoreConnection& store) {
    // The stacked test comes first, so a text with a second statement is refused whatever class
    // its first one has. Commits and rollbacks skip the catalog check, which takes only passed-on
    // statements and definitions.
    if (c.stacked) return syntaxAt(sql, c.stackedAt, "the end of the statement");
    if (c.kind == StatementClass::Other) return syntaxAt(sql, c.firstAt, "a statement the store takes");
    if (c.kind == StatementClass::Passthrough || c.kind == StatementClass::Definition) {
        StoreOutcome o = sqlfront::refuseCatalogWrites(contextOf(session, store), c);
        if (o.failed()) return o;
    }
    return std::nullopt;
}

SQLRETURN endUnitOfWork(StatementRecord& statement, std::string_view sql) {
    // The class says only that the text ends a unit of work; the parser tells commit from rollback
    // and rejects a malformed one with its own code.
    const sqlfront::ParseResult r = sqlfront::parseStatement(sql);
    const auto* end = r ? std::get_if<sqlfront::EndUnitOfWork>(&*r.statement) : nullptr;
    if (!end) {
        StoreOutcome o = StoreOutcome::failure(r ? KVT_PARSE_SYNTAX : r.error.sqlCode,
                                               {r.error.token, r.error.following, r.error.expected});
        return refuse(statement, o);
    }
    const SQLHDBC dbc = statement.connection().handle();
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, end->commit ? SQL_COMMIT : SQL_ROLLBACK);
    // The library's view of the unit of work changes only after the driver succeeded; after a
    // failure it stays as it was.
    if (SQL_SUCCEEDED(rc)) storeUnitOfWorkEnded(statement.connection(), end->commit);
    return rc;
}

SQLRETURN runDefinition(StatementRecord& statement, const StoreConnection& store, std::string_view sql) {
    CliStoreSession session(statement.connection().handle(), store.kind, statement.connection().dataSource());
    const StoreOutcome o = sqlfront::executeStoreStatement(contextOf(session, store), sql);
    // Set before the outcome is tested, so a failed definition is marked as run by the library as
    // well.
    statement.setRanByLibrary(true);
    if (o.failed()) return refuse(statement, o);
    statement.keepOwn({});
    return SQL_SUCCESS;
}

// The text of a query or DML that the back end reads.
std::string backendText(std::string_view sql, const ClassifiedStatement& c, const StoreConnection& store) {
    // Only passed-on statements are reworded. When the classifier found character calls,
    // backendQueryText rewrites those first and its result goes through backendStatementText.
    if (c.kind != StatementClass::Passthrough) return std::string(sql);
    return sqlfront::backendStatementText(c.charCalls.empty() ? std::string(sql) : sqlfront::backendQueryText(sql, c),
                                          store.kind);
}

// A query or DML at the driver, in the text the back end reads.
SQLRETURN passOn(std::string_view sql, const ClassifiedStatement& c, const StoreConnection& store,
                 const DriverCall& driver) {
    const std::string sent = backendText(sql, c, store);
    if (sent == sql) return driver(sql);
    return driver(sent);
}

}  // namespace

SQLRETURN storeExecDirect(StatementRecord& statement, const StoreConnection& store, std::string_view sql,
                          const DriverCall& driver) {
    // A statement handle can be used again, so the mark of an earlier definition is cleared before
    // anything can return.
    statement.setRanByLibrary(false);
    const ClassifiedStatement c = sqlfront::classifyStatement(sql, store.kind);
    CliStoreSession session(statement.connection().handle(), store.kind, statement.connection().dataSource());
    // The one catalog write of the catalog procedure, while sqlerds allows it.
    if (c.kind == StatementClass::Passthrough && statement.connection().catalogUpdate())
        if (std::optional<StoreOutcome> o = sqlfront::runCatalogUpdate(contextOf(session, store), sql)) {
            // An empty result from runCatalogUpdate falls through to the ordinary checks. This
            // branch has to precede refusal, which would put the same text to refuseCatalogWrites.
            statement.setRanByLibrary(true);
            if (o->failed()) return refuse(statement, *o);
            statement.keepOwn({});
            return SQL_SUCCESS;
        }
    if (std::optional<StoreOutcome> o = refusal(c, sql, session, store)) return refuse(statement, *o);
    if (c.kind == StatementClass::Passthrough && c.firstWord == "CALL")
        if (std::optional<StoreOutcome> o = sqlfront::refuseRoutineCall(contextOf(session, store), sql))
            return refuse(statement, *o);
    // Texts of class Other were refused above, so the default branch never sends one to the
    // driver.
    switch (c.kind) {
        case StatementClass::Definition: return runDefinition(statement, store, sql);
        case StatementClass::EndUnitOfWork: return endUnitOfWork(statement, sql);
        default: return passOn(sql, c, store, driver);
    }
}

SQLRETURN storePrepare(StatementRecord& statement, const StoreConnection& store, std::string_view sql,
                       const DriverCall& driver) {
    // Dropped first, so that a prepare that fails cannot leave the definition of an earlier one to
    // be executed.
    statement.setPreparedDefinition(std::nullopt);
    const ClassifiedStatement c = sqlfront::classifyStatement(sql, store.kind);
    CliStoreSession session(statement.connection().handle(), store.kind, statement.connection().dataSource());
    if (std::optional<StoreOutcome> o = refusal(c, sql, session, store)) return refuse(statement, *o);
    if (c.kind != StatementClass::Definition && c.kind != StatementClass::EndUnitOfWork) {
        // The PostgreSQL driver checks a prepared text only at its execution
        // too, so keeping it for a direct run changes no outcome.
        if (store.kind == sqlfront::StoreKind::PostgreSQL) {
            // Stored already in the back end's wording, so the later run or prepare sends it
            // unchanged.
            statement.setDeferredQuery(backendText(sql, c, store));
            statement.keepOwn({});
            return SQL_SUCCESS;
        }
        return passOn(sql, c, store, driver);
    }
    // The parser's verdict comes at the prepare, as the engine's would.
    const sqlfront::ParseResult r = sqlfront::parseStatement(sql);
    if (!r) {
        StoreOutcome o = StoreOutcome::failure(r.error.sqlCode, {r.error.token, r.error.following, r.error.expected});
        o.message = "at offset " + std::to_string(r.error.offset) + " of the statement";
        return refuse(statement, o);
    }
    // Nothing has run yet: the prepare checks syntax only, and the executor sees the text when it
    // is executed. The copy is needed because sql is a view of a text this function does not own.
    statement.setPreparedDefinition(std::string(sql));
    statement.keepOwn({});
    return SQL_SUCCESS;
}

SQLRETURN storeExecuteDefinition(StatementRecord& statement, const StoreConnection& store, const std::string& sql) {
    // A prepared COMMIT or ROLLBACK is kept in the same place as a definition, so the class is
    // worked out again at each execution.
    if (sqlfront::classifyStatement(sql, store.kind).kind == StatementClass::EndUnitOfWork)
        return endUnitOfWork(statement, sql);
    return runDefinition(statement, store, sql);
}

namespace {

SQLRETURN prepareAtDriver(StatementRecord& statement, SQLHSTMT stmt, const std::string& text) {
    // Cleared before the prepare, so the text is no longer deferred even if the driver refuses it.
    // The text argument must therefore not refer into the record; both callers pass it from their
    // local query.
    statement.setDeferredQuery(std::nullopt);
    return SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                      static_cast<SQLINTEGER>(text.size()));
}

}  // namespace

SQLRETURN prepareDeferredQuery(StatementRecord& statement, SQLHSTMT stmt) {
    const StatementRecord::DeferredQuery query = statement.deferredQuery();
    // Succeeds without a trip when no text is deferred or when it has already run directly.
    if (!query.text || query.ran) return SQL_SUCCESS;
    return prepareAtDriver(statement, stmt, *query.text);
}

SQLRETURN runDeferredQuery(StatementRecord& statement, SQLHSTMT stmt) {
    const StatementRecord::DeferredQuery query = statement.deferredQuery();
    // Of two executions, the first goes through SQLExecDirect and the second through SQLPrepare
    // and SQLExecute, after which no text is deferred. The caller must make sure there is one,
    // since it is dereferenced untested.
    if (query.ran) {
        const SQLRETURN prepared = prepareAtDriver(statement, stmt, *query.text);
        return SQL_SUCCEEDED(prepared) ? SQLExecute(stmt) : prepared;
    }
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.text->c_str())),
                                       static_cast<SQLINTEGER>(query.text->size()));
    // Any return but SQL_ERROR counts as a run, SQL_NO_DATA and SQL_NEED_DATA included. After an
    // error the text stays unrun, and the next execution goes directly again.
    if (rc != SQL_ERROR) statement.deferredQueryRan();
    return rc;
}

}  // namespace kvt::cli
