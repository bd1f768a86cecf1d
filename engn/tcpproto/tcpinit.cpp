// The driver's entry: the load-time buffer sizes, sqlcctcpinit (the
// function table, the connection handle, the inbound socket) and the
// terminate slot.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlomem.h"
#include "sqlz.h"
#include "sqlzkrcb.h"
#include "tcpproto.h"
#include "tcpreport.h"
#include "tcpshared.h"
#include "wsa.h"

namespace tcpproto {

namespace {

// Read when the library loads, send size first; never changed afterwards.
struct BufferSizes {
    int send = bufferSizeOf(SQLO_ENV_KVTSOSNDBUF);
    int receive = bufferSizeOf(SQLO_ENV_KVTSORCVBUF);
};
const BufferSizes g_sizes;

void writeTable(sqlcc_comm_cb* cb) {
    auto slot = [cb](int index, auto function) { cb->tcpProtocolTable[index] = reinterpret_cast<sqlcc_slot_fn>(function); };
    slot(SQLCC_SLOT_TERM, sqlcctcpterm);
    slot(SQLCC_SLOT_CONNECT, sqlcctcpconnect);
    slot(SQLCC_SLOT_CLOSE, sqlcctcpclose);
    slot(SQLCC_SLOT_SEND, sqlcctcpsend);
    slot(SQLCC_SLOT_RECV, sqlcctcprecv);
    slot(SQLCC_SLOT_UNSUPPORTED, sqlcctcpunsupported);
    slot(SQLCC_SLOT_SIDE_REQUEST, sqlcctcpsiderequest);
    slot(SQLCC_SLOT_SIDE_REQUEST_DIRECT, sqlcctcpsiderequestdirect);
    slot(SQLCC_SLOT_CHAIN_STATE, sqlcctcpchainstate);
    slot(SQLCC_SLOT_CLOSE2, sqlcctcpclose2);
    slot(SQLCC_SLOT_CONNID, sqlcctcpconnid);
    slot(SQLCC_SLOT_LOG_PEER, sqlcctcplogpeer);
    slot(SQLCC_SLOT_SET_LOCATION, sqlcctcpsetlocation);
    slot(SQLCC_SLOT_ALLOC_BUFFER, sqlcctcpallocbuf);
    slot(SQLCC_SLOT_FREE_BUFFER, sqlcctcpfreebuf);
    slot(SQLCC_SLOT_CHECK_PEER, sqlcctcpcheckpeer);
}

std::string versionText(unsigned version) {
    return std::to_string(version & 0xFF) + "." + std::to_string(version >> 8);
}

}  // namespace

int16_t allocationFailure(int rc) { return sqlzClass(rc) == SQLZ_CLASS_MEMORY ? SQLCC_RC_NO_MEMORY : SQLCC_RC_OTHER_FAILURE; }

int16_t startSockets(sqlcc_comm_err* err, const Trace& trace) {
    wsa::WSADATA data;
    if (int rc = wsa::WSAStartup(SQLCC_WSA_VERSION, &data)) {
        trace.error(10, rc);
        fillTokens(err, SQLCC_ERR_KIND_TOKENS, std::to_string(rc), "*", "*", "SOCKETS", nullptr, "WSAStartup");
        if (wsa::WSACleanup() != 0) trace.error(11, wsa::WSAGetLastError());
        return SQLCC_RC_COMM_ERROR;
    }
    const unsigned major = data.wVersion & 0xFF, minor = data.wVersion >> 8;
    if (major > 2 || minor > 2) {
        trace.error(20, major);
        trace.error(21, minor);
        fillTokens(err, SQLCC_ERR_KIND_TOKENS, "0", versionText(SQLCC_WSA_VERSION), versionText(data.wVersion),
                   "SOCKETS", nullptr, "WSAStartup");
        if (wsa::WSACleanup() != 0) trace.error(22, wsa::WSAGetLastError());
        return SQLCC_RC_COMM_ERROR;
    }
    return SQLCC_RC_OK;
}

namespace {

// Steps 7 to 9: the handle, the inbound socket or the address block.
int16_t prepareConnection(sqlcc_init_struct* request, sqlcc_comm_cb* cb, void* pool, bool supplied,
                          const Trace& trace) {
    if (!supplied) {
        void* block = nullptr;
        if (int rc = sqlogmblk(static_cast<SQLO_MEM_POOL>(pool), SQLCC_TCP_HANDLE_SIZE, 0, &block)) {
            trace.error(70, rc);
            return allocationFailure(rc);
        }
        std::memset(block, 0, SQLCC_TCP_HANDLE_SIZE);
        cb->handle = static_cast<sqlcc_tcp_conn_handle*>(block);
    }
    sqlcc_tcp_conn_handle* handle = cb->handle;
    if (request->inbound != 0) {
        handle->socket = request->socket;
        cb->agentValue = request->agentValue;
        sqlccSetEntryAgent(request->socket, SQLCC_ENTRY_SOCKET, handle);
        if (!supplied) {
            handle->interruptibleRead = sqlz_platform == 1 ? 0 : 1;
            if (handle->interruptibleRead && sqloOpenReadRecord(&handle->readRecord) != 0) {
                // Without an event the reads cannot be interrupted; they still work.
                trace.error(80, errno);
                handle->interruptibleRead = 0;
            }
        }
        return SQLCC_RC_OK;
    }
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, SQLCC_SERVER_ADDRESS_SIZE, 0, &block)) {
        trace.error(90, rc);
        return allocationFailure(rc);
    }
    std::memset(block, 0, SQLCC_SERVER_ADDRESS_SIZE);
    cb->serverAddress = static_cast<uint8_t*>(block);
    return SQLCC_RC_OK;
}

}  // namespace

