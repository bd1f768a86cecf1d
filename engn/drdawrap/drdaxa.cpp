// The connection's XA operations over the product's XA switch: the open
// string and the CLI connection that follows a successful open, the close,
// the branch calls, recover, and the sqlca of a failure.
#include <cstdio>
#include <cstring>

#include "drdatrace.h"
#include "drdawrap.h"
#include "kvtxa.h"
#include "sqlo.h"
#include "sqlomem.h"
#include "sqlqg.h"

using namespace drda;

static_assert(sizeof(SQLQG_XID) == sizeof(XID) && sizeof(SQLQG_XID) == 140, "the framework's XID is the switch's");

namespace {

constexpr const char* kLongForm = "DB=%s,UID=%s,PWD=%s,TPM=FKVT,HOLD_CURSOR=T";
constexpr const char* kShortForm = "DB=%s,TPM=FKVT,HOLD_CURSOR=T";
// Room for the longest database name, authorization id and password.
constexpr size_t kOpenStringSize = sizeof "DB=,UID=,PWD=,TPM=FKVT,HOLD_CURSOR=T" + DRDA_MAX_DBNAME + 255 + 255;
char kCloseInfo[] = "";

XID* xa(SQLQG_XID* xid) { return reinterpret_cast<XID*>(xid); }

// The open string has no escape: a value that holds ',' or '=' would add
// or change an item.
bool plainValue(const char* value) { return std::strpbrk(value, ",=") == nullptr; }

// The open string's block, wiped before it goes back.
class OpenBlock {
public:
    ~OpenBlock() {
        if (!m_text) return;
        explicit_bzero(m_text, kOpenStringSize);
        sqlofmblkEx(m_text);
    }
    int allocate() {
        void* block = nullptr;
        const int rc = sqlogmblk(nullptr, kOpenStringSize, 0, &block);
        if (rc == 0) m_text = static_cast<char*>(block);
        return rc;
    }
    char* text() const { return m_text; }

private:
    char* m_text = nullptr;
};

}  // namespace

int sqlqg_drda_connection::xa_open(int rmid, long flags) {
    Trace trace(kFnXaOpen);
    char *authid, *password, *accounting;
    if (int rc = get_connect_values(&authid, &password, &accounting); rc != 0) return trace.result(rc);
    const char* database = drda_server()->remote_database_name;
    const bool logon = authid[0] != '\0' && password[0] != '\0';
    if (!plainValue(database) || (logon && (!plainValue(authid) || !plainValue(password))))
        return trace.result(sqlqgError("xa_open", -1822, 1, -1, "open string value not valid"));
    OpenBlock block;
    if (int rc = block.allocate(); rc != 0) return trace.result(rc);
    if (logon)
        std::snprintf(block.text(), kOpenStringSize, kLongForm, database, authid, password);
    else
        std::snprintf(block.text(), kOpenStringSize, kShortForm, database);
    trace.data(1, kvtxa_switch.name, std::strlen(kvtxa_switch.name));
    trace.data(2, &kvtxa_switch.flags, sizeof kvtxa_switch.flags);
    trace.data(3, &kvtxa_switch.version, sizeof kvtxa_switch.version);
    // The open string as traced: its password left out.
    char shown[kOpenStringSize];
    std::snprintf(shown, sizeof shown, logon ? "DB=%s,UID=%s,TPM=FKVT,HOLD_CURSOR=T" : kShortForm, database, authid);
    trace.data(4, shown, std::strlen(shown));

    const int code = kvtxa_switch.xa_open_entry(block.text(), rmid, flags);
    if (code != XA_OK) {
        report_xa_error(rmid, "xa_open", code);
        if (code == XAER_RMERR) kvtxa_switch.xa_close_entry(kCloseInfo, rmid, 0);
        return trace.result(code);
    }
    if (int rc = checked(SQLConnect(connection_handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(database)),
                                    SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS),
                         "Connect after xa_open");
        rc != 0) {
        logText(kFnXaOpen, 1, "Connect after xa_open failed");
        return trace.result(rc);
    }
    if (int rc = checked(SQLSetConnectAttr(connection_handle, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_INTEGER),
                         "Set Connect Attrinute fail");
        rc != 0) {
        logText(kFnXaOpen, 2, "Set Connect Attribute fail");
        return trace.result(rc);
    }
    return trace.result(0);
}

