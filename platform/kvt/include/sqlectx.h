// Contexts of the client API (libkvtapp.so): a context holds what the
// calls of an application thread act on, its attachment to an instance and
// its client settings (and, once the client layer connects, a connection).
// A context is current on at most one thread at a time; a thread without
// one acts on the process's default context. The value that sqleBeginCtx
// hands out is an opaque number, never an address: a value that names no
// live context (forged, or of an ended context) is refused with
// SQLE_RC_CTX_NOT_VALID, and numbers are never handed out twice.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLE_RC_CTX_NOT_VALID (-1441)     // the context is not valid
#define SQLE_RC_NO_CURRENT_CTX (-1442)    // the thread has no current context
#define SQLE_RC_THREAD_HAS_CTX (-1443)    // the thread has a current context already
#define SQLE_RC_CTX_IN_USE (-1444)        // the context is current on another thread

// The options of sqleBeginCtx and sqleEndCtx.
#define SQL_CTX_CREATE_ONLY 1  // begin: make the context, do not make it current
#define SQL_CTX_END_ALL 1      // end: a context current on the calling thread is detached first

// Makes a new context into *ctx; with options other than
// SQL_CTX_CREATE_ONLY it is also made current on the calling thread (which
// must have none). The reserved argument is null.
int sqleBeginCtx(void** ctx, int32_t options, void* reserved, struct sqlca* ca);
// Ends the context *ctx and sets *ctx to null: its attachment is dropped.
// One current on another thread is refused (SQLE_RC_CTX_IN_USE); one
// current on the calling thread is detached first with SQL_CTX_END_ALL,
// refused with SQLE_RC_CTX_IN_USE otherwise.
int sqleEndCtx(void** ctx, int32_t options, void* reserved, struct sqlca* ca);
// Makes ctx current on the calling thread: SQLE_RC_THREAD_HAS_CTX when the
// thread has one, SQLE_RC_CTX_IN_USE when another thread has ctx.
int sqleAttachToCtx(void* ctx, void* reserved, struct sqlca* ca);
// Ends ctx's being current on the calling thread: SQLE_RC_CTX_NOT_VALID
// when it is not the thread's current context.
int sqleDetachFromCtx(void* ctx, void* reserved, struct sqlca* ca);
// The calling thread's current context into *ctx; SQLE_RC_NO_CURRENT_CTX
// (and null) when it has none.
int sqleGetCurrentCtx(void** ctx, void* reserved, struct sqlca* ca);

// A client setting: its type and value.
struct sqle_conn_setting {
    uint16_t type;
    uint16_t value;
};
#define SQL_CONNECT_TYPE 1
#define SQL_RULES 2
#define SQL_DISCONNECT 3
#define SQL_SYNCPOINT 4
#define SQL_MAX_NETBIOS_CONNECTIONS 5
#define SQL_DEFERRED_PREPARE 6
#define SQL_CONNECT_NODE 7  // the node that a connection goes to
#define SQL_ATTACH_NODE 8   // the node that an attachment goes to
#define SQL_MAX_CONN_SETTING 8
// The node value of a setting that was never set: node 0 then.
#define SQL_NODE_NOT_SET 0xFFFF

// Sets the client settings of the current context (the default context on
// a thread without one): all of them or, for a type outside 1 to
// SQL_MAX_CONN_SETTING, none (SQLE_RC_PARAMETER_NOT_VALID naming
// "settings"). sqleatin_api attaches to the node that SQL_ATTACH_NODE names.
int sqlesetc_api(const struct sqle_conn_setting* settings, uint16_t count, struct sqlca* ca);
// Reads them back: each setting's value for its type (SQL_NODE_NOT_SET for
// an unset node, 0 for another setting never set).
int sqleqryc_api(struct sqle_conn_setting* settings, uint16_t count, struct sqlca* ca);

// Prepares the client layer's application environment for the process
// (its application data), once: later calls answer 0 at once. Sets
// cApplicationEnvironmentInited to 1 once it is prepared. The flags, the
// word and the reserved argument are accepted as given. Answers 0, or 1
// when the preparation failed (it is tried once; later calls answer 1 too).
uint16_t sqleuApplicationInit(uint16_t flags, int32_t* word, void* reserved);
extern unsigned char cApplicationEnvironmentInited;

#ifdef __cplusplus
}  // extern "C"
#endif
