// The mini task's serve loop: messages of an 8-byte header {u32 handler,
// u32 payload length} and the payload, read from the data port's peers and
// handed to the handler the header names (1: end, 2: free handles). The
// peers are other nodes: a length is bounded before the buffer grows, and
// only handles the load's cursor holds are freed.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqloque.h"
#include "sqluint.h"

class sqluSocket;
class sqlusMiniTaskServer;

#define SQLUS_MINITASK_BUFFER_BYTES 32768u
#define SQLUS_MINITASK_HEADER_BYTES 8u
#define SQLUS_MINITASK_END 1u
#define SQLUS_MINITASK_FREE_HANDLES 2u
// A header read that found nothing (the peer closed between messages): the
// loop waits again.
#define SQLUS_MINITASK_NOTHING int32_t(0x810F001C)
// The most a payload may grow the buffer to, whatever the handler allows.
#define SQLUS_MINITASK_MAX_PAYLOAD (16u << 20)
// A header or payload cut short by its peer.
#define SQLUS_MINITASK_RC_SHORT (-6555)
// A header naming no handler, or a payload longer than its handler takes.
#define SQLUS_MINITASK_RC_REFUSED (-3012)

// The cursor whose locators the loading nodes give back: the relational
// block that holds them (the cursor's agent) and its locator wait block.
struct sqlusMiniTaskCursor {
    void* relational = nullptr;
    SQLU_XLD_LOCATOR_WAIT* wait = nullptr;
};

class sqlusMiniTaskHandler {
public:
    virtual ~sqlusMiniTaskHandler() = default;
    virtual int init(sqlusMiniTaskServer* server) = 0;
    // One message's payload: 0 or the code that ends the loop.
    virtual int handle(uint32_t length, const uint8_t* payload) = 0;
    virtual int term() { return 0; }
    // The longest payload the handler takes.
    virtual uint32_t maxPayload() const = 0;
};

// Handler 1: the loop stops after it.
class sqlusMiniTaskEndHandler final : public sqlusMiniTaskHandler {
public:
    int init(sqlusMiniTaskServer* server) override;
    int handle(uint32_t length, const uint8_t* payload) override;
    uint32_t maxPayload() const override { return 0; }

private:
    sqlusMiniTaskServer* m_server = nullptr;
};

// Handler 2: every 4-byte handle of the payload freed in the cursor's
// relational block (a handle it does not hold is refused: SQLCODE -423), the feed
// told after each when its fetch side waits for a locator.
class sqlusMiniTaskFreeHandler final : public sqlusMiniTaskHandler {
public:
    int init(sqlusMiniTaskServer* server) override;
    int handle(uint32_t length, const uint8_t* payload) override;
    int term() override;
    // Four bytes a handle the cursor holds, never above the buffer's limit.
    uint32_t maxPayload() const override;
    uint32_t freed = 0;

private:
    int tellFeed();
    sqlusMiniTaskServer* m_server = nullptr;
    SQLO_QUE_DESC m_queue{};
    bool m_queueOpen = false;
};

class sqlusMiniTaskServer {
public:
    // The buffer from `pool`, both handlers set up; `queueName` the feed's
    // queue (empty: no queue), which must be the cursor's own when there is
    // a cursor. 0 or the first failure.
    int init(SQLO_MEM_POOL pool, const sqlusMiniTaskCursor& cursor, const char* queueName);
    // Serves `socket` until the end message, every peer closed (0), or a
    // failure (its code).
    int serve(sqluSocket* socket);
    // The handlers ended (the queue closed), the buffer freed.
    int term();

    SQLO_MEM_POOL pool = nullptr;
    sqlusMiniTaskCursor cursor;
    const char* queueName = "";
    bool stop = false;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t messages = 0;
    sqlusMiniTaskEndHandler end;
    sqlusMiniTaskFreeHandler freeHandles;

private:
    sqlusMiniTaskHandler* handler(uint32_t index);
    int readHeader(sqluSocket* socket, uint32_t header[2]);
    int readPayload(sqluSocket* socket, uint32_t index, uint32_t length);
};
