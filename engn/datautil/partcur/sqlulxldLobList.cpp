// The list of locators a partitioning or partition-file side has used: one
// message to the cursor's node, where the mini task frees them.
#include <new>
#include <string.h>

#include "sqluCrossSection.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlulxmpp.h"
#include "sqlulxldrow.h"

namespace {

const char* const kModule = "sqlulxldLob";

// The length leaves out the 8 header bytes: with three ids `used` is 20 and the word at offset 4
// holds 12.
void writeLength(sqlulxldLobList* list) {
    sqlulxrow::put32(list->buffer + 4, list->used - SQLU_XMPP_LIST_HEADER);
}

// `line` comes from the caller, so the diagnostic entry points at the allocation that failed and
// not at this helper.
int noMemory(int32_t line) {
    (void)sqluReportErrToDiag("", SQLU_XMPP_RC_NO_MEMORY, 0, line, kModule);
    return SQLU_XMPP_RC_NO_MEMORY;
}

}  // namespace

// *out stays null until the list is complete, so a failed call leaves the caller nothing to free.
// The medium is only borrowed: `socket` stays null, and sqlulxldLobTerm leaves the medium alone.
int sqlulxldLobInitOn(SQLO_MEM_POOL pool, sqluCMediaListIO* medium, sqlulxldLobList** out) {
    *out = nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlulxldLobList), SQLO_MEM_CLEAR, &block) != 0 || !block) return noMemory(__LINE__);
    auto* list = new (block) sqlulxldLobList;
    void* buffer = nullptr;
    if (sqlogmblk(pool, SQLU_XMPP_LIST_START, 0, &buffer) != 0 || !buffer) {
        (void)sqlofmblkEx(block);
        return noMemory(__LINE__);
    }
    list->pool = pool;
    list->medium = medium;
    list->buffer = static_cast<uint8_t*>(buffer);
    list->capacity = SQLU_XMPP_LIST_START;
    // The buffer was allocated without clearing, so the header has to be written before any id is
    // appended.
    sqlulxldLobListStart(list);
    *out = list;
    return 0;
}

int sqlulxldLobInit(SQLO_MEM_POOL pool, const sqluCrossSection* cross, sqlulxldLobList** out) {
    *out = nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqluSocket), SQLO_MEM_CLEAR, &block) != 0 || !block) return noMemory(__LINE__);
    // The socket is built inside a pool block, so freeing it takes an explicit destructor call
    // first and then the block's release, here and in sqlulxldLobTerm.
    auto* socket = new (block) sqluSocket;
    int rc = cross && cross->nodeArray ? socket->init(cross->nodeArray, SQLU_SOCKET_CONNECT, pool, nullptr)
                                       : SQLU_SOCKET_RC_CONFIG;
    if (rc == 0) rc = socket->iOpenMedia(0, SQLU_SOCKET_CONNECT, -1);
    if (rc == 0) rc = sqlulxldLobInitOn(pool, socket, out);
    if (rc != 0) {
        (void)sqluReportErrToDiag("Failed to connect the locator list", rc, 0, __LINE__, kModule);
        socket->~sqluSocket();
        (void)sqlofmblkEx(block);
        return rc;
    }
    (*out)->socket = socket;
    return 0;
}

// Ids not yet sent are dropped here, so sqlulxldLobSendList has to run first if they matter. A
// null pointer or an already ended list gives 0.
int sqlulxldLobTerm(sqlulxldLobList** list) {
    sqlulxldLobList* l = list ? *list : nullptr;
    if (!l) return 0;
    if (l->socket) {
        l->socket->~sqluSocket();
        (void)sqlofmblkEx(l->socket);
    }
    if (l->buffer) (void)sqlofmblkEx(l->buffer);
    (void)sqlofmblkEx(l);
    *list = nullptr;
    return 0;
}

void sqlulxldLobListStart(sqlulxldLobList* list) {
    sqlulxrow::put32(list->buffer, SQLU_XMPP_LIST_KIND);
    list->used = SQLU_XMPP_LIST_HEADER;
    writeLength(list);
}

void sqlulxldLobListReset(sqlulxldLobList* list) { sqlulxldLobListStart(list); }

bool sqlulxldLobListEmpty(const sqlulxldLobList* list) { return !list || list->used <= SQLU_XMPP_LIST_HEADER; }

uint32_t sqlulxldLobListCount(const sqlulxldLobList* list) {
    return list ? (list->used - SQLU_XMPP_LIST_HEADER) / 4 : 0;
}

int sqlulxldLobAddToList(sqlulxldLobList* list, const uint32_t* ids, uint32_t count) {
    // The sum is taken in 64 bits so that a large count cannot wrap. The first buffer holds 8190
    // ids (8 + 32760 = 32768); one more needs 32772 and doubles it to 65536.
    const uint64_t need = uint64_t(list->used) + uint64_t(count) * 4;
    if (need > list->capacity) {
        uint64_t room = uint64_t(list->capacity) * 2;
        if (room < need) room = need;
        if (room > UINT32_MAX) return noMemory(__LINE__);
        void* grown = nullptr;
        if (sqlogmblk(list->pool, size_t(room), 0, &grown) != 0 || !grown) return noMemory(__LINE__);
        // The old buffer is released only after the copy, so when growing fails the list still
        // holds its earlier ids.
        memcpy(grown, list->buffer, list->used);
        (void)sqlofmblkEx(list->buffer);
        list->buffer = static_cast<uint8_t*>(grown);
        list->capacity = uint32_t(room);
    }
    memcpy(list->buffer + list->used, ids, size_t(count) * 4);
    list->used += count * 4;
    writeLength(list);
    return 0;
}

int sqlulxldLobSendList(sqlulxldLobList* list) {
    // This comes before the medium is looked at, so a null list, or an empty one without a medium,
    // succeeds.
    if (sqlulxldLobListEmpty(list)) return 0;
    uint32_t written = 0;
    int rc = list->medium ? list->medium->iSendBuffer(list->buffer, list->used, &written) : SQLU_SOCKET_RC_CONFIG;
    // A partial write counts as a failure even when the medium reported none.
    if (rc == 0 && written != list->used) rc = SQLU_SOCKET_RC_COMM;
    if (rc != 0) {
        (void)sqluReportErrToDiag("Failed to send the locator list", rc, intptr_t(written), __LINE__, kModule);
        return rc;
    }
    // Reached only after a full send; on failure the ids stay in the list. The grown capacity is
    // kept for the next message.
    sqlulxldLobListReset(list);
    return 0;
}
