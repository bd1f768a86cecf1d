// The coordinator's groups: built from the flags word, launched in index
// order with their start replies, and waited for in the final sync-up.
#include <string.h>

#include <new>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqlk.h"
#include "sqlotime.h"
#include "sqluNodeArray.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordGroups.h"
#include "sqlusFlagsWord.h"
#include "sqlusGroupKinds.h"
#include "sqlusMPPCoordinator.h"
#include "sqlulxmpp.h"
#include "sqlusMiniTaskLink.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusReplyDescs.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusMPPCoordinator";
constexpr uint32_t kStartReceive = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16;
// One final reply per call: the sync-up counts its progress between calls.
constexpr uint32_t kFinalReceive = SQLUS_RECEIVE_NO_WORD16;
constexpr uint32_t kIdleMilliseconds = 300;
constexpr int32_t kInterrupted = -3005;

int report(const char* text, int rc, int32_t line, int32_t group = -1) {
    (void)sqluReportErrToDiag(text, rc, group, line, kModule);
    return rc;
}

// The block comes from the pool and is released with sqlofmblkEx alone: termGroup runs no
// destructor for the callbacks built here. A type made this way must therefore hold nothing that
// its destructor would have to give back. Null means that the allocation failed.
template <class T, class... A>
T* newInPool(SQLO_MEM_POOL pool, A&&... args) {
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(T), SQLO_MEM_CLEAR, &block) != 0 || !block) return nullptr;
    return new (block) T(static_cast<A&&>(args)...);
}

// One cleared pointer for each possible node, not for each node of the group. A slot that
// fillSlots leaves alone stays null, and freeSlots relies on that to skip it.
sqluCSection** newSlots(SQLO_MEM_POOL pool) {
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqluCSection*) * SQLUS_MAX_NODES, SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    return static_cast<sqluCSection**>(block);
}

// The count decides which field holds the nodes: `node` for a count of 1, the mask otherwise. Code
// that moves a group's count away from 1 must also move its node into the mask.
bool inGroup(const sqlusGroupRecord& g, int32_t node) {
    return g.count == 1 ? node == g.node : sqluNodeInMask(g.mask, node);
}

// The nodes a RESTART finishes in its load group beside the loading nodes:
// those whose part stopped in the build or the delete phase, which the
// catalog step keeps out of the loading list (they take no rows, so the
// partitioning sends them none and they send no start reply) but whose
// details it keeps. Without them a RESTART over nodes in the load phase and
// nodes in a later phase would end with the later nodes still pending (a
// unique index's duplicates still in the table) and answer success.
void addFinishingNodes(sqlusGroupRecord& g, const sqluNodeArray* loading) {
    if (!loading || !loading->hasDetails()) return;
    for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node) {
        const sqluNodeDetail* d = loading->detail(node);
        if (!d || (d->status != 'B' && d->status != 'D') || loading->contains(node)) continue;
        // A one-node group keeps its node outside the mask, so it changes form before it grows.
        // With node 3 in the group and node 5 in status 'B', the mask is cleared and given bit 3,
        // then bit 5 is added and the count becomes 2. Without the first step node 3 would drop
        // out, since inGroup reads the mask once the count is no longer 1.
        if (g.count == 1) {
            memset(g.mask, 0, sizeof g.mask);
            sqluNodeSetInMask(g.mask, g.node);
            g.node = 0;
        }
        sqluNodeSetInMask(g.mask, node);
        ++g.count;
    }
}

// One reply object per node of the group, in the node's slot (slot 0 for a
// group of one node).
int fillSlots(SQLO_MEM_POOL pool, const sqlusGroupRecord& g, int (*make)(SQLO_MEM_POOL, sqluCSection**),
              sqluCSection** slots, const sqluNodeArray* only = nullptr) {
    // A null `make` gives each slot a plain sqlusPortReplyDesc. Nodes outside `only` keep a null
    // slot although they belong to the group. The first failure ends the loop and leaves the
    // earlier slots filled, for termGroup to free.
    for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node) {
        if (!inGroup(g, node) || (only && !only->contains(node))) continue;
        sqluCSection** slot = &slots[g.count == 1 ? 0 : node];
        if (int rc = make ? make(pool, slot) : sqlusNewSection<sqlusPortReplyDesc>(pool, slot)) return rc;
    }
    return 0;
}

