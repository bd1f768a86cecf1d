// The mini task sub-agent ("kvtlmitk", sub-request 10): on the coordinator's
// node of a load from a cursor it listens on a data port, tells the
// coordinator the port, and serves small messages until the coordinator's
// end message: chiefly the cursor's LOB locators that the loading nodes no
// longer need, freed on the node that holds them.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlusMiniTaskServe.h"
#include "sqlusReplyDescs.h"
#include "sqlusSubAgent.h"

struct sqlusSubAgentKind;

#define SQLUS_SUB_MINI_TASK_KIND 10
// The synchronisation section's flag: its value replaces the start reply's
// second word.
#define SQLUS_MINITASK_SYNC_VALUE 0x4u
#define SQLUS_MINITASK_REPLY_BYTES 256

static_assert(offsetof(SQLU_XLD_LOCATOR_WAIT, name) == 68, "the feed's queue name lies 68 bytes in");

// The request: the coordinator's node, a copy of the cursor feed's locator
// wait block (its queue's name at +68), the connections to accept (the
// partitioning nodes and the coordinator), the data port range, the
// cursor as a reference of the node's table (0: none) and the secret the
// peers bring on the data port (all zero: the listener draws its own).
class sqlusMiniTaskReq final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    // The queue name of the feed block, terminated within its field
    // whatever was received.
    const char* queueName();
    int32_t coordinatorNode = 0;
    uint8_t feed[sizeof(SQLU_XLD_LOCATOR_WAIT)] = {};
    int32_t connections = 0;
    uint16_t lowPort = SQLU_SOCKET_DEFAULT_LOW_PORT;
    uint16_t highPort = SQLU_SOCKET_DEFAULT_HIGH_PORT;
    int32_t cursorRef = 0;
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE] = {};
};

// The start reply: the port bound, a word (-1 until the synchronisation
// gives a value), and the secret the listener expects, so the coordinator
// can connect whichever side drew it.
class sqlusMiniTaskStartRep final : public sqlusPortReplyDesc {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int32_t word = -1;
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE] = {};
};

// The coordinator's answer to the start reply: flags and a value.
class sqlusMiniTaskSync final : public sqluCSection {
public:
    void iResetMembers() override { flags = 0, value = 0; }
    int iAddPart1(sqluSectionEntryList* list) override;
    uint32_t flags = 0;
    int32_t value = 0;
};

// The final reply: 256 bytes, zero as built.
class sqlusMiniTaskRep final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, sizeof bytes, bytes); }
    uint8_t bytes[SQLUS_MINITASK_REPLY_BYTES] = {};
};

class sqlusMiniTaskSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;

    // Init after the request arrived: the receive buffer, the listening
    // socket, the handlers (the feed's queue opened). 0 or the first failure.
    int setUp();
    // The start reply with the port, then the coordinator's answer.
    int portSync();

    sqlusMiniTaskReq request;
    sqlusMiniTaskStartRep start;
    sqlusMiniTaskSync sync;
    sqlusMiniTaskRep reply;
    sqluSocket socket;
    sqlusMiniTaskServer server;

private:
    bool m_serverUp = false;
};

// The kind's factory in the router's kind table.
int sqlusMiniTaskSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                           sqlusSubAgent** subAgent);