int sendBufferSize() { return g_sizes.send; }
int receiveBufferSize() { return g_sizes.receive; }

}  // namespace tcpproto

using namespace tcpproto;

extern "C" KVT_EXPORT int16_t sqlcctcpinit(sqlcc_init_struct* request, sqlcc_comm_cb* cb, sqlcc_comm_err* err, void* pool,
                                int handleSupplied) {
    (void)sqlo_get_static_data();
    Trace trace(Component::TcpIp, FN_INIT);
    if (!request || !cb) return trace.result(SQLCC_RC_COMM_ERROR);
    sqlccInitEntryList();
    // Connections of several threads start at once: the hook is written atomically.
    __atomic_store_n(&sqlccSockCloseEntry, &sqlcctcpsockclose, __ATOMIC_RELEASE);
    int16_t rc = startSockets(err, trace);
    if (rc != SQLCC_RC_OK) return trace.result(rc);
    if (request->inbound == 1 && request->refused == 1) {
        rc = SQLCC_RC_NO_MEMORY;
    } else {
        writeTable(cb);
        cb->cleared181 = 0;
        rc = prepareConnection(request, cb, pool, handleSupplied != 0, trace);
    }
    if (request->inbound == 1 && rc != SQLCC_RC_OK) {
        // The supplied socket is given back.
        sqlccRemEntry(request->socket, SQLCC_ENTRY_SOCKET);
        if (wsa::closesocket(request->socket) != 0) trace.error(100, wsa::WSAGetLastError());
    }
    return trace.result(rc);
}

extern "C" int16_t sqlcctcpterm(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_TERM);
    if (!cb) return trace.result(SQLCC_RC_COMM_ERROR);
    sqlcc_tcp_conn_handle* handle = cb->handle;
    if ((wsa::WSACleanup() & 0xFFFF) != 0) {
        const int error = wsa::WSAGetLastError();
        trace.error(10, error);
        fillSocketError(err, error, handle, "WSACleanup");
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    if (handle) {
        if (handle->interruptibleRead) {
            handle->interruptibleRead = 0;
            sqloCloseReadRecord(&handle->readRecord);
            handle->readRecord.event = 0;
        }
        sqlofmblkEx(handle);
    }
    if (cb->serverAddress) sqlofmblkEx(cb->serverAddress);
    return trace.result(SQLCC_RC_OK);
}

extern "C" int16_t sqlcctcpsockclose(int socket) {
    Trace trace(Component::TcpIp, FN_SOCK_CLOSE);
    if (wsa::closesocket(socket) != 0) trace.error(10, wsa::WSAGetLastError());
    return trace.result(SQLCC_RC_OK);
}

namespace {

// The engine's hook must not outlive the library that it points into.
struct HookRelease {
    ~HookRelease() {
        SQLCC_SOCK_CLOSE_FN ours = &sqlcctcpsockclose;
        __atomic_compare_exchange_n(&sqlccSockCloseEntry, &ours, nullptr, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    }
} g_hookRelease;

}  // namespace
