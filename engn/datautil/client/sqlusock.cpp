// The media reader's socket set-up, in its nine steps: the socket blocks,
// the engine's communication functions, the control connection, the
// receive buffers and the listening server socket. A handle set that
// holds 64 handles takes no more: the set-up fails (-6555) instead of
// leaving a socket unwatched.
#include "sqlusock.h"

#include <cstdio>
#include <cstring>

#include "sqlopdb.h"
#include "sqlu.h"
#include "sqluSocket.h"
#include "sqlusockdev.h"

namespace {

constexpr const char* kModule = "sqlusock";
constexpr int32_t kSqlBadInput = -2032;
constexpr int32_t kSqlNoMemory = -3011;
constexpr int32_t kSqlComm = -6555;

int fail(const char* what, int32_t code, int line) {
    (void)sqluReportErrToDiag(what, code, 0, line, kModule);
    return code;
}

// The handle into the set unless it is there already; a full set refuses it.
bool addToSet(sqlusSockSet* set, SQLO_SOCKET handle) {
    // Looked up before the size check: a handle already in a full set still succeeds, and no
    // handle takes two places.
    for (uint32_t i = 0; i < set->count; ++i)
        if (set->handles[i] == handle) return true;
    if (set->count >= SQLUS_SOCK_SET_MAX) return false;
    sqlusSockSetAdd(set, handle);
    return true;
}

// Steps 1 to 3: the socket identification and the information block from
// the load's media list.
int socketBlocks(SQLU_MR_SOCKET_CB* cb, sqlusSocketInfo** out) {
    // Each block is stored in the control block as soon as it exists, because sqluMRSocketSetup
    // releases through those pointers after a failure.
    if (int rc = sqlusockAlloc(&cb->identification); rc != 0) return fail("Init Socket Stuff", rc, __LINE__);
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlusSocketInfo), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return fail("Alloc Memory", kSqlNoMemory, __LINE__);
    std::memset(block, 0, sizeof(sqlusSocketInfo));
    auto* info = static_cast<sqlusSocketInfo*>(block);
    *out = cb->socketInfo = info;
    // The cleared block holds 0, which can be a real descriptor, so -1 marks sockets not made yet.
    // This and the defaults below must come before sqlusockReset, which fills the block from the
    // media list.
    info->controlSocket = info->serverSocket = -1;
    info->connections = 1;
    info->defaultValue = 1;
    if (int rc = sqlusockReset(cb->load, info); rc != 0) return fail("Retrieve Socket Stuff", rc, __LINE__);
    // The array is made only for two or more connections; with one, cb->connections keeps the
    // value it came with.
    if (info->connections > 1)
        if (int rc = sqlusockAllocBuffer(&cb->connections, cb->connections, info->connections); rc != 0)
            return fail("Alloc Memory", rc, __LINE__);
    return 0;
}

// Steps 4 to 8: the sockets and buffers of the block.
int sockets(sqlusSocketInfo* info) {
    info->ready = 0;
    if (sqloPdbCommFncInit() != 0) return fail("Init Comm Stuff", kSqlComm, __LINE__);
    // Port 0 means that none was given; this is tested before any socket is made.
    if (info->controlPort == 0) return fail("No Ctl Socket Info provided", kSqlBadInput, __LINE__);
    sqluSocketDesc desc{};
    desc.node = 3;
    desc.reserved = 0;
    std::snprintf(desc.host, sizeof desc.host, "%s", info->controlHost);
    desc.port = info->controlPort;
    if (sqluCreateAndConnectSocket(&desc, &info->controlSocket, nullptr, nullptr) != 0)
        return fail("Failed to create Ctl Socket", kSqlComm, __LINE__);
    info->controlOpen = 1;
    if (!addToSet(&info->controlSet, info->controlSocket)) return fail("Ctl Socket set full", kSqlComm, __LINE__);
    void* table = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlusDataConnection) * info->connections, SQLO_MEM_CLEAR, &table) != 0 || !table)
        return fail("Alloc Memory", kSqlNoMemory, __LINE__);
    std::memset(table, 0, sizeof(sqlusDataConnection) * info->connections);
    // Attached before the loop, so that receive buffers already made can be reached through the
    // block when a later allocation fails.
    info->table = static_cast<sqlusDataConnection*>(table);
    for (uint32_t i = 0; i < info->connections; ++i) {
        sqlusDataConnection& d = info->table[i];
        d.socket = -1;
        d.value = info->defaultValue;
        void* buffer = nullptr;
        if (sqlogmblk(nullptr, SQLUS_RECEIVE_BUFFER_SIZE, SQLO_MEM_CLEAR, &buffer) != 0 || !buffer)
            return fail("Alloc Memory", kSqlNoMemory, __LINE__);
        std::memset(buffer, 0, SQLUS_RECEIVE_BUFFER_SIZE);
        const uint32_t one = 1;
        // Copied as bytes, so the offset of the mark needs no alignment.
        std::memcpy(static_cast<uint8_t*>(buffer) + SQLUS_RECEIVE_BUFFER_MARK, &one, sizeof one);
        d.buffer = static_cast<uint8_t*>(buffer);
    }
    if (sqluCreateListenSocket(info->serverText, &info->serverSocket, info->serverValue,
                               static_cast<SQLO_NODE_ADDR*>(info->serverAddress), 0, info->serverPointer) != 0)
        return fail("Create MR Socket Server", kSqlComm, __LINE__);
    // Set only once the control connection, the receive buffers and the listening socket all
    // exist.
    info->ready = 1;
    if (!addToSet(&info->serverSet, info->serverSocket)) return fail("MR Socket set full", kSqlComm, __LINE__);
    return 0;
}

}  // namespace

// Takes a control block or a filled information block; with a control block, socketBlocks points
// info at the block it makes. The input checks at the top return before anything is made and
// before result is written.
int sqluMRSocketSetup(SQLU_MR_SOCKET_CB* cb, sqlusSocketInfo* info, int32_t result[2]) {
    if (!cb && !info) return fail("Invalid Input Parameter", kSqlBadInput, __LINE__);
    if (cb) {
        const auto* list = cb->load ? static_cast<const sqlu_media_list*>(cb->load->sourceList) : nullptr;
        // result is required with a control block and optional without one.
        if (!result || !list) return fail("Invalid Input Parameter", kSqlBadInput, __LINE__);
        if (list->media_type != 'R') return fail("Invalid Input Parameter", kSqlBadInput, __LINE__);
    }
    int rc = cb ? socketBlocks(cb, &info) : 0;
    if (rc == 0) rc = sockets(info);
    // Written before the release, so it holds the set-up's own code; a failing release is reported
    // but changes neither result nor the return value.
    if (result) {
        result[0] = rc;
        result[1] = 0;
    }
    if (rc == 0) return 0;
    // Step 9: every socket, buffer and block made is released.
    sqlusDeviceInfo* identification = cb ? cb->identification : nullptr;
    // sqlusockClose gets a local copy of the identification pointer; the control block's own
    // pointers are cleared below whatever it returns, so no released block stays reachable from
    // there.
    if (int closed = sqlusockClose(info, cb ? &identification : nullptr); closed != 0)
        (void)fail("Cleanup up MR Socket Stuff", closed, __LINE__);
    if (cb) {
        cb->identification = nullptr;
        cb->socketInfo = nullptr;
        if (cb->connections) (void)sqlofmblkEx(cb->connections);
        cb->connections = nullptr;
    }
    return rc;
}