// Accepts a null array, as left in groups without a start phase. A failed release does not stop
// the loop; `first` takes the code only if it still holds 0, so an earlier error survives.
void freeSlots(sqluCSection** slots, int* first) {
    if (!slots) return;
    for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node)
        if (slots[node]) {
            const int rc = sqlusFreeSection(slots[node]);
            if (rc && !*first) *first = rc;
        }
    (void)sqlofmblkEx(slots);
}

// An entry starts with its four flag bytes and carries its sqlca at SQLUS_STATUS_SQLCA_OFFSET. The
// table is a plain byte array, so fields are copied in and out and not reached through a cast
// pointer, which could be misaligned.
uint32_t entryFlags(const uint8_t* table, int32_t node) {
    uint32_t f = 0;
    memcpy(&f, table + size_t(node) * SQLUS_STATUS_ENTRY_SIZE, 4);
    return f;
}
void setEntryFlags(uint8_t* table, int32_t node, uint32_t flags) {
    memcpy(table + size_t(node) * SQLUS_STATUS_ENTRY_SIZE, &flags, 4);
}
// Reads the code whether or not SQLUS_STATUS_HAS_SQLCA is set; callers take 0 as "no error
// recorded" and a negative value as a failed node.
int32_t entryCode(const uint8_t* table, int32_t node) {
    sqlca ca{};
    memcpy(&ca, table + size_t(node) * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET, sizeof ca);
    return ca.sqlcode;
}

// The group's nodes still owing a reply: the replies counted down, and for
// a mask no more than the channel still waits for (a failed node leaves
// its mask; once every reply came the mask holds the healthy nodes again).
int32_t owing(const sqlusGroupRecord& g) {
    if (g.count == 1) return g.outstanding;
    // With 4 replies outstanding and only 2 nodes left in the channel's mask, 2 are owed. With 0
    // outstanding and 3 healthy nodes back in the mask, the smaller number gives 0, so the group
    // does not look open again.
    const int32_t waited = g.channel->countNodes(g.channel->outstandingMask());
    return waited < g.outstanding ? waited : g.outstanding;
}

}  // namespace

// ------------------------------------------------------------ prepare

