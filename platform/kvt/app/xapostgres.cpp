// The switch's PostgreSQL resource manager: a branch is the session's
// transaction until it is prepared under its XID's name (PREPARE
// TRANSACTION); a prepared branch is committed or rolled back by that name,
// and listed from pg_prepared_xacts by the switch's prefix.
#include <cstring>
#include <string>
#include <vector>

#include "xasession.h"

namespace kvt::xa {

namespace {

SQLCHAR* text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

// The sqlca of a handle's last call as the resource manager's.
void keepSqlca(int rmid, SQLHDBC dbc, SQLHSTMT stmt) {
    sqlca ca{};
    if (kvtcliGetSqlca(SQL_NULL_HENV, dbc, stmt, &ca) == SQL_SUCCESS) setSqlca(rmid, ca);
}

struct Outcome {
    SQLRETURN rc;
    std::string sqlstate;
};

// Runs `sql` on the session; a failure's sqlca becomes the resource manager's.
Outcome run(Session& s, int rmid, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, s.dbc, &stmt) != SQL_SUCCESS) {
        keepSqlca(rmid, s.dbc, SQL_NULL_HSTMT);
        return {SQL_ERROR, "HY000"};
    }
    Outcome out{SQLExecDirect(stmt, text(sql), SQL_NTS), ""};
    if (!SQL_SUCCEEDED(out.rc)) {
        char state[6] = {};
        SQLINTEGER native = 0;
        // The diagnostics belong to the statement, so the state and the sqlca are taken before the
        // handle is freed.
        SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, reinterpret_cast<SQLCHAR*>(state), &native, nullptr, 0, nullptr);
        out.sqlstate = state;
        keepSqlca(rmid, SQL_NULL_HDBC, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
}

// Runs a statement that may not stand in a transaction block (COMMIT
// PREPARED, ROLLBACK PREPARED): with automatic commit for its time.
Outcome runAlone(Session& s, int rmid, const std::string& sql) {
    // In ODBC, turning automatic commit on commits an open transaction, so callers come here only
    // when the session has no branch.
    SQLSetConnectAttr(s.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_INTEGER);
    Outcome out = run(s, rmid, sql);
    SQLSetConnectAttr(s.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_INTEGER);
    return out;
}

// The answer of a failed prepared-transaction statement: an unknown name
// is XAER_NOTA.
int preparedFailure(const Outcome& out) { return out.sqlstate == "42704" ? XAER_NOTA : XAER_RMERR; }

// Ends the session's own transaction and drops the branch whatever the database answers. After a
// failed COMMIT the session can therefore start a new branch, and no longer holds this XID.
int endLocal(Session& s, int rmid, SQLSMALLINT completion) {
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, s.dbc, completion);
    s.branch = Branch::None;
    kvtcliSetXaBranch(s.dbc, 0);
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return XA_OK;
    keepSqlca(rmid, s.dbc, SQL_NULL_HSTMT);
    return XAER_RMERR;
}

bool branchIs(const Session& s, const XID& xid) { return s.branch != Branch::None && sameXid(s.xid, xid); }

// The switch's prepared transactions of the current database, oldest first.
std::vector<std::string> preparedNames(Session& s, int rmid, bool* ok) {
    std::vector<std::string> names;
    *ok = false;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, s.dbc, &stmt) != SQL_SUCCESS) return names;
    // A prepared transaction can be finished only from its own database, hence the filter. The
    // fixed order lets pgRecover go on by position.
    const std::string sql = std::string("SELECT gid FROM pg_prepared_xacts WHERE database = current_database() "
                                        "AND gid LIKE '") + kNamePrefix + "%' ORDER BY prepared, gid";
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, text(sql), SQL_NTS))) {
        char gid[256];
        SQLLEN length = 0;
        SQLBindCol(stmt, 1, SQL_C_CHAR, gid, sizeof gid, &length);
        while (SQL_SUCCEEDED(SQLFetch(stmt))) names.emplace_back(gid);
        *ok = true;
    } else {
        keepSqlca(rmid, SQL_NULL_HDBC, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // The scan's read ends unless a branch holds the session's transaction.
    if (s.branch == Branch::None) SQLEndTran(SQL_HANDLE_DBC, s.dbc, SQL_ROLLBACK);
    return names;
}

// Also serves a half-opened session: handles not yet allocated are null and skipped. The
// connection goes before its environment, which cannot be freed while it exists, and both are
// nulled so that a second call does nothing.
void release(Session& s) {
    if (s.dbc) {
        SQLDisconnect(s.dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, s.dbc);
    }
    if (s.env) SQLFreeHandle(SQL_HANDLE_ENV, s.env);
    s.dbc = SQL_NULL_HDBC;
    s.env = SQL_NULL_HENV;
}

}  // namespace