int sqlqg_drda_connection::xa_close(int rmid, long flags) {
    Trace trace(kFnXaClose);
    if (connection_handle != SQL_NULL_HDBC) {
        if (SQLDisconnect(connection_handle) != SQL_SUCCESS) {
            report_cli_error(SQL_HANDLE_DBC, connection_handle, "SQLDisconnect");
            sqlqgErrorreset();
        }
        if (int rc = checked(SQLFreeHandle(SQL_HANDLE_DBC, connection_handle), "Connection"); rc != 0)
            return trace.result(rc);
        connection_handle = SQL_NULL_HDBC;
    }
    const int code = kvtxa_switch.xa_close_entry(kCloseInfo, rmid, flags);
    if (code != XA_OK) report_xa_error(rmid, "xa_close", code);
    return trace.result(code);
}

namespace {

using Entry = int (*)(XID*, int, long);

// A branch call of the switch, its XID traced; a failure (any answer but 0,
// and but XA_RDONLY where that is an answer) gets the failure's sqlca.
int branchCall(sqlqg_drda_connection& c, Entry entry, const char* name, uint32_t probe, SQLQG_XID* xid, int rmid,
               long flags, bool readOnlyAnswers = false) {
    Trace trace(kFnXaBranch);
    trace.data(probe, xid, sizeof *xid);
    const int code = entry(xa(xid), rmid, flags);
    if (code != XA_OK && !(readOnlyAnswers && code == XA_RDONLY)) c.report_xa_error(rmid, name, code);
    return trace.result(code);
}

}  // namespace

int sqlqg_drda_connection::xa_start(SQLQG_XID* xid, int rmid, long flags) {
    return branchCall(*this, kvtxa_switch.xa_start_entry, "xa_start", 1, xid, rmid, flags);
}

int sqlqg_drda_connection::xa_end(SQLQG_XID* xid, int rmid, long flags) {
    return branchCall(*this, kvtxa_switch.xa_end_entry, "xa_end", 2, xid, rmid, flags);
}

int sqlqg_drda_connection::xa_prepare(SQLQG_XID* xid, int rmid, long flags) {
    return branchCall(*this, kvtxa_switch.xa_prepare_entry, "xa_prepare", 3, xid, rmid, flags, true);
}

int sqlqg_drda_connection::xa_forget(SQLQG_XID* xid, int rmid, long flags) {
    return branchCall(*this, kvtxa_switch.xa_forget_entry, "xa_forget", 4, xid, rmid, flags);
}

// A commit or rollback that ends the branch, or finds it unknown, ends
// the connection's unit of work as a local one does.
int sqlqg_drda_connection::end_branch(int (*entry)(XID*, int, long), const char* name, SQLQG_XID* xid, int rmid,
                                      long flags) {
    const int code = branchCall(*this, entry, name, 5, xid, rmid, flags);
    if (code != XA_OK && code != XAER_NOTA) return code;
    const int ended = statements_transaction_ended();
    return code == XA_OK && ended != 0 ? ended : code;
}

int sqlqg_drda_connection::xa_commit(SQLQG_XID* xid, int rmid, long flags) {
    return end_branch(kvtxa_switch.xa_commit_entry, "xa_commit", xid, rmid, flags);
}

int sqlqg_drda_connection::xa_rollback(SQLQG_XID* xid, int rmid, long flags) {
    return end_branch(kvtxa_switch.xa_rollback_entry, "xa_rollback", xid, rmid, flags);
}

int sqlqg_drda_connection::xa_recover(SQLQG_XID* xids, long count, int rmid, long flags) {
    Trace trace(kFnXaRecover);
    const int code = kvtxa_switch.xa_recover_entry(xa(xids), count, rmid, flags);
    if (code < 0) {
        report_xa_error(rmid, "xa_recover", code);
        return trace.result(code);
    }
    for (int i = 0; i < code && i < count; ++i) trace.data(static_cast<uint32_t>(10 + i), &xids[i], sizeof xids[i]);
    trace.result(0);
    return code;
}

int sqlqg_drda_connection::report_xa_error(int rmid, const char* function, int) {
    Trace trace(kFnReportXaError);
    // The first failure's diagnostics stand.
    if (sqlqgErrortest() != 0) return kErrorRaised;
    sqlca ca;
    sqloinca(&ca);
    kvtxa_info info{};
    info.rmid = rmid;
    const int rc = kvtXaGetInfo(DRDA_WRAPPER_RELEASE, &info, &ca);
    if (rc == 0) {
        // The control block takes the sqlca's first word; the log keeps all of it.
        sqlqg_fmp_app_cb* cb = sqlqg_get_vxfmp_app_cb();
        if (cb && cb->sqlca) std::memcpy(cb->sqlca, &info.sqlca, sizeof(int32_t));
        logText(kFnReportXaError, 99, function);
        sqlt_logerr_data("SQLCA", &info.sqlca, sizeof info.sqlca, SQLT_LEVEL_ERROR);
    }
    return rc;
}
