// One connecting data socket; the interrupt and agent-thread tests that the
// sockets and the sub-agents share; a load's working directory; the media
// reader's socket blocks (its listening socket, its reset from the media
// list, its connection table and its close).
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "sqleagent.h"
#include "sqlofolder.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlusockdev.h"

namespace {

const char* const kModule = "sqlusockc";

// The host-name entry of a failed address or connect: the host as the
// message, the code and the port.
void reportHost(const sqluSocketDesc* desc, int32_t code, int32_t line) {
    (void)sqluReportErrToDiag(desc->host, code, intptr_t(desc->port), line, kModule);
}

}  // namespace

// On success the caller owns the connected socket in `handle`. On any failure `handle` stays -1,
// and a socket already created is closed at the single exit below.
int sqluCreateAndConnectSocket(const sqluSocketDesc* desc, SQLO_SOCKET* handle, SQLO_NODE_ADDR* local,
                               SQLO_NODE_ADDR* peer) {
    *handle = -1;
    SQLO_SOCKET s = -1;
    if (const int rc = sqloPdbCreateSocket(&s); rc != 0) {
        (void)sqluReportErrToDiag("sqloPdbCreateSocket", rc, 0, __LINE__, kModule);
        return rc;
    }
    SQLO_NODE_ADDR address{};
    int rc = sqloPdbInitNodeAddrHndl(desc->host, uint32_t(desc->port), &address);
    if (rc != 0) {
        (void)sqlt_logerr_data("sqloPdbInitNodeAddrHndl", &address, sizeof address, 2);
        reportHost(desc, rc, __LINE__);
    } else if ((rc = sqloPdbConnectSocket(s, &address)) != 0) {
        (void)sqlt_logerr_data("sqloPdbConnectSocket", &address, sizeof address, 2);
        (void)sqlt_logerr_data("sqloPdbConnectSocket", &s, sizeof s, 2);
        reportHost(desc, rc, __LINE__);
    } else {
        SQLO_NODE_ADDR own{}, other{};
        // Both names are fetched into locals first, so `local` and `peer` are written only when
        // the whole call succeeds.
        if (PdbTcpIpGetSockName(s, &own) != 0 || PdbTcpIpGetPeerName(s, &other) != 0) {
            // errno is saved at once, since the logging calls that follow may change it.
            const int error = errno;
            (void)sqluReportErrToDiag(strerror(error), error, 0, __LINE__, kModule);
            (void)sqlt_logerr_data("sqluCreateAndConnectSocket", &s, sizeof s, 2);
            rc = SQLU_SOCKET_RC_COMM;
        } else {
            if (local) *local = own;
            if (peer) *peer = other;
            *handle = s;
            return 0;
        }
    }
    (void)sqloPdbCloseSocket(s);
    return rc;
}

// A null agent means the calling thread's own. A thread without an agent counts as not
// interrupted, and any nonzero answer of sqleqint2 becomes 1.
int sqluCheckInterrupt(sqle_agent_privatecb* agent) {
    if (!agent) agent = kvtAgentOfThread();
    if (!agent) return 0;
    return sqleqint2(agent) != 0 ? 1 : 0;
}

// The thread ids are compared only for an agent that runs a utility and is also the calling
// thread's agent. Every other case, a null agent included, answers 1.
int sqluIsAgentThread(sqle_agent_privatecb* agent) {
    if (agent && (agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING) && agent == kvtAgentOfThread())
        return agent->threadId == uint64_t(pthread_self()) ? 1 : 0;
    return 1;
}

// Kind 2 removes the directory of one pool, and any other kind the whole load directory. The pool
// id is written as at least five uppercase hex digits, so pool 26 gives load/KVT0001A.PID. No
// separator is inserted, so databasePath has to end with one.
void sqluDeleteLoadDir(int32_t kind, const char* databasePath, uint16_t poolId) {
    char path[264];
    if (kind == 2)
        snprintf(path, sizeof path, "%sload/KVT%05lX.PID", databasePath ? databasePath : "", (unsigned long)poolId);
    else
        snprintf(path, sizeof path, "%sload", databasePath ? databasePath : "");
    (void)sqlodeletedir(path);
}

// ------------------------------------------------ the media reader's sockets

void sqlusSockSetAdd(sqlusSockSet* set, SQLO_SOCKET handle) {
    for (uint32_t i = 0; i < set->count; ++i)
        if (set->handles[i] == handle) return;
    // A full set drops the handle without telling the caller, who can only notice it by looking at
    // the set.
    if (set->count >= SQLUS_SOCK_SET_MAX) return;
    set->handles[set->count++] = handle;
    if (handle > set->highest) set->highest = handle;
}

namespace {

// "host:port" into its two parts: false for a text without a port.
bool splitAddress(const char* text, char* host, size_t room, uint32_t* port) {
    // The last colon splits the text, so a host may contain colons itself: "::1:5000" gives host
    // "::1" and port 5000.
    const char* colon = text ? strrchr(text, ':') : nullptr;
    // A host exactly as long as the room is refused too, because the terminator needs a byte.
    if (!colon || size_t(colon - text) >= room) return false;
    char* end = nullptr;
    const unsigned long value = strtoul(colon + 1, &end, 10);
    // Refuses a port with no digits, with trailing text or above 65535, such as "h:", "h:80x" and
    // "h:70000". Port 0 passes; callers that cannot use it must test for it. The outputs are
    // written only after this check.
    if (end == colon + 1 || *end || value > 65535) return false;
    memcpy(host, text, size_t(colon - text));
    host[colon - text] = '\0';
    *port = uint32_t(value);
    return true;
}

}  // namespace

