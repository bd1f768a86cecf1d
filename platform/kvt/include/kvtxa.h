// The product's XA switch (libkvtapp.so): an X/Open XA resource manager
// over the data sources of the product's CLI, which the federated wrapper's
// connections and the JDBC XA natives drive.
//
// Two modes, chosen by the data source that the open string's DB= names:
// - PostgreSQL data sources: a real resource manager. xa_open makes the
//   switch's own connection (UID= and PWD= of the open string) and makes it
//   the calling thread's XA session for that data source: an SQLConnect of
//   the same thread to it without a user then gives a handle over the same
//   session (kvtsqlcli.h). A branch is prepared with PREPARE TRANSACTION
//   under a name that carries the XID, and committed or rolled back as a
//   prepared transaction; xa_recover lists those of the current database.
// - Recording mode (tests, and every other data source): while a script
//   is set (kvtXaScript) every call answers what the script says and is
//   recorded (kvtXaRecorded); without one, a data source without prepared
//   transactions refuses xa_open with XAER_RMERR and the sqlca -901.
//
// kvtXaGetInfo gives the last sqlca of a resource manager on the calling
// thread. Every entry is the calling thread's: its sessions are its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The transaction identifier, 140 bytes: the global transaction id and
// the branch qualifier (at most 64 bytes each) one after the other in data.
#define XIDDATASIZE 128
#define MAXGTRIDSIZE 64
#define MAXBQUALSIZE 64
struct xid_t {
    int32_t formatID;  // -1: the null XID
    int32_t gtrid_length;
    int32_t bqual_length;
    char data[XIDDATASIZE];
};
typedef struct xid_t XID;

#define RMNAMESZ 32
struct xa_switch_t {
    char name[RMNAMESZ];
    long flags;
    long version;
    int (*xa_open_entry)(char* info, int rmid, long flags);
    int (*xa_close_entry)(char* info, int rmid, long flags);
    int (*xa_start_entry)(XID* xid, int rmid, long flags);
    int (*xa_end_entry)(XID* xid, int rmid, long flags);
    int (*xa_rollback_entry)(XID* xid, int rmid, long flags);
    int (*xa_prepare_entry)(XID* xid, int rmid, long flags);
    int (*xa_commit_entry)(XID* xid, int rmid, long flags);
    int (*xa_recover_entry)(XID* xids, long count, int rmid, long flags);
    int (*xa_forget_entry)(XID* xid, int rmid, long flags);
    int (*xa_complete_entry)(int* handle, int* retval, int rmid, long flags);
};

// Flags.
#define TMNOFLAGS 0x00000000L
#define TMREGISTER 0x00000001L
#define TMNOMIGRATE 0x00000002L
#define TMUSEASYNC 0x00000004L
#define TMASYNC 0x80000000L
#define TMONEPHASE 0x40000000L
#define TMFAIL 0x20000000L
#define TMNOWAIT 0x10000000L
#define TMRESUME 0x08000000L
#define TMSUCCESS 0x04000000L
#define TMSUSPEND 0x02000000L
#define TMSTARTRSCAN 0x01000000L
#define TMENDRSCAN 0x00800000L
#define TMMULTIPLE 0x00400000L
#define TMJOIN 0x00200000L
#define TMMIGRATE 0x00100000L

// Results.
#define XA_RBBASE 100  // the rollback codes: XA_RBBASE to XA_RBEND
#define XA_RBROLLBACK 100
#define XA_RBEND 107
#define XA_RDONLY 3
#define XA_OK 0
#define XAER_ASYNC (-2)
#define XAER_RMERR (-3)
#define XAER_NOTA (-4)
#define XAER_INVAL (-5)
#define XAER_PROTO (-6)
#define XAER_RMFAIL (-7)
#define XAER_DUPID (-8)
#define XAER_OUTSIDE (-9)

// The switch: name "KVTXA".
extern struct xa_switch_t kvtxa_switch;

// The release that kvtXaGetInfo answers for.
#define KVTXA_VERSION 8010500
// A resource manager's last sqlca.
struct kvtxa_info {
    int32_t rmid;
    struct sqlca sqlca;
};
// The last sqlca of resource manager info->rmid on the calling thread into
// info->sqlca and *ca: 0 when there is one; -1 when there is none (or for
// another version or a null record).
int kvtXaGetInfo(int32_t version, struct kvtxa_info* info, struct sqlca* ca);

// Recording mode, for tests. The entries as kvtXaScript and kvtXaRecorded
// name them.
enum kvtxa_entry {
    KVTXA_OPEN,
    KVTXA_CLOSE,
    KVTXA_START,
    KVTXA_END,
    KVTXA_ROLLBACK,
    KVTXA_PREPARE,
    KVTXA_COMMIT,
    KVTXA_RECOVER,
    KVTXA_FORGET,
    KVTXA_ENTRIES
};
// The answers of the next `count` calls of `entry`, in order, after them
// XA_OK (a recover's answer is the number of XIDs it fills from those of
// kvtXaScriptXids). A failing answer leaves the sqlca -901 with the entry's
// name for kvtXaGetInfo. From the first script on, every data source is in
// recording mode until kvtXaResetRecording.
void kvtXaScript(int entry, const int* results, int count);
void kvtXaScriptXids(const XID* xids, int count);
// One recorded call: its entry, XID (zeroed when it has none), resource
// manager and flags, and for an open its open string with the password
// masked at its length.
struct kvtxa_call {
    int entry;
    XID xid;
    int rmid;
    long flags;
    char info[2400];
};
// Copies up to `max` calls, oldest first (null with max 0 only counts);
// answers how many there are.
size_t kvtXaRecorded(struct kvtxa_call* calls, size_t max);
// Clears the script, the XIDs and the calls: recording mode ends.
void kvtXaResetRecording(void);

#ifdef __cplusplus
}  // extern "C"
#endif