int sqlusMPPCoordinator::buildGroup(int index, uint32_t subRequest, int statusPhase, const sqluNodeArray* nodes,
                                    int32_t node) {
    sqlusGroupRecord& g = groups[index];
    g = sqlusGroupRecord{};
    if (nodes) sqlusGroupSetNodes(&g, nodes);
    else sqlusGroupSetNode(&g, node);
    g.requestCode = SQLUS_REQUEST_SUBAGENT;
    g.subRequest = subRequest;
    g.statusTable = statusTable(statusPhase);
    const sqlusGroupKind* kind = sqlusFindGroupKind(subRequest);
    // The kind supplies the factories for the request and for both sorts of reply, so a
    // sub-request type without an entry, or without a request factory, cannot become a group.
    if (!kind || !kind->newRequest) return report("No sections for the group's kind", SQLUS_RC_KIND_NOT_BUILT, __LINE__, index);
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlusBDSChannel), 0, &block) != 0 || !block)
        return report("Failed to allocate group channel", SQLUS_RC_NO_MEMORY, __LINE__, index);
    g.channel = new (block) sqlusBDSChannel;
    if (int rc = g.channel->init(pool, agent, nullptr)) return report("Failed to initialize group channel", rc, __LINE__, index);
    // The group's nodes, status table and channel are already in place here, because the factory
    // is handed the record and may read them.
    if (int rc = kind->newRequest(this, &g, &g.request)) return report("Failed to build request section", rc, __LINE__, index);
    const uint16_t phases = options.flagsWord & SQLUS_PHASE_MASK;
    sqluNodeArray* loading = catalog ? catalog->loadNodes : nullptr;
    sqluNodeArray* partitioning = catalog ? catalog->partitioningNodes : nullptr;
    sqluNodeArray* startList = nullptr;
    bool start = false;
    switch (subRequest) {
    case SQLUS_SUB_MINI_TASK:
        start = true, startList = m_coordinatorList;
        g.finalCallback = newInPool<sqlusStatusReplyCallback>(pool, g.statusTable);
        break;
    case SQLUS_SUB_PARTITION:
        start = true, startList = partitioning;
        g.finalCallback = newInPool<sqlusPartReplyCallback>(pool, g.statusTable, stats);
        break;
    case SQLUS_SUB_PART_FILES:
        start = true, startList = loading;
        g.finalCallback = newInPool<sqlusStatusReplyCallback>(pool, g.statusTable);
        break;
    case SQLUS_SUB_LOAD:
        // A load group has a start phase only when partitioning, pre-partitioning or the
        // coordinator is to feed it. Otherwise launchGroup returns after the send and the
        // sub-agents owe just their final replies.
        start = (phases & (SQLUS_PHASE_PARTITION | SQLUS_PHASE_PREPART | SQLUS_PHASE_COORD_FEED)) != 0;
        startList = loading;
        // This must come before the slots are filled: a group growing from one node to two moves
        // from slot 0 to slots indexed by node number, and the final replies need a slot for each
        // added node.
        if (nodes == loading) addFinishingNodes(g, loading);
        g.finalCallback = newInPool<sqlusLoadReplyCallback>(pool, loading, stats);
        break;
    default:
        g.finalCallback = newInPool<sqlusStatusReplyCallback>(pool, g.statusTable);
        break;
    }
    if (!g.finalCallback) return report("Failed to allocate reply callback", SQLUS_RC_NO_MEMORY, __LINE__, index);
    if (start) {
        g.startCallback = newInPool<sqlusPortReplyCallback>(pool, startList);
        g.startReplies = newSlots(pool);
        if (!g.startCallback || !g.startReplies)
            return report("Failed to allocate start replies", SQLUS_RC_NO_MEMORY, __LINE__, index);
        // Only the load group passes a filter. The nodes added by addFinishingNodes are not in the
        // loading list, so they get no start slot, while the final replies below are made for the
        // whole group.
        if (int rc = fillSlots(pool, g, kind->newStartReply, g.startReplies, subRequest == SQLUS_SUB_LOAD ? startList : nullptr))
            return report("Failed to allocate start replies", rc, __LINE__, index);
        g.flags |= SQLUS_GROUP_EXPECTS_START;
    }
    g.finalReplies = newSlots(pool);
    if (!g.finalReplies) return report("Failed to allocate final replies", SQLUS_RC_NO_MEMORY, __LINE__, index);
    if (int rc = fillSlots(pool, g, kind->newFinalReply, g.finalReplies))
        return report("Failed to allocate final replies", rc, __LINE__, index);
    // Set last, so that a group whose building failed halfway is not launched. termGroup still
    // releases such a group because it also looks at the channel pointer.
    g.flags |= SQLUS_GROUP_ACTIVE;
    return 0;
}