int pgOpen(Session& s, int rmid, const std::string& user, const std::string& password) {
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &s.env) != SQL_SUCCESS ||
        SQLAllocHandle(SQL_HANDLE_DBC, s.env, &s.dbc) != SQL_SUCCESS) {
        setSqlca(rmid, -901, "xa_open");
        release(s);
        return XAER_RMERR;
    }
    const SQLRETURN rc = SQLConnect(s.dbc, text(s.dataSource), SQL_NTS, user.empty() ? nullptr : text(user), SQL_NTS,
                                    password.empty() ? nullptr : text(password), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        // The sqlca is read from the connection, so it is kept before release() frees that handle.
        keepSqlca(rmid, s.dbc, SQL_NULL_HSTMT);
        release(s);
        return XAER_RMERR;
    }
    char dbms[64] = {};
    SQLGetInfo(s.dbc, SQL_DBMS_NAME, dbms, sizeof dbms, nullptr);
    // The branches depend on PostgreSQL's PREPARE TRANSACTION, so another DBMS is refused at open,
    // before a branch could do work that cannot be prepared.
    if (std::strcmp(dbms, "PostgreSQL") != 0) {
        setSqlca(rmid, -901, "no two-phase commit on this data source");
        release(s);
        return XAER_RMERR;
    }
    SQLSetConnectAttr(s.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_INTEGER);
    kvtcliSetXaSession(s.dataSource.c_str(), s.dbc);
    return XA_OK;
}

int pgClose(Session& s, int) {
    // An unfinished branch is rolled back first, since ODBC refuses to disconnect inside a
    // transaction. Branches already prepared are not touched: they no longer belong to the
    // session.
    if (s.branch != Branch::None) SQLEndTran(SQL_HANDLE_DBC, s.dbc, SQL_ROLLBACK);
    kvtcliSetXaBranch(s.dbc, 0);
    kvtcliSetXaSession(s.dataSource.c_str(), SQL_NULL_HDBC);
    release(s);
    return XA_OK;
}

int pgStart(Session& s, int rmid, const XID& xid, long flags) {
    // Joining or resuming puts an ended branch of the same XID back to work in its running
    // transaction. While the session holds a branch, any other start is refused, even if that
    // branch has ended.
    if ((flags & (TMJOIN | TMRESUME)) && s.branch == Branch::Ended && sameXid(s.xid, xid)) {
        s.branch = Branch::Active;
        return XA_OK;
    }
    if (s.branch != Branch::None) {
        setSqlca(rmid, -901, "xa_start: a branch is open");
        return XAER_PROTO;
    }
    s.branch = Branch::Active;
    s.xid = xid;
    kvtcliSetXaBranch(s.dbc, 1);
    return XA_OK;
}

int pgEnd(Session& s, int rmid, const XID& xid, long flags) {
    if (s.branch == Branch::None || !sameXid(s.xid, xid)) {
        setSqlca(rmid, -901, "xa_end: no such branch");
        return s.branch == Branch::None ? XAER_PROTO : XAER_NOTA;
    }
    if (s.branch != Branch::Active) {
        setSqlca(rmid, -901, "xa_end: the branch has ended");
        return XAER_PROTO;
    }
    // The transaction stays open here. TMFAIL only marks it, and the rollback comes with the next
    // prepare, one-phase commit or rollback.
    s.branch = (flags & TMFAIL) ? Branch::RollbackOnly : Branch::Ended;
    return XA_OK;
}

