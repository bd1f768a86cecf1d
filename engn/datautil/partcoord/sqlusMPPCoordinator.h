// The coordinator of a partitioned load (`sqlusMPPCoordinator`), on the node
// where the load was issued: it builds one group of sub-agents per phase of
// the load's flags word, launches them through their channels, gathers
// their start replies (data ports) and final replies, spreads interrupts
// and folds their errors into the load's sqlca. It moves no rows itself.
// The channel's reply collection reads its groups, its catalog information
// with the failed nodes, the master application and the status block of the
// user's file transfer command, which an interrupt of the load reaches.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlolatch.h"
#include "sqlomem.h"
#include "sqloproc.h"
#include "sqloque.h"
#include "sqluSocket.h"
#include "sqlusUserExitStatus.h"

class LdReqDesc;
class sqlusBDSChannel;
class sqluCSection;
class sqlusReplyCallback;
class sqlusCoordStatsDesc;
class sqluTableInfo;
class sqluNodeArray;
class sqluPartFileNames;
class sqluPipe;
struct SQLU_REMLD_CB;
struct sqle_appcb;
struct sqle_agent_privatecb;
struct SQLO_STATIC_DATA;
struct sqlusRequestShares;

// A group's flags.
#define SQLUS_GROUP_ACTIVE 0x1u
#define SQLUS_GROUP_LAUNCHED 0x2u
#define SQLUS_GROUP_EXPECTS_START 0x4u
#define SQLUS_GROUP_STARTED 0x8u
#define SQLUS_GROUP_FINISHED 0x10u

// A status entry of a sub-agent the coordinator interrupted.
#define SQLUS_STATUS_ACTIVE 0x1u
#define SQLUS_STATUS_TABLES 5

// The interrupt state the channel reports for a load whose sub-agents were
// interrupted (the transport here reports SQLKD_INTERRUPTED; both count).
#define SQLUS_INTERRUPTED_STATE 0x258000C

// One group of sub-agents of a kind: its nodes (one, or a mask, most
// significant bit first), the request code and sub-request, the channel it
// was launched on, its request section, the start- and final-reply slots
// by node (slot 0 for a group of one node) with their callbacks, and its
// status table (1000 entries of 160 bytes).
struct sqlusGroupRecord {
    uint32_t flags = 0;
    int32_t count = 0;
    int32_t node = 0;
    uint8_t mask[125] = {};
    sqlusBDSChannel* channel = nullptr;
    uint8_t* statusTable = nullptr;
    uint32_t requestCode = 0;
    uint32_t subRequest = 0;
    sqluCSection* request = nullptr;
    sqluCSection** startReplies = nullptr;
    sqlusReplyCallback* startCallback = nullptr;
    sqluCSection** finalReplies = nullptr;
    sqlusReplyCallback* finalCallback = nullptr;
    int32_t outstanding = 0;
};

// What the coordinator reads of the load's options and catalog
// information, taken from the load request at init.
struct sqlusCoordOptions {
    uint16_t flagsWord = 0;       // mode | phases
    uint16_t isolation = 0;       // the error-isolation setting (1, 2: gathered apart)
    uint16_t portRange[2] = {};   // the options' data port range, low then high
    int16_t coordinatorNode = 0;  // where the load was issued
    int16_t prePartNode = 0;      // the pre-partitioning node
    int32_t sources = 1;          // input sources (one pre-partitioning group each)
    bool singleStream = false;
    bool clientInput = false;     // the input lies on the client (media 'C', file type '6')
};

// The client-data message of the coordinator's queue (20 bytes): its
// length word, the kind (19: a filled buffer), the buffer, the last-piece
// flag.
#define SQLUS_FEED_MESSAGE_BYTES 20
#define SQLUS_FEED_BUFFER_KIND 19

// The six counters and the location record the load gets back.
struct sqlusCoordResults {
    uint64_t counters[6] = {};
    uint8_t location[12] = {};
};

class sqlusMiniTaskLink;

class sqlusMPPCoordinator {
public:
    // Set up in `pool` for `request` on the calling thread's agent: its own
    // channel, the load API control block's record of it, the second pool.
    // 0 or the first failing code.
    int init(SQLO_MEM_POOL pool, LdReqDesc* request, SQLO_STATIC_DATA* staticData);
    // Slot 1: the load driver with this coordinator; its code in `result`.
    int run();
    // Slot 2: nothing.
    int noop() { return 0; }
    // Slot 3: everything given back; the first error met.
    int term();

    // The load proper, called by the driver: 0 or a negative code.
    int coordinatorMain();
    // The driver's step after the load's catalog step: the options it
    // decided (the flags word) read again, then the load proper; the
    // driver's reply flags, a failure in the load's sqlca.
    uint32_t loadAfterCatalog();

