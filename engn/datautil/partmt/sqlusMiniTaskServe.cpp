// The mini task's serve loop and its two handlers.
#include "sqlusMiniTaskServe.h"

#include <string.h>

#include "sqlr.h"
#include "sqluSocket.h"
#include "sqlulxld.h"

namespace {

// Reads messages from the data port one at a time and hands each to the handler its header names.
// serve waits on the socket, reads the header, checks the handler number, reads the payload into
// the server's one buffer and calls the handler. The end handler stops the loop through the
// server's stop flag, while the free handler releases the cursor's locators and wakes the fetch
// side through the feed queue. Both handlers keep a pointer to the server, so it has to stay in
// place from init to term.
const char* const kModule = "sqlusMiniTaskSA";

int report(const char* text, int rc, intptr_t value, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, value, line, kModule);
    return rc;
}

}  // namespace

// ------------------------------------------------------------ handlers

int sqlusMiniTaskEndHandler::init(sqlusMiniTaskServer* server) {
    m_server = server;
    return 0;
}

int sqlusMiniTaskEndHandler::handle(uint32_t, const uint8_t*) {
    // serve tests the flag before it waits again, so no message after this one is read.
    m_server->stop = true;
    return 0;
}

int sqlusMiniTaskFreeHandler::init(sqlusMiniTaskServer* server) {
    m_server = server;
    freed = 0;
    const char* name = server->queueName ? server->queueName : "";
    // Without a queue name the handler still frees handles; it just has nobody to tell.
    if (!name[0]) return 0;
    // Only the cursor's own queue is told: a request cannot make this node
    // write into another queue of the engine.
    const SQLU_XLD_LOCATOR_WAIT* wait = server->cursor.wait;
    if (!wait || strncmp(wait->name, name, sizeof wait->name) != 0)
        return report("Feed queue is not the cursor's", SQLUS_MINITASK_RC_REFUSED, 0, __LINE__);
    const int rc = sqloOpenQue(0, &m_queue, name, SQLO_QUE_OPEN_WRITE);
    if (rc != 0 && rc != SQLO_QUEUE_OPEN) return report("Failed to open feed queue", rc, 0, __LINE__);
    m_queueOpen = true;
    return 0;
}

int sqlusMiniTaskFreeHandler::term() {
    if (!m_queueOpen) return 0;
    m_queueOpen = false;
    return sqlocque(&m_queue);
}

uint32_t sqlusMiniTaskFreeHandler::maxPayload() const {
    const void* relational = m_server ? m_server->cursor.relational : nullptr;
    // Widened to 64 bits before multiplying, so the product cannot wrap. With 10000 locators held
    // the limit is 40000 bytes, with no cursor it is 0, and from 4194304 locators on the 16 MiB
    // cap applies.
    const uint64_t held = relational ? uint64_t(kvtLocatorsHeld(relational)) * 4u : 0u;
    return held < SQLUS_MINITASK_MAX_PAYLOAD ? uint32_t(held) : SQLUS_MINITASK_MAX_PAYLOAD;
}

// The fetch side waits for a free locator: one message says there is one.
// The length word counts the four words after it, as the fetch side reads.
int sqlusMiniTaskFreeHandler::tellFeed() {
    SQLU_XLD_LOCATOR_WAIT* wait = m_server->cursor.wait;
    // The exchange is tested last, so the waiting flag is cleared only when there is a queue to
    // post to. Reading and clearing it in one atomic step gives one message per wait, however many
    // handles are freed before the next wait.
    if (!wait || !m_queueOpen || !__atomic_exchange_n(&wait->waiting, 0, __ATOMIC_ACQ_REL)) return 0;
    const uint32_t message[5] = {16, SQLU_XLD_LOCATORS_FREED, 2, 0, 0};
    if (int rc = sqlowque(&m_queue, message, 15)) return report("Failed to post feed queue", rc, 0, __LINE__);
    return 0;
}

int sqlusMiniTaskFreeHandler::handle(uint32_t length, const uint8_t* payload) {
    void* relational = m_server->cursor.relational;
    // Only whole handles are read: a length of 10 covers two and ignores the last 2 bytes. A
    // handle that fails ends the message there, with those before it already freed.
    for (uint32_t at = 0; at + 4 <= length; at += 4) {
        uint32_t handle = 0;
        memcpy(&handle, payload + at, 4);
        // The free goes to the cursor's block alone: a number it does not
        // hold frees nothing anywhere.
        int rc = SQLR_LOCATOR_NOT_VALID;
        if (relational) {
            sqlca local{};
            rc = sqlrh_free_handle(relational, handle, 0, &local, 0);
        }
        if (rc != 0) return report("Failed to free handle", rc, intptr_t(handle), __LINE__);
        ++freed;
        if (int posted = tellFeed()) return posted;
    }
    return 0;
}