// Runs before launchSubAgents and finalSyncUp, which walk the table made here. The first failure
// returns at once and leaves the groups built so far in the table, to be released by termGroup.
int sqlusMPPCoordinator::prepareToLoad() {
    sqlusTraceScope trace(sqlusTracePoint(3144));
    const uint16_t phases = options.flagsWord & SQLUS_PHASE_MASK;
    const int32_t sources = options.sources > 0 ? options.sources : 1;
    void* block = nullptr;
    // Four fixed records and one per input source: 3 sources give 7 records, with pre-partitioning
    // at indexes 4 to 6. A source count of 0 or less is taken as 1.
    if (sqlogmblk(pool, sizeof(sqlusGroupRecord) * size_t(SQLUS_GROUP_FIXED + sources), SQLO_MEM_CLEAR, &block) != 0)
        return trace.exit(report("Failed to allocate group table", SQLUS_RC_NO_MEMORY, __LINE__));
    groups = static_cast<sqlusGroupRecord*>(block);
    groupCount = SQLUS_GROUP_FIXED + sources;
    // The mini task's request names the cursor: it is open before the groups.
    if (int rc = openCursorFeed()) return trace.exit(rc);
    for (int32_t i = 0; i < groupCount; ++i) new (&groups[i]) sqlusGroupRecord;
    sqluCSection* list = nullptr;
    // A list of just the coordinator's node. buildGroup hands it to the mini task's start
    // callback, so it has to exist before the steps below run.
    if (int rc = sqlusNewSection<sqluNodeArray>(pool, &list)) return trace.exit(rc);
    m_coordinatorList = static_cast<sqluNodeArray*>(list);
    (void)m_coordinatorList->append(options.coordinatorNode);
    sqluNodeArray* loading = catalog ? catalog->loadNodes : nullptr;
    sqluNodeArray* partitioning = catalog ? catalog->partitioningNodes : nullptr;
    // The rows set the order of building, while launching goes by index. The user exit comes first
    // because building its request creates the pipes, and sqlusCoordUserExitMedia returns null
    // until they exist. The last two rows share index 1, as loading and writing partition files
    // use the same record.
    struct Step {
        uint16_t phase;
        int index;
        uint32_t sub;
        int status;
        const sqluNodeArray* nodes;
        int32_t node;
    } const steps[] = {
        {SQLUS_PHASE_USER_EXIT, SQLUS_GROUP_USER_EXIT, SQLUS_SUB_USER_EXIT, SQLUS_STATUS_USER_EXIT, nullptr,
         options.coordinatorNode},
        {SQLUS_PHASE_PARTITION, SQLUS_GROUP_PARTITION, SQLUS_SUB_PARTITION, SQLUS_STATUS_PARTITION, partitioning, 0},
        {SQLUS_PHASE_MINI_TASK, SQLUS_GROUP_MINI_TASK, SQLUS_SUB_MINI_TASK, SQLUS_STATUS_MINI_TASK, nullptr,
         options.coordinatorNode},
        {SQLUS_PHASE_PART_FILES, SQLUS_GROUP_LOAD, SQLUS_SUB_PART_FILES, SQLUS_STATUS_LOAD, loading, 0},
        {SQLUS_PHASE_LOAD, SQLUS_GROUP_LOAD, SQLUS_SUB_LOAD, SQLUS_STATUS_LOAD, loading, 0},
    };
    for (const Step& s : steps) {
        if (!(phases & s.phase)) continue;
        if (int rc = buildGroup(s.index, s.sub, s.status, s.nodes, s.node)) return trace.exit(rc);
    }
    // Input on the client: its buffers come through the coordinator's queue.
    if ((phases & SQLUS_PHASE_PREPART) && options.clientInput)
        if (int rc = setupClientData()) return trace.exit(rc);
    if (phases & SQLUS_PHASE_PREPART)
        for (int32_t i = 0; i < sources; ++i)
            if (int rc = buildGroup(SQLUS_GROUP_PREPART + i, SQLUS_SUB_PREPART, SQLUS_STATUS_PREPART, nullptr,
                                    options.prePartNode))
                return trace.exit(rc);
    // The nodes an interrupt of the load reaches.
    if (sqlu_loadapi_load_cb* load = staticData ? static_cast<sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr)
        for (int32_t i = 0; i < groupCount; ++i) {
            const sqlusGroupRecord& g = groups[i];
            // Runs after all groups are built, so the mask is the union of their nodes, including
            // the nodes a RESTART only has to finish.
            if (!(g.flags & SQLUS_GROUP_ACTIVE)) continue;
            for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node)
                if (inGroup(g, node)) sqluNodeSetInMask(load->loadNodeMask, node);
        }
    return trace.exit(0);
}

// ------------------------------------------------------------ launch

int sqlusMPPCoordinator::launchGroup(int index) {
    sqlusGroupRecord& g = groups[index];
    if (int rc = sqlusGroupPrepare(&g)) return report("Failed to prepare request", rc, __LINE__, index);
    // The request is written into the channel first and dispatched by sendRequest. A failure up to
    // that point leaves SQLUS_GROUP_LAUNCHED unset, and the final sync-up skips the group.
    if (int rc = g.request->transfer(g.channel, SQLUS_MODE_SEND_DATA)) return report("Failed to send/receive", rc, __LINE__, index);
    if (int rc = g.channel->sendRequest()) return report("Failed to dispatch request", rc, __LINE__, index);
    g.flags |= SQLUS_GROUP_LAUNCHED;
    for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node)
        if (inGroup(g, node)) setEntryFlags(g.statusTable, node, SQLUS_STATUS_ACTIVE);
    g.outstanding = g.count;
    // Without a start phase the channel is told at once to wait for the final replies, and
    // syncGroup collects them later.
    if (!(g.flags & SQLUS_GROUP_EXPECTS_START)) {
        (void)g.channel->setOutstanding(g.finalReplies);
        return 0;
    }
    (void)g.channel->setOutstanding(g.startReplies);
    // Waits for the start replies of the whole group in one call. If it fails, SQLUS_GROUP_STARTED
    // stays unset and `outstanding` keeps the full count, so launchSubAgents stops there but the
    // group still counts as launched in the sync-up.
    if (int rc = g.channel->receive(g.startReplies, kStartReceive, g.startCallback, targetSqlca(), g.statusTable,
                                    nullptr))
        return report("Failed to receive replies", rc, __LINE__, index);
    g.flags |= SQLUS_GROUP_STARTED;
    int32_t failed = 0, last = 0;
    for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node)
        if (inGroup(g, node) && entryCode(g.statusTable, node) < 0) ++failed, last = entryCode(g.statusTable, node);
    // The nodes that failed their start owe no final reply.
    g.outstanding = g.count - failed;
    if (failed == g.count) {
        (void)report("All partitions failed to sync up", last, __LINE__, index);
        return last;
    }
    return last;
}