    // The groups of the flags word built, in the order user exit,
    // partitioning, mini task, partition files, load, pre-partitioning.
    int prepareToLoad();
    // Each built group launched in index order; its start replies taken.
    int launchSubAgents();
    // The final replies of every launched group.
    int finalSyncUp();
    // The data that arrive through the coordinator, once per sync-up
    // round: the client's buffers passed on; 0 or the first failure.
    int serveDataFeed(int32_t finished, int32_t launched);
    // One group's channel, sections and reply objects given back.
    int termGroup(sqlusGroupRecord* group);
    // Diagnostic only: equal data ports of nodes on one host.
    void checkDuplicatePorts();
    // Once the final replies are in (sqlusCoordOutcome.cpp): every loading
    // and partitioning node's final status and counters into the agent's
    // partition work area (flag 0x20 and the status's SQL code as the
    // entry's value), and the partitioning totals (rows read, rejected,
    // partitioned) into the partitioned-load output's three values.
    void recordOutcome();

    // The sqlca the groups' replies are merged into: the coordinator's own
    // under isolation 1 or 2, else the load's.
    sqlca* targetSqlca();
    uint8_t* statusTable(int phase) { return m_status[phase - 1]; }
    // The queue the client's buffers arrive on (open with the client-data control).
    SQLO_QUE_DESC* feedQueue() { return m_queueOpen ? &m_queue : nullptr; }

    // Read by the channel's reply collection.
    sqlusGroupRecord* groups = nullptr;
    int32_t groupCount = 0;
    sqluTableInfo* catalog = nullptr;
    sqle_appcb* masterApplication = nullptr;
    // The load's user exit: the status block the command's sub-agent and
    // the readers of its pipes share (a request names it by `userExitRef`,
    // 0 until init set it up), the pipes' names and the pipes the command
    // writes into (made with the user exit's request).
    sqlusUserExitStatus userExit{};
    int32_t userExitRef = 0;
    sqluPartFileNames* userExitNames = nullptr;
    sqluPipe* userExitPipes = nullptr;

    SQLO_MEM_POOL pool = nullptr;
    SQLO_MEM_POOL sharedPool = nullptr;
    int32_t initialised = 0;
    SQLO_STATIC_DATA* staticData = nullptr;
    sqle_agent_privatecb* agent = nullptr;
    sqlusBDSChannel* channel = nullptr;
    int32_t result = 0;
    LdReqDesc* request = nullptr;
    sqlusCoordOptions options;
    sqlca ownCa{};
    sqlusCoordStatsDesc* stats = nullptr;
    // A cursor load's feed to the partitioning sub-agents (null otherwise)
    // and its sockets to them.
    struct sqlulxldmppCursorFeed* cursorFeed = nullptr;
    sqluSocket* feedSockets = nullptr;
    sqlusCoordResults results;
    int32_t miniTaskPort = 0;
    sqlusMiniTaskLink* miniTask = nullptr;  // the mini task's data port (sqlusMiniTaskLink.h)
    SQLU_REMLD_CB* clientData = nullptr;
    // The load's data-socket secret, drawn at init: every listener of the
    // load expects it and every sender brings it. Held in memory only,
    // wiped at term; never logged or written.
    uint8_t dataSecret[SQLU_SOCKET_SECRET_SIZE] = {};
    // What the coordinator made for the groups' requests.
    sqlusRequestShares* shares = nullptr;

private:
    int buildGroup(int index, uint32_t subRequest, int statusPhase, const sqluNodeArray* nodes, int32_t node);
    int launchGroup(int index);
    int syncGroup(sqlusGroupRecord* group, bool* progressed, int* firstError);
    void interruptAll(int code);
    int allocStatusTables();
    int setupClientData();
    int readFeedQueue();
    // A load from a cursor (sqlusCoordCursor.cpp): the cursor opened before
    // the groups are built, its feed connected to the partitioning
    // sub-agents after their start, both ended at term.
    bool readsCursor() const;
    int openCursorFeed();
    int connectCursorFeed();
    int closeCursorFeed();

    uint8_t* m_status[SQLUS_STATUS_TABLES] = {};
    sqluNodeArray* m_coordinatorList = nullptr;
    SQLO_QUE_DESC m_queue{};
    char m_queueName[SQLO_QUEUE_NAME_SIZE] = {};
    bool m_queueOpen = false;
    bool m_clientDataEnd = false;
};

// The partitioned load's entry from the load route-in: the driver's code
// | 0x20000, 0x20000 when init failed, 0 when no coordinator could be made
// or the load waits for its client's next data.
int sqlusRunCoordinator(LdReqDesc* request, SQLO_STATIC_DATA* staticData);

// The load driver the coordinator's run calls (the table driver unless a
// test installs another): the driver's return code.
using sqlusCoordinatorDriver = int (*)(LdReqDesc* request, sqlusMPPCoordinator* coordinator,
                                       SQLO_STATIC_DATA* staticData);
void sqlusSetCoordinatorDriver(sqlusCoordinatorDriver driver);
