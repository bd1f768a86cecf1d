// The load sub-agent ("kvtlload", sub-request 7): on every node that
// receives rows of a partitioned load it runs the ordinary load of this
// node's part of the table, over the records the partitioning sub-agents
// send to its incoming data socket or over the node's own partition file,
// and replies with the load's six counters and its backup-pending
// decision. A node that is to restart takes its restart state from its
// entry in the loading list.
#pragma once

#include <stdint.h>

#include "LdReqDesc.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqluCSection.h"
#include "sqluint.h"
#include "sqlusReplyDescs.h"
#include "sqlusSubAgent.h"

struct sqlusSubAgentKind;
struct sqlusLoadSADriverView;

// The load's own memory pool.
#define SQLUS_LOADSA_POOL_KIND 59
// The agent's utility state while the sub-agent loads, and while it loads
// again as a restart.
#define SQLUS_LOADSA_STATE_RUNNING SQLE_UTILITY_LOAD
#define SQLUS_LOADSA_STATE_RESTART SQLE_UTILITY_LOAD_ENDING
// The request descriptor could not be set up on receipt.
#define SQLUS_RC_LDREQ_SETUP int32_t(0x870F0024)
// The load actions the sub-agent reads and sets.
#define SQLUS_LOADSA_ACTION_NEW 0
#define SQLUS_LOADSA_ACTION_REPLACE 3
#define SQLUS_LOADSA_ACTION_RESTART 5
#define SQLUS_LOADSA_ACTION_AGAIN 6
#define SQLUS_LOADSA_SUB_RESTART_SETUP 8
#define SQLUS_LOADSA_SECRET_SIZE 32
// The phases that bring this node's rows over the incoming data socket.
#define SQLUS_LOADSA_STREAM_PHASES 0x04C0u

// The request: the number of data senders the load waits for and the
// secret they bring on the data socket (all zero: the socket draws its
// own); the load request descriptor, created by the receiver.
class sqlusLoadSAReq final : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;

    int32_t senders = 0;
    uint8_t secret[SQLUS_LOADSA_SECRET_SIZE] = {};
    // A load from a cursor: where the cursor's node put its LOB values
    // (LdReqDesc::lobFileBase, lobFileNode; empty: none).
    char lobFileBase[SQLU_LOB_FILE_BASE_SIZE] = {};
    int32_t lobFileNode = 0;
    LdReqDesc* descriptor = nullptr;
};

// The final reply: the backup-pending decision word (the coordinator's
// final value of the node) and the statistics section, whose 48-byte
// member holds the load's six counters in their order.
class sqlusLoadSARep final : public sqlusLoadReplyDesc {
public:
    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override { finalValue = 0; }
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &finalValue); }
    int iTermMembers() override { return stats.term(); }
    const uint64_t* loadCounters() const override { return stats.loadTotals; }

    sqlusCoordStatsDesc stats;
};

// This node's record in the loading list, as the sub-agent reads it: the
// status character ('L', 'D', 'A' or blank), the restart count, the two
// input words the partition load takes and the four restart values.
struct sqlusLoadSAPartition {
    char status = ' ';
    int32_t restartCount = 0;
    int32_t input[2] = {};
    int32_t restart[4] = {};
};
// The record of `node` from the descriptor's loading list (all blank and
// zero when the list has no details for it).
sqlusLoadSAPartition sqlusLoadSAReadPartition(const LdReqDesc* descriptor, int32_t node);

class sqlusLoadSA;

// The steps of the sub-agent's run that act on the table and the load:
// the driver's routines by default. Tests that look at the sub-agent's own
// decisions put their own here.
struct sqlusLoadSASteps {
    int (*lockTable)(sqlusLoadSA* sa);
    int (*fixTable)(sqlusLoadSA* sa);
    // The terminate and restart set-up of a load (sub-action 8).
    int (*restartSetUp)(sqlusLoadSA* sa);
    // The load on this node: 0 or its code; `*again` 1 when the load asks
    // to be started once more as a restart.
    int (*loadPartition)(sqlusLoadSA* sa, int32_t* again);
    // The end of the partition with the backup-pending decision.
    void (*endPartition)(sqlusLoadSA* sa);
};
extern sqlusLoadSASteps sqlusLoadSAStepTable;
// The defaults.
extern const sqlusLoadSASteps sqlusLoadSADriverSteps;

class sqlusLoadSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;
    // The port of the socket the load's input arrives on, as the start
    // reply; then the final reply becomes the current one.
    int portReply(int32_t port) override;

    // Init after the request arrived: the restart state of this node and
    // the current reply.
    void takeRestartState();
    // Adjusts the input for this node: the incoming stream, or the node's
    // suffixed partition files. 0 or -3025.
    int adjustInput();
    // Whether the input is this node's partition files (LOAD_ONLY).
    bool loadsPartitionFiles() const;
    // Each partition file's header checked against this node, the table's
    // map and key: 0, -6101, -6100 or another refusal of the header.
    int verifyHeaders();
    // Lock, table control block, restart set-up.
    int prepare();
    // The counters of the load into the reply's statistics.
    void copyCounters();

    uint16_t phases() const;
    // The load action and sub-action, kept in the descriptor's load
    // parameters where the load reads them.
    int16_t action() const;
    void setAction(int16_t action, int16_t subAction);
    int16_t subAction() const;

    SQLO_MEM_POOL loadPool = nullptr;
    bool replyReady = false;
    bool startReady = false;
    sqlusLoadSAReq request;
    sqlusLoadSARep reply;
    sqlusPortReplyDesc startReply;
    int32_t node = 0;
    sqlusLoadSAPartition partition;
    uint64_t restartPoint = 0;
    int32_t outputWord = 0;  // the sub-agent's word the partition load writes
    SQLD_TCB* tableTcb = nullptr;  // the table's control block as prepare fixed it
    int32_t starts = 0;      // how often the load was started
    // The load driver's view of the request, which the default steps
    // build in the load's pool.
    sqlusLoadSADriverView* driverView = nullptr;
};

class sqlusMPPCoordinator;
struct sqlusGroupRecord;
// The load group's request as the coordinator sends it: the data senders
// each node waits for and the load's request descriptor.
int sqlusNewLoadSARequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord* group, sqluCSection** section);

// The kind's factory in the router's kind table.
int sqlusLoadSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** subAgent);
