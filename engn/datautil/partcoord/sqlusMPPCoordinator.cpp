// The coordinator's life: init, run through the load driver, the load
// proper (prepare, launch, interrupt on error, final sync-up, merge), term;
// and the route-in's entry that makes and ends it.
#include "sqlusMPPCoordinator.h"

#include <string.h>

#include <atomic>
#include <new>
#include <utility>

#include "LdReqDesc.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluLoadParms.h"
#include "sqlusFlagsWord.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqluCatalog.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordGroups.h"
#include "sqlusCoordUserExit.h"
#include "sqlusGroupKinds.h"
#include "sqlusGroupRequests.h"
#include "sqlusMiniTaskLink.h"
#include "sqlusReplyDescs.h"
#include "sqlusTrace.h"
#include "sqlzkrcb.h"

namespace {

// Runs a partitioned load from the coordinating node. sqlusRunCoordinator makes a memory pool,
// builds the coordinator in it, and calls init, run and term in that order, unless the load waits
// for more client data and the coordinator is kept. run hands the request to a replaceable driver,
// while loadAfterCatalog and coordinatorMain do the load itself once the table information is
// there. Errors gather in the request's sqlca, or first in ownCa when node failures are tolerated.
// The load control block in the static data lets later calls find the coordinator again.
const char* const kModule = "sqlusMPPCoordinator";
// Added to the result to tell the caller that a coordinator was made and has ended: a result of 0
// comes back as 0x20000. A plain 0 means that none was made or that the load continues.
constexpr int32_t kRunFlag = 0x20000;
constexpr uint32_t kSharedPoolKind = 59;

int tableDriver(LdReqDesc* request, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA* staticData) {
    return int(sqluvtld(request, coordinator, staticData));
}
// Atomic because the driver can be replaced while another thread starts a load. It is never null,
// since a null driver puts the default back.
std::atomic<sqlusCoordinatorDriver> g_driver{&tableDriver};

// The row counters' places (read, skipped, loaded, rejected, deleted,
// committed) and the partitioning totals' (read, rejected, partitioned).
constexpr int kCounterRead = 0, kCounterRejected = 3, kPartRead = 0, kPartRejected = 1;

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

sqlu_loadapi_load_cb* loadBlock(SQLO_STATIC_DATA* sd) {
    return sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
}

// The load's partition roles published while it runs, so that LOAD QUERY
// from any connection of this node reaches every partition.
class PublishedRoles {
public:
    explicit PublishedRoles(const sqlusMPPCoordinator* c) : m_c(c) {
        if (!c->request || !c->catalog || !c->agent) return;
        sqluPartitionRoleLists lists;
        const SQLU_PARTITION_ROLES roles = sqluPartitionRolesOf(c->request, c->catalog, &lists);
        // The coordinator's address goes in as the owner, and the destructor passes the same one
        // to withdraw the entry. m_published stays false when publishing failed, so nothing is
        // withdrawn then.
        m_published = sqluPublishPartitionRoles(c->agent->database, tableIds().first, tableIds().second, c, &roles) == 0;
    }
    ~PublishedRoles() {
        if (m_published) sqluWithdrawPartitionRoles(m_c->agent->database, tableIds().first, tableIds().second, m_c);
    }
    // A copy would withdraw the same roles a second time, and too early.
    PublishedRoles(const PublishedRoles&) = delete;
    PublishedRoles& operator=(const PublishedRoles&) = delete;

private:
    // Read from the catalog both at publishing and at withdrawal, so the coordinator's catalog
    // must name the same table for the whole life of this object.
    std::pair<uint16_t, uint16_t> tableIds() const {
        return {uint16_t(m_c->catalog->poolId), uint16_t(m_c->catalog->objectId)};
    }
    const sqlusMPPCoordinator* m_c;
    bool m_published = false;
};

void mergeInto(sqlca* into, const sqlca& from) {
    // Only a strictly worse code replaces the one already there; on a tie the earlier one stays
    // with its message.
    if (sqlusSqlcodeSeverity(from.sqlcode) > sqlusSqlcodeSeverity(into->sqlcode)) *into = from;
}

// What the coordinator reads of the request's partitioned-load options.
void readOptions(const LdReqDesc* request, sqlusCoordOptions* o) {
    o->coordinatorNode = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    o->prePartNode = o->coordinatorNode;
    o->clientInput = request && request->loadParms && request->loadParms->fileType == '6';
    const sqluMppLoadInput* mpp = request && request->loadParms ? request->loadParms->mppInput : nullptr;
    // Without partitioned-load options the flags, isolation and port range keep the values they
    // had; only the node numbers and clientInput are set on each call.
    if (!mpp) return;
    o->flagsWord = mpp->mode;
    o->isolation = mpp->failureHandling;
    o->portRange[0] = mpp->range[0];
    o->portRange[1] = mpp->range[1];
}

// The load goes on without a failed node only when the user asked for it
// (failure handling 1 or 2 given): by default a node's failure stops the
// whole load, so that no node keeps a part of it unasked.
void setFailureTolerance(LdReqDesc* request) {
    const sqluMppLoadInput* mpp = request && request->loadParms ? request->loadParms->mppInput : nullptr;
    if (mpp) request->failureTolerance = mpp->failureHandlingGiven() ? mpp->failureHandling : 0;
}

}  // namespace