int sqlusMPPCoordinator::launchSubAgents() {
    sqlusTraceScope trace(sqlusTracePoint(3145));
    // Under isolation 1 or 2 the failure of some nodes does not stop the launch of later groups;
    // in other modes the first error does.
    const bool isolated = options.isolation == 1 || options.isolation == 2;
    sqlca& load = request ? request->requestSqlca : ownCa;
    int first = 0, lastHandled = -1;
    for (int32_t i = 0; i < groupCount; ++i) {
        sqlusGroupRecord& g = groups[i];
        if (!(g.flags & SQLUS_GROUP_ACTIVE)) continue;
        if (load.sqlcode < 0 && !isolated) break;
        lastHandled = i;
        const int rc = launchGroup(i);
        if (rc != 0 && first == 0) first = rc;
        // Every node of the group failed its start: nothing more starts.
        if (rc != 0 && (!(g.flags & SQLUS_GROUP_STARTED) || g.outstanding == 0)) break;
        if (rc != 0 && !isolated) break;
    }
    int result = first ? first : (load.sqlcode < 0 ? load.sqlcode : 0);
    if (result != 0 && lastHandled >= 0) {
        // The group the launch ended at is taken back: its sub-agents owe
        // no final reply the sync-up would wait for.
        sqlusGroupRecord& g = groups[lastHandled];
        // A group with some nodes still running has a nonzero `outstanding` and stays launched, so
        // finalSyncUp goes on to collect their replies even though the launch reports an error.
        if ((g.flags & SQLUS_GROUP_LAUNCHED) && g.outstanding == 0) {
            (void)sqlkdCleanup(g.channel->transport(), 0);
            g.flags &= ~SQLUS_GROUP_LAUNCHED;
            for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node)
                if (inGroup(g, node) && entryCode(g.statusTable, node) == 0)
                    setEntryFlags(g.statusTable, node, entryFlags(g.statusTable, node) & ~SQLUS_STATUS_HAS_SQLCA);
        }
    }
    return trace.exit(result);
}

// ------------------------------------------------------------ final sync-up

int sqlusMPPCoordinator::syncGroup(sqlusGroupRecord* group, bool* progressed, int* firstError) {
    // Takes at most one reply per call and reports through the group's flags, `progressed` and
    // `firstError`; the return value is 0 on each path.
    sqlusGroupRecord& g = *group;
    const int32_t before = owing(g);
    if (before > 0) {
        int32_t node = -1;
        const int rc = g.channel->receive(g.finalReplies, kFinalReceive, g.finalCallback, targetSqlca(),
                                          g.statusTable, &node);
        // Only a good reply that names its node is counted down. After a failed one, a mask group
        // can still owe less, because owing() also looks at the channel's mask.
        if (rc == 0 && node >= 0 && g.outstanding > 0) --g.outstanding;
        if (rc != 0 && *firstError == 0) *firstError = rc;
        const sqlu_loadapi_load_cb* load =
            staticData ? static_cast<const sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr;
        const int32_t state = g.channel->lastError();
        // Both conditions are needed: the load must have interrupted its sub-agents and the
        // channel must have ended for that reason. The group is then closed without waiting for
        // the rest. Nodes marked active get kInterrupted if they have no code yet; a code already
        // recorded is kept.
        if (rc != 0 && load && load->allSAsInterrupted &&
            (state == int32_t(SQLUS_INTERRUPTED_STATE) || state == int32_t(SQLKD_INTERRUPTED))) {
            g.flags |= SQLUS_GROUP_FINISHED;
            for (int32_t n = 0; n < SQLUS_MAX_NODES; ++n) {
                const uint32_t f = entryFlags(g.statusTable, n);
                if (!(f & SQLUS_STATUS_ACTIVE)) continue;
                setEntryFlags(g.statusTable, n, f | SQLUS_STATUS_HAS_SQLCA);
                if (entryCode(g.statusTable, n) == 0) {
                    sqlca ca{};
                    ca.sqlcode = kInterrupted;
                    memcpy(g.statusTable + size_t(n) * SQLUS_STATUS_ENTRY_SIZE + SQLUS_STATUS_SQLCA_OFFSET, &ca,
                           sizeof ca);
                }
            }
            return 0;
        }
    }
    const int32_t after = owing(g);
    // Progress means that fewer replies are owed than before. A mask group going from 3 to 2 stays
    // open for the next pass. A one-node group whose receive failed still owes 1, so it is closed
    // here; otherwise the sync-up would come back to it without end.
    if (after < before) *progressed = true;
    else g.flags |= SQLUS_GROUP_FINISHED;
    if (after == 0) g.flags |= SQLUS_GROUP_FINISHED;
    return 0;
}