// The address may carry port 0, in which case the system picks a free port at the bind and `bound`
// is how the caller learns it. The third, fifth and sixth arguments are ignored.
int sqluCreateListenSocket(const char* address, SQLO_SOCKET* socket, uint32_t, SQLO_NODE_ADDR* bound, int32_t,
                           void*) {
    *socket = -1;
    char host[SQLUS_SOCK_TEXT];
    uint32_t port = 0;
    SQLO_NODE_ADDR at{};
    if (!splitAddress(address, host, sizeof host, &port) || sqloPdbInitNodeAddrHndl(host, port, &at) != 0) {
        (void)sqluReportErrToDiag("Invalid server address", SQLU_SOCKET_RC_COMM, 0, __LINE__, kModule);
        return SQLU_SOCKET_RC_COMM;
    }
    SQLO_SOCKET s = -1;
    int rc = sqloPdbCreateSocket(&s);
    // The first failing call ends the chain with its code in rc. That code goes to the log, while
    // the caller gets SQLU_SOCKET_RC_COMM.
    if (rc == 0 && (rc = sqloPdbBindSocket(s, &at, 1)) == 0 && (rc = sqloPdbListenSocket(s, 0x7FFFFFFF)) == 0 &&
        (!bound || (rc = PdbTcpIpGetSockName(s, bound)) == 0)) {
        *socket = s;
        return 0;
    }
    (void)sqluReportErrToDiag("Failed to create listening socket", rc, intptr_t(port), __LINE__, kModule);
    if (s >= 0) (void)sqloPdbCloseSocket(s);
    return SQLU_SOCKET_RC_COMM;
}

// The location entries are positional: the first is the control address, the second the server
// address, and the others only count as data connections. The control address needs a nonzero port
// because it is connected to.
int sqlusockReset(sqlu_loadapi_load_cb* block, sqlusSocketInfo* info) {
    if (!block || !info) {
        (void)sqluReportErrToDiag("nulled MC CB", -2032, 0, __LINE__, kModule);
        return -2032;
    }
    const auto* list = static_cast<const sqlu_media_list*>(block->sourceList);
    if (!list || list->media_type != 'R' || list->sessions < 1 || !list->target.location) {
        (void)sqluReportErrToDiag("Invalid Input Parameter", -2032, 0, __LINE__, kModule);
        return -2032;
    }
    const sqlu_location_entry* entries = list->target.location;
    uint32_t port = 0;
    char host[SQLUS_SOCK_TEXT];
    // The length is bounded because an entry that fills its 256 bytes has no terminator.
    const std::string control(entries[0].location_entry, strnlen(entries[0].location_entry, 256));
    if (!splitAddress(control.c_str(), host, sizeof host, &port) || port == 0) {
        (void)sqluReportErrToDiag("Invalid Input Parameter", -2032, 0, __LINE__, kModule);
        return -2032;
    }
    info->controlPort = int32_t(port);
    snprintf(info->controlHost, sizeof info->controlHost, "%s", host);
    // With one entry the server socket takes the control host and port 0: "h:5000" alone gives the
    // server text "h:0".
    if (list->sessions >= 2)
        snprintf(info->serverText, sizeof info->serverText, "%.*s", 255, entries[1].location_entry);
    else
        snprintf(info->serverText, sizeof info->serverText, "%s:0", host);
    // Two sessions are taken by the control and server addresses, so 5 sessions give 3
    // connections. With 1 or 2 sessions the count is still 1.
    info->connections = list->sessions > 2 ? uint32_t(list->sessions - 2) : 1;
    return 0;
}

// Nothing is copied from the current table: the new entries start zeroed, with their sockets
// marked not open. The count must lie between 1 and SQLU_MAX_NODES.
int sqlusockAllocBuffer(sqlusDataConnection** array, sqlusDataConnection* current, uint32_t count) {
    if (count == 0 || count > SQLU_MAX_NODES) {
        (void)sqluReportErrToDiag("Invalid Input Parameter", -2032, intptr_t(count), __LINE__, kModule);
        return -2032;
    }
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlusDataConnection) * count, SQLO_MEM_CLEAR, &block) != 0) {
        (void)sqluReportErrToDiag("Alloc Memory", SQLU_SOCKET_RC_NO_MEMORY, 0, __LINE__, kModule);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    // The old table is freed only once the new one exists, so after a failure the caller's table
    // is still valid.
    if (current) (void)sqlofmblkEx(current);
    *array = static_cast<sqlusDataConnection*>(block);
    return 0;
}

// Releases the sockets, the receive buffers, the table and `info` itself, so the caller's pointer
// to `info` is dead afterwards. A failed close does not stop the rest.
int sqlusockClose(sqlusSocketInfo* info, sqlusDeviceInfo** identification) {
    int first = 0;
    auto close = [&](SQLO_SOCKET s) {
        if (s < 0) return;
        if (const int rc = sqloPdbCloseSocket(s); rc != 0 && first == 0) first = SQLU_SOCKET_RC_COMM;
    };
    if (info) {
        // The flags decide, not the handle values: a zeroed block holds handle 0, which is a valid
        // descriptor and would otherwise be closed by mistake.
        if (info->ready) close(info->serverSocket);
        if (info->controlOpen) close(info->controlSocket);
        // `connections` must match the length of the allocated table, as it is the only bound
        // here. A null table skips the loop.
        for (uint32_t i = 0; info->table && i < info->connections; ++i) {
            sqlusDataConnection& d = info->table[i];
            if (d.open) close(d.socket);
            if (d.buffer) (void)sqlofmblkEx(d.buffer);
        }
        if (info->table) (void)sqlofmblkEx(info->table);
        (void)sqlofmblkEx(info);
    }
    if (identification) {
        sqlusFreeDeviceInfo(*identification);
        *identification = nullptr;
    }
    return first;
}