void sqlusSetCoordinatorDriver(sqlusCoordinatorDriver driver) { g_driver = driver ? driver : &tableDriver; }

// May stop halfway and does not clean up after itself: the caller must call term after a failure
// too, and term tests what exists.
int sqlusMPPCoordinator::init(SQLO_MEM_POOL memoryPool, LdReqDesc* loadRequest, SQLO_STATIC_DATA* sd) {
    sqlusTraceScope trace(sqlusTracePoint(3140));
    initialised = 1;
    pool = memoryPool;
    staticData = sd;
    agent = sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
    masterApplication = agent ? agent->application : nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlusBDSChannel), 0, &block) != 0 || !block)
        return trace.exit(report("Failed to allocate coordinator channel", SQLUS_RC_NO_MEMORY, __LINE__));
    // The channel is constructed in a raw block from the pool, which is why term calls its
    // destructor by hand before freeing the block.
    channel = new (block) sqlusBDSChannel;
    if (int rc = channel->init(pool, agent, agent ? agent->partTransport : nullptr))
        return trace.exit(report("Failed to initialize coordinator channel", rc, __LINE__));
    request = loadRequest;
    // Can be null at this point; loadAfterCatalog picks up the table information when it has been
    // made since.
    catalog = request ? request->tableInfo : nullptr;
    memset(&ownCa, 0, sizeof ownCa);
    readOptions(request, &options);
    setFailureTolerance(request);
    if (int rc = sqlusCoordUserExitInit(this)) return trace.exit(rc);
    if (sqluDrawSocketSecret(dataSecret) != 0)
        return trace.exit(report("Failed to draw the data sockets' secret", SQLU_SOCKET_RC_COMM, __LINE__));
    if (sqlu_loadapi_load_cb* load = loadBlock(sd)) {
        load->coordRequest = request;
        // This entry is how sqlusRunCoordinator finds a kept coordinator on the client's next
        // call.
        load->coordinator = this;
    }
    if (int rc = sqlogmpol2(pool, kSharedPoolKind, -1, 0, 0, 0, &sharedPool); rc != 0) {
        // Cleared so that term does not free a pool that was never made.
        sharedPool = nullptr;
        return trace.exit(report("Failed to create pool", rc, __LINE__));
    }
    sqluCSection* made = nullptr;
    if (int rc = sqlusNewSection<sqlusCoordStatsDesc>(pool, &made))
        return trace.exit(report("Failed to allocate statistics", rc, __LINE__));
    stats = static_cast<sqlusCoordStatsDesc*>(made);
    return trace.exit(allocStatusTables());
}

// Each table holds one zeroed entry for every possible node, so a node number can index it
// directly. After a failure the tables already made stay in m_status for term to free.
int sqlusMPPCoordinator::allocStatusTables() {
    for (uint8_t*& table : m_status) {
        void* block = nullptr;
        if (sqlogmblk(pool, size_t(SQLUS_MAX_NODES) * SQLUS_STATUS_ENTRY_SIZE, SQLO_MEM_CLEAR, &block) != 0 || !block)
            return report("Failed to allocate status table", SQLUS_RC_NO_MEMORY, __LINE__);
        table = static_cast<uint8_t*>(block);
    }
    return 0;
}

int sqlusMPPCoordinator::run() {
    if (request) request->homeNode = options.coordinatorNode;
    // The outcome goes into result, and run itself returns 0 whatever happened; callers have to
    // read result.
    result = g_driver.load()(request, this, staticData);
    return 0;
}

sqlca* sqlusMPPCoordinator::targetSqlca() {
    // With isolation 1 or 2 errors are kept apart in ownCa and reach the request only when
    // coordinatorMain merges them by severity. In the other modes they go straight to the
    // request's sqlca.
    if (options.isolation == 1 || options.isolation == 2 || !request) return &ownCa;
    return &request->requestSqlca;
}