int sqlusMPPCoordinator::finalSyncUp() {
    sqlusTraceScope trace(sqlusTracePoint(3146));
    int firstError = 0, feedError = 0;
    // Each pass offers every launched, unfinished group one receive and then serves the data feed.
    // The loop ends only when all launched groups are finished, so a feed error or a failed reply
    // does not cut short the wait for the others.
    for (;;) {
        bool progressed = false, open = false;
        int32_t launched = 0, finished = 0;
        // A reply waits until it comes: while a cursor still feeds the
        // sub-agents, their replies wait for its rows instead.
        const bool feeding = cursorFeed && cursorFeed->media && !sqlulxldmppFeedEnded(cursorFeed) && feedError == 0;
        sqlusMiniTaskEndWhenLast(this);
        for (int32_t i = 0; i < groupCount && groups; ++i) {
            sqlusGroupRecord& g = groups[i];
            if (!(g.flags & SQLUS_GROUP_LAUNCHED)) continue;
            ++launched;
            // A group held back here still counts as open, which keeps the loop running until the
            // cursor's rows are through or the mini task may be waited for.
            if (!feeding && !(g.flags & SQLUS_GROUP_FINISHED) && !sqlusMiniTaskAwaitsEnd(this, i))
                (void)syncGroup(&g, &progressed, &firstError);
            if (g.flags & SQLUS_GROUP_FINISHED) ++finished;
            else open = true;
        }
        // The data feed until it has failed once; its failure ends the
        // sub-agents' work early, and the sync-up still waits for them.
        if (feedError == 0 && (feedError = serveDataFeed(finished, launched)) != 0) {
            interruptAll(feedError);
            (void)report("Data feed failed", request ? request->requestSqlca.sqlcode : 0, __LINE__, feedError);
        }
        if (!open) break;
        // The pause applies only to an idle pass. While a cursor is feeding, the next pass follows
        // at once to move more rows.
        if (!progressed && !feeding) sqlorest(kIdleMilliseconds);
    }
    // A feed error outranks the sub-agents' errors, since those may merely follow from the
    // interrupt it caused.
    return trace.exit(feedError ? feedError : firstError);
}

int sqlusMPPCoordinator::termGroup(sqlusGroupRecord* group) {
    int first = 0;
    // Testing the channel as well as the flag covers a group that buildGroup gave up on. An unused
    // record returns 0 here, and so does a second call, because the record is reset at the end.
    if (!(group->flags & SQLUS_GROUP_ACTIVE) && !group->channel) return 0;
    if (group->channel) {
        first = group->channel->term();
        // The channel was constructed in a pool block, so its destructor is called by hand, after
        // term() and before the block is released.
        group->channel->~sqlusBDSChannel();
        (void)sqlofmblkEx(group->channel);
    }
    if (group->request) {
        const int rc = sqlusFreeSection(group->request);
        if (rc && !first) first = rc;
    }
    if (group->startCallback) (void)sqlofmblkEx(group->startCallback);
    if (group->finalCallback) (void)sqlofmblkEx(group->finalCallback);
    freeSlots(group->startReplies, &first);
    freeSlots(group->finalReplies, &first);
    *group = sqlusGroupRecord{};
    return first;
}

// The pairs are not collected and the result is dropped, so neither a duplicate nor an unreadable
// node file affects the load. Without a catalog there are no node lists to compare.
void sqlusMPPCoordinator::checkDuplicatePorts() {
    if (!catalog) return;
    (void)sqlusCheckDuplicatePorts(catalog->partitioningNodes, catalog->loadNodes, nullptr, 0);
}
