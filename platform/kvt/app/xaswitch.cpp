// The XA switch kvtxa_switch: the open string, the calling thread's
// resource managers, and each entry in its mode (recording or PostgreSQL).
#include <cstring>
#include <map>
#include <string>

#include "kvtexport.h"
#include "sqlo.h"
#include "sqlz.h"
#include "xasession.h"

namespace kvt::xa {

namespace {

// The sqlcas stand apart from the sessions so that a failed xa_open, whose session is dropped
// again, still leaves one for kvtXaGetInfo. A resource manager opened on one thread is not open on
// another.
struct ThreadState {
    std::map<int, Session> sessions;
    std::map<int, sqlca> sqlcas;
};

ThreadState& thread() {
    thread_local ThreadState state;
    return state;
}

// The open string: "DB=name,UID=id,PWD=password,TPM=..,HOLD_CURSOR=..";
// DB is required, TPM and HOLD_CURSOR are taken and not used.
struct OpenString {
    std::string db, uid, pwd;
};
bool parseOpen(const char* info, OpenString* out) {
    if (!info) return false;
    std::string text = info;
    size_t at = 0;
    // The <= lets an empty last item reach the check for '=', so "DB=a," is refused, as is an
    // empty string. After the last item, at is one past the size and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        // The first '=' parts key from value, so a password may contain '=' but no comma.
        const size_t eq = item.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key == "DB") out->db = value;
        else if (key == "UID") out->uid = value;
        else if (key == "PWD") out->pwd = value;
        else if (key != "TPM" && key != "HOLD_CURSOR") return false;
        at = end + 1;
    }
    return !out->db.empty();
}

int fail(int rmid, int code, const char* entry) {
    setSqlca(rmid, -901, entry);
    return code;
}

// A recorded call: its answer, and for a failure the sqlca -901 with the entry's name.
int recorded(int entry, const char* name, const XID* xid, int rmid, long flags, const char* info = nullptr) {
    const int answer = recordedCall(entry, xid, rmid, flags, info);
    // Zero and positive answers, such as XA_RBROLLBACK or a count from xa_recover, are no failures
    // and leave the sqlca as it was.
    if (answer < 0) setSqlca(rmid, -901, name);
    return answer;
}

int xaOpen(char* info, int rmid, long flags) {
    // Recording comes before parsing, so a scripted open takes any open string and makes no
    // connection.
    if (recordingMode()) {
        const int answer = recorded(KVTXA_OPEN, "xa_open", nullptr, rmid, flags, info);
        if (answer == XA_OK) openSession(rmid).recording = true;
        return answer;
    }
    OpenString open;
    if (!parseOpen(info, &open)) return fail(rmid, XAER_INVAL, "xa_open");
    if (session(rmid)) return XA_OK;  // opened already: nothing more to do
    Session& s = openSession(rmid);
    // pgOpen connects to the session's data source, so it is set first. If that fails the session
    // is removed, and a later xa_open tries again.
    s.dataSource = open.db;
    const int rc = pgOpen(s, rmid, open.uid, open.pwd);
    if (rc != XA_OK) closeSession(rmid);
    return rc;
}

int xaClose(char* info, int rmid, long flags) {
    Session* s = session(rmid);
    if (recordingMode()) {
        const int answer = recorded(KVTXA_CLOSE, "xa_close", nullptr, rmid, flags, info);
        if (answer == XA_OK && s) closeSession(rmid);
        return answer;
    }
    if (!s) return XA_OK;
    // A session opened by a script has no connection to close, even when recording has been
    // switched off since.
    const int rc = s->recording ? XA_OK : pgClose(*s, rmid);
    closeSession(rmid);
    return rc;
}

// The session of a branch call, or the code that refuses it.
Session* branchSession(const XID* xid, int rmid, int* rc) {
    *rc = XA_OK;
    // A null XID fails here too, so a caller that gets a session may dereference xid.
    if (!validXid(xid)) {
        *rc = fail(rmid, XAER_INVAL, "XID");
        return nullptr;
    }
    Session* s = session(rmid);
    if (!s) *rc = fail(rmid, XAER_PROTO, "not open");
    return s;
}

int xaStart(XID* xid, int rmid, long flags) {
    // A bad XID is refused before recording, so it is neither listed nor uses up a scripted
    // answer. The other entries that take an XID keep this order.
    if (!validXid(xid)) return fail(rmid, XAER_INVAL, "XID");
    if (recordingMode()) return recorded(KVTXA_START, "xa_start", xid, rmid, flags);
    int rc = 0;
    Session* s = branchSession(xid, rmid, &rc);
    return s ? pgStart(*s, rmid, *xid, flags) : rc;
}

int xaEnd(XID* xid, int rmid, long flags) {
    if (!validXid(xid)) return fail(rmid, XAER_INVAL, "XID");
    if (recordingMode()) return recorded(KVTXA_END, "xa_end", xid, rmid, flags);
    int rc = 0;
    Session* s = branchSession(xid, rmid, &rc);
    return s ? pgEnd(*s, rmid, *xid, flags) : rc;
}