void sqlusMPPCoordinator::interruptAll(int code) {
    sqlu_loadapi_load_cb* load = loadBlock(staticData);
    // Makes the call harmless to repeat: once the control block is marked, the nodes are not
    // interrupted again.
    if (load && load->allSAsInterrupted) return;
    (void)sqluReportErrToDiag("Interrupting all SAs", code, 0, __LINE__, kModule);
    uint8_t mask[SQLUS_NODE_MASK_BYTES] = {};
    if (load) memcpy(mask, load->loadNodeMask, sizeof mask);
    (void)sqlusInterruptNodes(this, mask, request ? &request->requestSqlca : nullptr);
    if (load) load->allSAsInterrupted = 1;
}

int sqlusMPPCoordinator::coordinatorMain() {
    sqlusTraceScope trace(sqlusTracePoint(3141));
    // From here each step runs only while rc is 0, so the first failure skips the rest of the
    // launch but not the final sync-up.
    int rc = stats ? stats->resetTree() : 0;
    if (rc == 0 && (rc = prepareToLoad())) (void)report("Error preparing to Load.", rc, __LINE__);
    if (rc == 0 && (rc = launchSubAgents())) (void)report("Error launching sub-agents.", rc, __LINE__);
    if (rc == 0) checkDuplicatePorts();
    if (rc == 0 && (rc = sqlusMiniTaskConnect(this))) (void)report("Error connecting to the mini task.", rc, __LINE__);
    if (rc == 0 && (options.flagsWord & SQLUS_PHASE_COORD_FEED) && (rc = connectCursorFeed()))
        (void)report("", rc, __LINE__);
    // After an error every sub-agent is interrupted, so that the final
    // sync-up that follows waits for short work only.
    if (rc != 0) interruptAll(rc);
    if (int synced = finalSyncUp()) {
        (void)report("Failed in Final syncup", synced, __LINE__);
        // The sync-up's error counts only if nothing failed before it, so the original cause is
        // the one returned.
        if (rc == 0) rc = synced;
    }
    // Stands in for the request's sqlca when there is no request, so the code below can write to
    // it without a test.
    sqlca none{};
    sqlca& load = request ? request->requestSqlca : none;
    if (ownCa.sqlcode != 0) mergeInto(&load, ownCa);
    if (catalog && (catalog->failedNodeStatus == 1 || catalog->failedNodeStatus == 2))
        load.sqlcode = SQLUS_RC_NODE_FAILURE;
    recordOutcome();
    // The results take the counters only when the load did not fail, whereas the request's row
    // counters below are filled either way.
    if (load.sqlcode >= 0 && stats)
        for (int i = 0; i < SQLUS_LOAD_REPLY_COUNTERS; ++i) results.counters[i] = stats->loadTotals[i];
    // The load's counters as of a single-node load, in the request's row
    // counters: the loading nodes' summed, and with a partitioning phase the
    // rows it read and rejected (those never reached a loading node).
    if (stats && request && request->loadParms) {
        uint64_t merged[SQLUS_LOAD_REPLY_COUNTERS];
        // Works on a copy so that the statistics keep the loading nodes' own totals. If those
        // nodes read 90 rows and rejected 2, and partitioning read 100 and rejected 10, the
        // request gets 100 read and 12 rejected.
        memcpy(merged, stats->loadTotals, sizeof merged);
        if (options.flagsWord & SQLUS_PHASE_PARTITION) {
            merged[kCounterRead] = stats->partTotals[kPartRead];
            merged[kCounterRejected] += stats->partTotals[kPartRejected];
        }
        request->loadParms->setPairs(merged);
    }
    // A positive rc is not treated as a failure: it falls through, and the merged sqlcode decides
    // between an error and 0.
    if (rc < 0) return trace.exit(rc);
    return trace.exit(load.sqlcode < 0 ? load.sqlcode : 0);
}

uint32_t sqlusMPPCoordinator::loadAfterCatalog() {
    readOptions(request, &options);
    setFailureTolerance(request);
    // The driver makes the table's catalog information after the
    // coordinator's set-up when the route-in's request had none.
    if (request && request->tableInfo) catalog = request->tableInfo;
    // Must come after the catalog is set, since it takes the table's ids from there. It lives
    // until the function returns, so the roles stay visible during the whole of coordinatorMain.
    const PublishedRoles published(this);
    const int rc = coordinatorMain();
    if (!request) return rc ? SQLU_REPLY_ERROR : 0;
    // Fills the sqlca only when it holds no error yet, so a more exact one from a sub-agent is not
    // overwritten.
    if (rc < 0 && request->requestSqlca.sqlcode >= 0) sqluv_update_sqlca(rc, "SQLUSCRD", 0, nullptr, &request->requestSqlca);
    return rc != 0 || request->requestSqlca.sqlcode < 0 ? SQLU_REPLY_ERROR : 0;
}

