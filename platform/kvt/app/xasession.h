// The XA switch's state (kvtxa.h): the calling thread's resource managers,
// each opened on one data source, with its branch and its last sqlca.
#pragma once

#include <optional>
#include <string>

#include "kvtsqlcli.h"
#include "kvtxa.h"

namespace kvt::xa {

enum class Branch { None, Active, Ended, RollbackOnly };

struct Session {
    std::string dataSource;
    bool recording = false;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;  // the switch's own connection (PostgreSQL)
    Branch branch = Branch::None;
    XID xid{};                    // the branch's, while there is one
    int recoverPosition = 0;      // the scan of xa_recover
};

// The calling thread's session of `rmid`, or null.
Session* session(int rmid);
Session& openSession(int rmid);
void closeSession(int rmid);

// The last sqlca of `rmid` on the calling thread.
void setSqlca(int rmid, const sqlca& ca);
// An sqlca of `sqlcode` with one token.
void setSqlca(int rmid, int32_t sqlcode, const char* token);
std::optional<sqlca> lastSqlca(int rmid);

// An XID the switch may take: lengths of at most 64 each and 128 together.
bool validXid(const XID* xid);
bool sameXid(const XID& a, const XID& b);

// Recording mode (xarecording.cpp): whether a script is set, and the
// answer of the next call of `entry`, which is recorded.
bool recordingMode();
int recordedCall(int entry, const XID* xid, int rmid, long flags, const char* info);
// The XIDs a recorded recover hands out.
int recordedXids(XID* xids, long count, int answer);

// The PostgreSQL resource manager (xapostgres.cpp).
int pgOpen(Session& s, int rmid, const std::string& user, const std::string& password);
int pgClose(Session& s, int rmid);
int pgStart(Session& s, int rmid, const XID& xid, long flags);
int pgEnd(Session& s, int rmid, const XID& xid, long flags);
int pgPrepare(Session& s, int rmid, const XID& xid);
int pgCommit(Session& s, int rmid, const XID& xid, long flags);
int pgRollback(Session& s, int rmid, const XID& xid);
int pgRecover(Session& s, int rmid, XID* xids, long count, long flags);
int pgForget(Session& s, int rmid, const XID& xid);

// The prepared transaction's name of an XID (at most 200 characters), and
// back: false for a name that is not one of the switch's.
std::string transactionName(const XID& xid);
bool xidOfName(const std::string& name, XID* xid);
// The names' common prefix.
inline constexpr const char* kNamePrefix = "kvtxa-";

}  // namespace kvt::xa