int xaRollback(XID* xid, int rmid, long flags) {
    if (!validXid(xid)) return fail(rmid, XAER_INVAL, "XID");
    if (recordingMode()) return recorded(KVTXA_ROLLBACK, "xa_rollback", xid, rmid, flags);
    int rc = 0;
    Session* s = branchSession(xid, rmid, &rc);
    return s ? pgRollback(*s, rmid, *xid) : rc;
}

int xaPrepare(XID* xid, int rmid, long flags) {
    if (!validXid(xid)) return fail(rmid, XAER_INVAL, "XID");
    if (recordingMode()) return recorded(KVTXA_PREPARE, "xa_prepare", xid, rmid, flags);
    int rc = 0;
    Session* s = branchSession(xid, rmid, &rc);
    return s ? pgPrepare(*s, rmid, *xid) : rc;
}

int xaCommit(XID* xid, int rmid, long flags) {
    if (!validXid(xid)) return fail(rmid, XAER_INVAL, "XID");
    if (recordingMode()) return recorded(KVTXA_COMMIT, "xa_commit", xid, rmid, flags);
    int rc = 0;
    Session* s = branchSession(xid, rmid, &rc);
    return s ? pgCommit(*s, rmid, *xid, flags) : rc;
}

int xaRecover(XID* xids, long count, int rmid, long flags) {
    // No XID comes in here, so only the array is checked: null is accepted with a count of 0.
    if (count < 0 || (count > 0 && !xids)) return fail(rmid, XAER_INVAL, "xa_recover");
    if (recordingMode()) {
        const int answer = recorded(KVTXA_RECOVER, "xa_recover", nullptr, rmid, flags);
        return answer > 0 ? recordedXids(xids, count, answer) : answer;
    }
    Session* s = session(rmid);
    if (!s) return fail(rmid, XAER_PROTO, "not open");
    return pgRecover(*s, rmid, xids, count, flags);
}

int xaForget(XID* xid, int rmid, long flags) {
    if (!validXid(xid)) return fail(rmid, XAER_INVAL, "XID");
    if (recordingMode()) return recorded(KVTXA_FORGET, "xa_forget", xid, rmid, flags);
    int rc = 0;
    Session* s = branchSession(xid, rmid, &rc);
    return s ? pgForget(*s, rmid, *xid) : rc;
}

// No entry leaves work running after it returns, so there is nothing to complete.
int xaComplete(int*, int*, int rmid, long) { return fail(rmid, XAER_PROTO, "xa_complete"); }

}  // namespace

Session* session(int rmid) {
    auto& sessions = thread().sessions;
    const auto it = sessions.find(rmid);
    return it == sessions.end() ? nullptr : &it->second;
}

// Creates the session on first use. A map keeps its elements in place, so the reference holds
// until closeSession erases this rmid.
Session& openSession(int rmid) { return thread().sessions[rmid]; }

// Erasing frees no CLI handles; pgClose or a failed pgOpen has released them before.
void closeSession(int rmid) { thread().sessions.erase(rmid); }

void setSqlca(int rmid, const sqlca& ca) { thread().sqlcas[rmid] = ca; }

void setSqlca(int rmid, int32_t sqlcode, const char* token) {
    sqlca ca;
    sqloinca(&ca);
    const char* tokens[] = {token};
    sqlegsca(sqlcode, 1, nullptr, tokens, &ca);
    sqlofica(&ca);
    setSqlca(rmid, ca);
}

std::optional<sqlca> lastSqlca(int rmid) {
    auto& sqlcas = thread().sqlcas;
    const auto it = sqlcas.find(rmid);
    if (it == sqlcas.end()) return std::nullopt;
    return it->second;
}

}  // namespace kvt::xa

// The initializers are positional and must follow xa_switch_t, with rollback before prepare.
// Several entries share one signature, so the compiler would not notice a swap. TMNOMIGRATE tells
// the transaction manager not to move a branch between threads, which fits sessions kept by
// thread.
KVT_EXPORT struct xa_switch_t kvtxa_switch = {
    "KVTXA",
    TMNOMIGRATE,
    0,
    kvt::xa::xaOpen,
    kvt::xa::xaClose,
    kvt::xa::xaStart,
    kvt::xa::xaEnd,
    kvt::xa::xaRollback,
    kvt::xa::xaPrepare,
    kvt::xa::xaCommit,
    kvt::xa::xaRecover,
    kvt::xa::xaForget,
    kvt::xa::xaComplete,
};

// The caller sets info->rmid before the call. The answer is the last sqlca stored for it on the
// calling thread, so the question must come from the thread that made the failing call. With none
// stored it returns -1 and writes nothing.
extern "C" KVT_EXPORT int kvtXaGetInfo(int32_t version, struct kvtxa_info* info, struct sqlca* ca) {
    if (version != KVTXA_VERSION || !info) return -1;
    const std::optional<sqlca> last = kvt::xa::lastSqlca(info->rmid);
    if (!last) return -1;
    info->sqlca = *last;
    if (ca) *ca = *last;
    return 0;
}