// Also used after a failed init, so each part is tested before it is freed and cleared afterwards.
// The coordinator's own block and pool are left to the caller.
int sqlusMPPCoordinator::term() {
    sqlusTraceScope trace(sqlusTracePoint(3142));
    int first = 0;
    // Remembers the first error and lets the teardown go on to the end.
    auto keep = [&](int rc) {
        if (rc != 0 && first == 0) first = rc;
    };
    keep(closeCursorFeed());
    keep(sqlusMiniTaskTerm(this));
    // The groups are ended one by one before their array is freed, and while the channel still
    // exists.
    for (int32_t g = 0; g < groupCount && groups; ++g) keep(termGroup(&groups[g]));
    if (groups) (void)sqlofmblkEx(groups);
    groups = nullptr;
    groupCount = 0;
    sqlusFreeRequestShares(this);
    keep(sqlusCoordUserExitTerm(this));
    if (stats) keep(sqlusFreeSection(stats));
    stats = nullptr;
    for (uint8_t*& table : m_status) {
        if (table) (void)sqlofmblkEx(table);
        table = nullptr;
    }
    if (m_queueOpen) {
        keep(sqlocque(&m_queue));
        (void)sqlodque(&m_queue);
        m_queueOpen = false;
    }
    if (clientData) {
        // The control block may share this pointer, so its copy is cleared before the data is
        // freed.
        if (sqlu_loadapi_load_cb* load = loadBlock(staticData); load && load->remoteLoad == clientData)
            load->remoteLoad = nullptr;
        keep(sqlulRemTerm(&clientData));
    }
    if (m_coordinatorList) keep(sqlusFreeSection(m_coordinatorList));
    m_coordinatorList = nullptr;
    if (sharedPool) (void)sqlofpol(sharedPool);
    sharedPool = nullptr;
    // Withdraws only its own entry; one that belongs to another coordinator is left in place.
    if (sqlu_loadapi_load_cb* load = loadBlock(staticData); load && load->coordinator == this) {
        load->coordinator = nullptr;
        load->coordRequest = nullptr;
    }
    if (channel) {
        keep(channel->term());
        channel->~sqlusBDSChannel();
        (void)sqlofmblkEx(channel);
        channel = nullptr;
    }
    initialised = 0;
    return trace.exit(first);
}

int sqlusRunCoordinator(LdReqDesc* request, SQLO_STATIC_DATA* staticData) {
    sqlusTraceScope trace(sqlusTracePoint(3143));
    sqlu_loadapi_load_cb* load = loadBlock(staticData);
    // A load that continues with its client's next data keeps its coordinator.
    if (load && load->arrayContinues && load->coordinator) {
        // A continued load skips init: the kept coordinator runs on with the request and state it
        // was set up with.
        auto* kept = static_cast<sqlusMPPCoordinator*>(load->coordinator);
        (void)kept->run();
        if (load->arrayContinues) return trace.exit(0);
        // Saved now because the coordinator that holds it is freed below.
        const int code = kept->result;
        (void)kept->term();
        // The pool handle lies inside the object, and the object's block came from that pool. So
        // the handle is copied first, then the block is freed, then the pool.
        SQLO_MEM_POOL pool = kept->pool;
        (void)sqlofmblkEx(kept);
        (void)sqlofpol(pool);
        return trace.exit(code | kRunFlag);
    }
    // A coordinator that cannot be made or set up fails the load: its
    // sqlca says so, never a success that loaded nothing.
    auto failed = [request](int rc) {
        // An error already in the request's sqlca is kept; rc 0 is turned into the no-memory code
        // so that a failure never looks like success.
        if (request && request->requestSqlca.sqlcode >= 0)
            sqluv_update_sqlca(rc ? rc : SQLUS_RC_NO_MEMORY, "SQLUSCRD", 0, nullptr, &request->requestSqlca);
    };
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, kSharedPoolKind, -1, 0, 0, 0, &pool) != 0) {
        failed(SQLUS_RC_NO_MEMORY);
        return trace.exit(0);
    }
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlusMPPCoordinator), SQLO_MEM_CLEAR, &block) != 0 || !block) {
        (void)sqlofpol(pool);
        failed(SQLUS_RC_NO_MEMORY);
        return trace.exit(0);
    }
    auto* coordinator = new (block) sqlusMPPCoordinator;
    // Stays as it is when init fails, so the caller sees a finished run and finds the error in the
    // request's sqlca.
    int code = kRunFlag;
    if (const int rc = coordinator->init(pool, request, staticData); rc == 0) {
        (void)coordinator->run();
        // Leaves without term on purpose: the control block still points to the coordinator, and
        // the next call takes it up again with its pool.
        if (load && load->arrayContinues) return trace.exit(0);
        code = coordinator->result | kRunFlag;
    } else {
        failed(rc);
    }
    (void)coordinator->term();
    (void)sqlofmblkEx(coordinator);
    (void)sqlofpol(pool);
    return trace.exit(code);
}