// ------------------------------------------------------------ server

int sqlusMiniTaskServer::init(SQLO_MEM_POOL inPool, const sqlusMiniTaskCursor& inCursor, const char* name) {
    pool = inPool;
    cursor = inCursor;
    // The free handler's init reads the cursor and this name from the server, so both are set
    // before it runs. The name is kept as a pointer, not copied.
    queueName = name ? name : "";
    stop = false;
    void* block = nullptr;
    if (sqlogmblk(pool, SQLUS_MINITASK_BUFFER_BYTES, 0, &block) != 0 || !block)
        return report("Failed to allocate receive buffer", -3011, 0, __LINE__);
    buffer = static_cast<uint8_t*>(block);
    capacity = SQLUS_MINITASK_BUFFER_BYTES;
    if (int rc = end.init(this)) return rc;
    return freeHandles.init(this);
}

// Also fits a server whose init failed: a queue that was not opened and a null buffer are skipped,
// and a second call has nothing left to release.
int sqlusMiniTaskServer::term() {
    int first = end.term();
    if (int rc = freeHandles.term(); rc && !first) first = rc;
    if (buffer) (void)sqlofmblkEx(buffer);
    buffer = nullptr;
    capacity = 0;
    return first;
}

sqlusMiniTaskHandler* sqlusMiniTaskServer::handler(uint32_t index) {
    if (index == SQLUS_MINITASK_END) return &end;
    if (index == SQLUS_MINITASK_FREE_HANDLES) return &freeHandles;
    return nullptr;
}

int sqlusMiniTaskServer::readHeader(sqluSocket* socket, uint32_t header[2]) {
    uint32_t got = 0;
    const int rc = socket->iReceiveBuffer(header, SQLUS_MINITASK_HEADER_BYTES, &got, 0);
    if (rc != 0) return report("Failed to read message header", rc, 0, __LINE__);
    // No bytes at all is not an error, while 1 to 7 bytes means a header cut off in the middle.
    if (got == 0) return SQLUS_MINITASK_NOTHING;
    if (got < SQLUS_MINITASK_HEADER_BYTES)
        return report("Short message header", SQLUS_MINITASK_RC_SHORT, intptr_t(got), __LINE__);
    return 0;
}

int sqlusMiniTaskServer::readPayload(sqluSocket* socket, uint32_t index, uint32_t length) {
    // The handler's limit is asked for only when the buffer would have to grow. A length of 40000
    // exceeds the initial 32768, so with 12000 locators held (limit 48000) the buffer grows to
    // 40000 and stays that size for later messages.
    if (length > capacity) {
        // The length comes from another node: bounded by what the handler
        // can take before anything is allocated for it.
        if (length > handler(index)->maxPayload())
            return report("Payload longer than its handler takes", SQLUS_MINITASK_RC_REFUSED, intptr_t(length),
                          __LINE__);
        // The new block is obtained before the old one is freed, so a failed allocation leaves
        // buffer and capacity matching. Nothing needs copying, as the header lives in serve's own
        // array.
        void* block = nullptr;
        if (sqlogmblk(pool, length, 0, &block) != 0 || !block)
            return report("Failed to grow receive buffer", -3011, intptr_t(length), __LINE__);
        (void)sqlofmblkEx(buffer);
        buffer = static_cast<uint8_t*>(block);
        capacity = length;
    }
    uint32_t got = 0;
    const int rc = length ? socket->iReceiveBuffer(buffer, length, &got, 0) : 0;
    if (rc != 0) return report("Failed to read payload", rc, 0, __LINE__);
    if (got < length) return report("Short payload", SQLUS_MINITASK_RC_SHORT, intptr_t(got), __LINE__);
    return 0;
}

int sqlusMiniTaskServer::serve(sqluSocket* socket) {
    while (!stop) {
        int rc = socket->iSwitchMedia(SQLU_MEDIA_CURRENT, -1);
        if (rc == SQLU_MEDIA_ALL_DONE) return 0;
        if (rc != 0) return report("Failed to wait for the data port", rc, 0, __LINE__);
        uint32_t header[2] = {};
        rc = readHeader(socket, header);
        if (rc == SQLUS_MINITASK_NOTHING) continue;
        if (rc != 0) return rc;
        const uint32_t index = header[0], length = header[1];
        // This check has to come before readPayload, which uses the handler's pointer without
        // testing it.
        if (!handler(index)) return report("Unknown message handler", SQLUS_MINITASK_RC_REFUSED, intptr_t(index), __LINE__);
        if ((rc = readPayload(socket, index, length))) return rc;
        ++messages;
        if ((rc = handler(index)->handle(length, buffer))) return rc;
    }
    return 0;
}
