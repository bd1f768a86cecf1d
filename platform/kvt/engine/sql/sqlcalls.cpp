// The calls of kvtsql.h over the bridge's sessions and statements.
#include <cstring>

#include "kvtexport.h"
#include "kvtsql.h"
#include "session.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "statement.h"

using kvt::sql::answer;
using kvt::sql::Session;
using kvt::sql::Statement;

// The handle is written only once the connection is open; on a failure *session stays as it was
// and the half-made session goes with its unique_ptr. A null authid counts as an empty one, which
// makes the default schema's name empty too.
extern "C" KVT_EXPORT int kvtSqlSessionOpen(KVT_CATALOG* catalog, struct sqle_agent_privatecb* agent,
                                           const char* authid, KVT_SQL_SESSION** session) {
    if (!catalog || !agent || !session) return SQLO_CALL_FAILED;
    auto s = std::make_unique<Session>(catalog, agent, authid ? authid : "");
    if (int rc = s->open()) return rc;
    *session = new KVT_SQL_SESSION{std::move(s)};
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlSessionClose(KVT_SQL_SESSION* session) {
    if (!session) return 0;
    // Work not yet committed is rolled back first, while the session can still name its agent.
    sqlrr_rollback(session->session->agent(), nullptr);
    delete session;
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlPrepare(KVT_SQL_SESSION* session, const char* text, uint32_t length,
                                       KVT_SQL_STMT** statement, struct sqlca* ca) {
    if (!session || !text || !statement) return answer(ca, SQLO_CALL_FAILED);
    auto s = std::make_unique<Statement>(*session->session);
    // Only a negative code ends the call, leaving *statement as it was; after a positive one the
    // caller still gets the statement and the answer 0.
    if (int rc = s->prepare(std::string(text, length), ca); rc < 0) return rc;
    *statement = new KVT_SQL_STMT{std::move(s)};
    return 0;
}

// Deleting null does nothing, so a null handle is accepted here, unlike in kvtSqlReset.
extern "C" KVT_EXPORT int kvtSqlFinalize(KVT_SQL_STMT* statement) {
    delete statement;
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlReset(KVT_SQL_STMT* statement) {
    return statement ? statement->statement->reset() : SQLO_CALL_FAILED;
}

namespace {

// Null for a null handle as well as for a statement with no SQLite statement behind it, so the
// callers need one test for both.
sqlite3_stmt* stmtOf(KVT_SQL_STMT* s) { return s ? s->statement->stmt() : nullptr; }

// Turns the result of a bind into the bridge's code. The message is the connection's latest, so it
// has to be read before another call on that connection. A failing rc needs a non-null s, which
// the callers settle through stmtOf.
int bound(KVT_SQL_STMT* s, int rc) {
    return rc == SQLITE_OK ? 0 : kvt::sql::bridgeCodeOf(rc, sqlite3_errmsg(s->statement->session().db()));
}

}  // namespace

// SQLite answers with the highest parameter number, not with the number of markers: a SQLite
// statement whose only parameter is ?5 gives 5.
extern "C" KVT_EXPORT int kvtSqlParameterCount(KVT_SQL_STMT* statement) {
    return stmtOf(statement) ? sqlite3_bind_parameter_count(stmtOf(statement)) : 0;
}

// Parameters count from 1, as in SQLite; 0 or a number past the last gives SQLITE_RANGE, which
// bound maps. A statement that has been stepped must be reset before it is bound again, or SQLite
// refuses the bind. The same holds for the other binds.
extern "C" KVT_EXPORT int kvtSqlBindNull(KVT_SQL_STMT* statement, int parameter) {
    if (!stmtOf(statement)) return -313;
    return bound(statement, sqlite3_bind_null(stmtOf(statement), parameter));
}

extern "C" KVT_EXPORT int kvtSqlBindInt64(KVT_SQL_STMT* statement, int parameter, int64_t value) {
    if (!stmtOf(statement)) return -313;
    return bound(statement, sqlite3_bind_int64(stmtOf(statement), parameter, value));
}

extern "C" KVT_EXPORT int kvtSqlBindDouble(KVT_SQL_STMT* statement, int parameter, double value) {
    if (!stmtOf(statement)) return -313;
    return bound(statement, sqlite3_bind_double(stmtOf(statement), parameter, value));
}

// The length is in bytes, with no NUL needed. SQLITE_TRANSIENT makes SQLite copy the text during
// the call, so the caller may reuse its buffer at once. A null text binds NULL, whatever the
// length.
extern "C" KVT_EXPORT int kvtSqlBindText(KVT_SQL_STMT* statement, int parameter, const char* text, uint32_t length) {
    if (!stmtOf(statement)) return -313;
    return bound(statement, sqlite3_bind_text64(stmtOf(statement), parameter, text, length, SQLITE_TRANSIENT, SQLITE_UTF8));
}

// toSqlite can write only to a function's result context, not to a parameter. So the value takes a
// detour: a temporary function kvt_bind_value returns it, a one-row SELECT runs that function, and
// the result column is bound to the parameter. A NULL value needs no conversion and is bound
// directly.
extern "C" KVT_EXPORT int kvtSqlBindValue(KVT_SQL_STMT* statement, int parameter, const sqlz_value* value,
                                         struct sqlca* ca) {
    if (!stmtOf(statement) || !value) return answer(ca, -313);
    sqlite3_stmt* s = stmtOf(statement);
    if (value->flags & SQLZ_VALUE_NULL) return answer(ca, bound(statement, sqlite3_bind_null(s, parameter)));
    // The value as a column of its type gives it to SQLite.
    const kvt::sql::ColumnType t{value->type, value->length};
    sqlite3* db = statement->statement->session().db();
    sqlite3_stmt* as = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ?", -1, &as, nullptr) != SQLITE_OK) return answer(ca, -930);
    // Lives on this call's stack and reaches the function by address: type and value go in, and
    // the converter's own code comes back in rc, apart from the codes of SQLite.
    struct Capture {
        const kvt::sql::ColumnType* type;
        const sqlz_value* value;
        int rc;
    } capture{&t, value, 0};
    sqlite3_create_function(db, "kvt_bind_value", 0, SQLITE_UTF8, &capture,
                            [](sqlite3_context* ctx, int, sqlite3_value**) {
                                auto* c = static_cast<Capture*>(sqlite3_user_data(ctx));
                                c->rc = kvt::sql::toSqlite(ctx, *c->type, *c->value);
                            },
                            nullptr, nullptr);
    sqlite3_finalize(as);
    as = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT kvt_bind_value()", -1, &as, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(as) == SQLITE_ROW && capture.rc == 0)
        rc = sqlite3_bind_value(s, parameter, sqlite3_column_value(as, 0));
    else if (capture.rc)
        rc = capture.rc;
    // The column value lives only until its statement is finalized, so the bind has to come before
    // this; sqlite3_bind_value makes its own copy.
    sqlite3_finalize(as);
    // Null callbacks remove the function, whose user data points at capture, a local of this call.
    sqlite3_create_function(db, "kvt_bind_value", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
    // A code below -65535 is the converter's and goes out unchanged; the rest is read as a SQLite
    // code, so SQLITE_RANGE (25) is mapped by bound.
    return answer(ca, rc < -65535 ? rc : bound(statement, rc));
}

extern "C" KVT_EXPORT int kvtSqlStep(KVT_SQL_STMT* statement, struct sqlca* ca) {
    if (!statement) return answer(ca, SQLO_CALL_FAILED);
    return statement->statement->step(ca);
}

extern "C" KVT_EXPORT int64_t kvtSqlChangedRows(KVT_SQL_STMT* statement) {
    return statement ? statement->statement->changed() : 0;
}

extern "C" KVT_EXPORT int kvtSqlColumnCount(KVT_SQL_STMT* statement) {
    return statement ? statement->statement->columnCount() : 0;
}

extern "C" KVT_EXPORT int kvtSqlDescribeColumn(KVT_SQL_STMT* statement, int column, KVT_SQL_COLUMN* out) {
    // Columns count from 0, so with 3 columns 2 is the last one described.
    if (!statement || !out || column < 0 || column >= statement->statement->columnCount()) return SQLO_CALL_FAILED;
    *out = statement->statement->column(column);
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlColumnValue(KVT_SQL_STMT* statement, int column, sqlz_value* value) {
    if (!statement || !value) return SQLO_CALL_FAILED;
    return statement->statement->value(column, *value);
}

namespace {

// SQLite's progress callback: a statement of an interrupted or forced agent ends (-952).
int interruptedAgent(void* agent) {
    auto* a = static_cast<sqle_agent_privatecb*>(agent);
    return sqleqint2(a) || sqleqfrc(a) ? 1 : 0;
}

}  // namespace

// SQLite calls the handler about every 1000 instructions of its virtual machine, so an interrupt
// ends a statement in the middle of a long step, not only between two steps. The handler belongs
// to the connection: one call covers the session's later statements too.
extern "C" KVT_EXPORT int kvtSqlSessionWatchInterrupts(KVT_SQL_SESSION* session) {
    if (!session) return SQLO_CALL_FAILED;
    sqlite3_progress_handler(session->session->db(), 1000, interruptedAgent, session->session->agent());
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlColumnLength(KVT_SQL_STMT* statement, int column, uint64_t* length) {
    if (!statement || !length) return SQLO_CALL_FAILED;
    *length = statement->statement->valueLength(column);
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlColumnCanonical(KVT_SQL_STMT* statement, int column, char* text, uint32_t room,
                                               uint32_t* length) {
    if (!statement || !length) return SQLO_CALL_FAILED;
    std::string out;
    if (int rc = statement->statement->canonical(column, out)) return rc;
    *length = uint32_t(out.size());
    // The length is set before this test and leaves out the closing NUL, so a caller can ask with
    // a null text first and then bring length + 1 bytes. A text of 5 bytes needs a room of 6; with
    // 5 it is refused and nothing is copied.
    if (!text || out.size() >= room) return SQLO_AREA_TOO_SMALL;
    std::memcpy(text, out.data(), out.size());
    text[out.size()] = '\0';
    return 0;
}

extern "C" KVT_EXPORT int kvtSqlExecute(KVT_SQL_SESSION* session, const char* text, struct sqlca* ca) {
    if (!session || !text) return answer(ca, SQLO_CALL_FAILED);
    Statement s(*session->session);
    if (int rc = s.prepare(text, ca); rc < 0) return rc;
    int rc = 0;
    // A step answers 0 for a row, which is dropped here, and 100 at the end, which becomes 0 for
    // the caller. Another code ends the loop and is returned as it is.
    while ((rc = s.step(ca)) == 0) {
    }
    return rc == 100 ? 0 : rc;
}

// The unit of work is the agent's; the SQLite connection's own transaction holds only the schemas.
// That is why commit and rollback go to the agent and not through SQLite.
extern "C" KVT_EXPORT int kvtSqlCommit(KVT_SQL_SESSION* session, struct sqlca* ca) {
    if (!session) return answer(ca, SQLO_CALL_FAILED);
    return answer(ca, sqlrr_commit(session->session->agent(), nullptr));
}

extern "C" KVT_EXPORT int kvtSqlRollback(KVT_SQL_SESSION* session, struct sqlca* ca) {
    if (!session) return answer(ca, SQLO_CALL_FAILED);
    return answer(ca, sqlrr_rollback(session->session->agent(), nullptr));
}

extern "C" KVT_EXPORT int kvtSqlCounters(KVT_SQL_SESSION* session, KVT_SQL_COUNTERS* counters) {
    if (!session || !counters) return SQLO_CALL_FAILED;
    *counters = session->session->counters();
    return 0;
}
