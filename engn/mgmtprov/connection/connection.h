// The connection thread and its request hand-off. The process has at most
// one CLI connection, owned by one worker thread, the only thread that
// calls the CLI; it runs as the client whose Connect opened it and serves
// that client alone. A caller hands it one request at a time through the
// request slot and blocks until the thread has written the outcome into
// the caller's sqlca, error record and data in place.
//
// Locks: a connect lock serialises each DB_Connect as a whole (so that two
// Connects never interleave while one disconnects the old connection);
// the connection mutex "KVTWMISEMDBCON" serialises connect, disconnect
// and each request from hand-over to reply; the auto-reset events
// "KVTWMISEMDBREQ" and "KVTWMISEMDBREP" carry request and reply. The
// named objects are the process's own, so each process holds its own
// connection.
#pragma once

#include <atomic>
#include <cstdint>

#include "cliwork.h"
#include "sqlca.h"
#include "wmiErrorRecord.h"

// 0 connected, 1 not connected (at load), 2 connecting, 3 disconnecting.
enum wmiConnectionStates : int32_t {
    wmiConnected = 0,
    wmiNotConnected = 1,
    wmiConnecting = 2,
    wmiDisconnecting = 3,
};
extern std::atomic<int32_t> wmiConnectionState;

// The SQLCODE of a request that no connection serves.
inline constexpr int32_t kSqlNoConnection = -1024;

// Opens the connection as the impersonated client (a connection that
// exists is closed first): 0, or -1 with the failure recorded. user and
// password may be null; the provider's copy of the password is wiped once
// connected, and it is never traced or recorded.
int16_t DB_Connect(const char* database, const char* user, const char* password, struct sqlca* ca,
                   wmiErrorRecord* err);
// Hands the request to the thread and waits: the request's result, or -1
// when the hand-off failed (-1024: not connected, or not the caller's
// connection; nothing reaches the thread then).
int16_t DB_SendRequest(int32_t code, void* data, struct sqlca* ca, wmiErrorRecord* err);
// Ends the connection and its thread: the CLI disconnect's result, or -1.
int16_t wmiDisconnect(struct sqlca* ca, wmiErrorRecord* err);

// The message file of the table utilities (path: 256 bytes).
void wmiGetMessageFilePath(char* path);