int pgPrepare(Session& s, int rmid, const XID& xid) {
    if (!branchIs(s, xid)) {
        setSqlca(rmid, -901, "xa_prepare: no such branch");
        return XAER_NOTA;
    }
    if (s.branch == Branch::Active) {
        setSqlca(rmid, -901, "xa_prepare: the branch has not ended");
        return XAER_PROTO;
    }
    if (s.branch == Branch::RollbackOnly) {
        endLocal(s, rmid, SQL_ROLLBACK);
        return XA_RBROLLBACK;
    }
    // The name is made of the prefix, hex digits, base64url characters and dots, so it can stand
    // between quotes without escaping.
    const Outcome out = run(s, rmid, "PREPARE TRANSACTION '" + transactionName(xid) + "'");
    if (!SQL_SUCCEEDED(out.rc)) {
        endLocal(s, rmid, SQL_ROLLBACK);
        return XAER_RMERR;
    }
    // The prepared transaction has left the session, which is free for another branch; from now on
    // it is reached by its name.
    s.branch = Branch::None;
    kvtcliSetXaBranch(s.dbc, 0);
    return XA_OK;
}

int pgCommit(Session& s, int rmid, const XID& xid, long flags) {
    // While the session holds the branch, it can be committed only in one phase, with TMONEPHASE
    // and after its end. An XID the session does not hold is taken as prepared, perhaps by another
    // session, and committed by name.
    if (branchIs(s, xid)) {
        if (!(flags & TMONEPHASE) || s.branch == Branch::Active) {
            setSqlca(rmid, -901, "xa_commit: the branch is not prepared");
            return XAER_PROTO;
        }
        if (s.branch == Branch::RollbackOnly) {
            endLocal(s, rmid, SQL_ROLLBACK);
            return XA_RBROLLBACK;
        }
        return endLocal(s, rmid, SQL_COMMIT);
    }
    if (s.branch != Branch::None) {
        setSqlca(rmid, -901, "xa_commit: another branch is open");
        return XAER_PROTO;
    }
    const Outcome out = runAlone(s, rmid, "COMMIT PREPARED '" + transactionName(xid) + "'");
    return SQL_SUCCEEDED(out.rc) ? XA_OK : preparedFailure(out);
}

int pgRollback(Session& s, int rmid, const XID& xid) {
    // The session's own branch is rolled back in any state, even while active.
    if (branchIs(s, xid)) return endLocal(s, rmid, SQL_ROLLBACK);
    if (s.branch != Branch::None) {
        setSqlca(rmid, -901, "xa_rollback: another branch is open");
        return XAER_PROTO;
    }
    const Outcome out = runAlone(s, rmid, "ROLLBACK PREPARED '" + transactionName(xid) + "'");
    return SQL_SUCCEEDED(out.rc) ? XA_OK : preparedFailure(out);
}

// Each call reads the list afresh and skips what the scan has already handed out. With 5 names, a
// position of 2 and a count of 2, it returns the third and fourth and leaves the position at 4.
int pgRecover(Session& s, int rmid, XID* xids, long count, long flags) {
    if (flags & TMSTARTRSCAN) s.recoverPosition = 0;
    bool ok = false;
    const std::vector<std::string> names = preparedNames(s, rmid, &ok);
    if (!ok) return XAER_RMERR;
    long n = 0;
    int seen = 0;
    for (const std::string& name : names) {
        XID xid{};
        // Such names are passed over before seen is counted, so the position counts only decoded
        // XIDs.
        if (!xidOfName(name, &xid)) continue;  // another program's, under the prefix
        if (seen++ < s.recoverPosition) continue;
        if (n >= count) break;
        xids[n++] = xid;
    }
    s.recoverPosition += static_cast<int>(n);
    if (flags & TMENDRSCAN) s.recoverPosition = 0;
    return static_cast<int>(n);
}

// Only looks whether the branch is still prepared; the prepared transaction itself stays as it is.
int pgForget(Session& s, int rmid, const XID& xid) {
    bool ok = false;
    const std::string name = transactionName(xid);
    for (const std::string& prepared : preparedNames(s, rmid, &ok))
        if (prepared == name) return XA_OK;
    // A failed query gives an empty list as well, so ok tells it from an XID that is not there.
    if (!ok) return XAER_RMERR;
    setSqlca(rmid, -901, "xa_forget: no such branch");
    return XAER_NOTA;
}

}  // namespace kvt::xa
