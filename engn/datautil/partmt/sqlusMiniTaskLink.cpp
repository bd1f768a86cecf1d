// The coordinator's side of the mini task and the kind's sections in the
// coordinator's group table.
#include "sqlusMiniTaskLink.h"

#include <string.h>

#include <new>

#include "sqlo.h"
#include "sqluNodeArray.h"
#include "sqluTableInfo.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordGroups.h"
#include "sqlusCoordRefs.h"
#include "sqlusGroupKinds.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusMiniTaskSA.h"

namespace {

// Drives the coordinator's half of the mini task through one link object hung on the coordinator.
// The registered group kind builds the request and creates the link on first use. Once the group
// has started, the connect step takes the port and secret from its start reply and opens the
// link's socket. From then on the connected and endSent flags decide whether the group is held
// back and when the end message goes out. The term step comes last, while the group table still
// exists, because it wipes the secret kept there.
const char* const kModule = "sqlusMiniTaskLink";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

sqlusMiniTaskLink* newLink(SQLO_MEM_POOL pool) {
    void* block = nullptr;
    // The pool hands out raw memory, so the object is built in place and the term step has to run
    // the destructor itself before freeing the block.
    if (sqlogmblk(pool, sizeof(sqlusMiniTaskLink), SQLO_MEM_CLEAR, &block) != 0 || !block) return nullptr;
    return new (block) sqlusMiniTaskLink;
}

// The cursor the coordinator's thread reads from, when it has its locator
// wait block.
SQLU_CROSS_CB* cursorOf(const sqlusMPPCoordinator* coordinator) {
    const SQLO_STATIC_DATA* sd = coordinator->staticData;
    auto* cross = sd ? static_cast<SQLU_CROSS_CB*>(sd->crossLoad) : nullptr;
    return cross && cross->locatorWait ? cross : nullptr;
}

int newMiniTaskRequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord*, sqluCSection** section) {
    SQLO_MEM_POOL pool = sqlusCoordinatorPool(coordinator);
    if (int rc = sqlusNewSection<sqlusMiniTaskReq>(pool, section)) return rc;
    auto* request = static_cast<sqlusMiniTaskReq*>(*section);
    // The link is made once and kept, so a second request reuses it along with its cursor
    // reference.
    if (!coordinator->miniTask && !(coordinator->miniTask = newLink(pool)))
        return report("Failed to allocate mini task link", SQLUS_RC_NO_MEMORY, __LINE__);
    sqlusMiniTaskLink* link = coordinator->miniTask;
    request->coordinatorNode = coordinator->options.coordinatorNode;
    if (SQLU_CROSS_CB* cross = cursorOf(coordinator)) {
        memcpy(request->feed, cross->locatorWait, sizeof request->feed);
        // The request carries a number instead of the cursor's address, and the sub-agent turns it
        // back into the block with sqlusResolveRef. Zero means no reference, so a zero result here
        // counts as a failure.
        if (!link->cursorRef) link->cursorRef = sqlusRegisterRef(SQLUS_REF_CURSOR, cross);
        if (!link->cursorRef) return report("Failed to register the cursor", SQLUS_RC_NO_MEMORY, __LINE__);
        request->cursorRef = link->cursorRef;
    }
    const sqluNodeArray* partitioning = coordinator->catalog ? coordinator->catalog->partitioningNodes : nullptr;
    // One connection per partitioning node plus the coordinator's own: three nodes give 4, and no
    // node array gives 1, the least the sub-agent accepts.
    request->connections = (partitioning ? partitioning->count() : 0) + 1;
    uint16_t range[2] = {};
    sqlusMiniTaskPortRange(coordinator->options.portRange[0], coordinator->options.portRange[1], range);
    request->lowPort = range[0];
    request->highPort = range[1];
    memcpy(request->secret, coordinator->dataSecret, sizeof request->secret);
    return 0;
}

const sqlusGroupKind kMiniTaskGroup = {
    .newRequest = &newMiniTaskRequest,
    .newStartReply = &sqlusNewSection<sqlusMiniTaskStartRep>,
    .newFinalReply = &sqlusNewSection<sqlusMiniTaskRep>,
};

const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_MINI_TASK, &kMiniTaskGroup), true);

const sqlusGroupRecord* miniTaskGroup(const sqlusMPPCoordinator* coordinator) {
    if (!coordinator->groups || coordinator->groupCount <= SQLUS_GROUP_MINI_TASK) return nullptr;
    const sqlusGroupRecord& g = coordinator->groups[SQLUS_GROUP_MINI_TASK];
    // The slot may hold a group of another kind, so its sub-request is checked before callers cast
    // its replies to the mini task's type.
    return g.subRequest == SQLUS_SUB_MINI_TASK ? &g : nullptr;
}

// Groups that were never launched do not count, so a table with only the mini task launched gives
// true at once.
bool othersFinished(const sqlusMPPCoordinator* coordinator) {
    for (int32_t i = 0; i < coordinator->groupCount; ++i) {
        const sqlusGroupRecord& g = coordinator->groups[i];
        if (i != SQLUS_GROUP_MINI_TASK && (g.flags & SQLUS_GROUP_LAUNCHED) && !(g.flags & SQLUS_GROUP_FINISHED))
            return false;
    }
    return true;
}

}  // namespace

int sqlusMiniTaskDial(sqluSocket* socket, SQLO_MEM_POOL pool, int32_t node, int32_t port, const uint8_t* secret) {
    sqluNodeArray* nodes = nullptr;
    if (int rc = sqlusNewSection<sqluNodeArray>(pool, reinterpret_cast<sqluCSection**>(&nodes))) return rc;
    int rc = nodes->append(node);
    nodes->states[node] = 0x3;
    nodes->ports[node] = port;
    static const uint8_t kNone[SQLU_SOCKET_SECRET_SIZE] = {};
    // An all-zero secret counts as none: the socket's secret is then left unset instead of being
    // set to zeros.
    if (secret && memcmp(secret, kNone, sizeof kNone) != 0) socket->setSecret(secret);
    if (rc == 0) rc = socket->init(nodes, SQLU_SOCKET_CONNECT, pool, nullptr);
    if (rc == 0) rc = socket->iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1);
    (void)sqlusFreeSection(nodes);
    return rc;
}

int sqlusMiniTaskConnect(sqlusMPPCoordinator* coordinator) {
    sqlusMiniTaskLink* link = coordinator->miniTask;
    const sqlusGroupRecord* g = miniTaskGroup(coordinator);
    // Having nothing to connect to is not an error: the link stays unconnected, and the await and
    // end steps then leave the mini task alone.
    if (!link || !g || !(g->flags & SQLUS_GROUP_STARTED) || g->outstanding == 0 || !g->startReplies) return 0;
    const auto* start = static_cast<const sqlusMiniTaskStartRep*>(g->startReplies[0]);
    if (!start || start->port <= 0) return 0;
    coordinator->miniTaskPort = start->port;
    link->socket.setAgent(coordinator->agent);
    if (int rc = sqlusMiniTaskDial(&link->socket, coordinator->pool, coordinator->options.coordinatorNode, start->port,
                                   start->secret))
        return report("Failed to connect to the mini task", rc, __LINE__);
    link->connected = true;
    return 0;
}

bool sqlusMiniTaskAwaitsEnd(const sqlusMPPCoordinator* coordinator, int32_t index) {
    const sqlusMiniTaskLink* link = coordinator->miniTask;
    return index == SQLUS_GROUP_MINI_TASK && link && link->connected && !link->endSent &&
           !othersFinished(coordinator);
}

void sqlusMiniTaskEndWhenLast(sqlusMPPCoordinator* coordinator) {
    sqlusMiniTaskLink* link = coordinator->miniTask;
    if (!link || !link->connected || link->endSent || !othersFinished(coordinator)) return;
    // Marked before sending, so a later call cannot repeat the message even when this send fails
    // halfway.
    link->endSent = true;
    const uint32_t message[2] = {SQLUS_MINITASK_END, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(message);
    uint32_t done = 0;
    while (done < sizeof message) {
        uint32_t written = 0;
        const int rc = link->socket.iSendBuffer(bytes + done, uint32_t(sizeof message) - done, &written);
        // A send may take only part of the message: after 3 bytes the next round offers the
        // remaining 5. Zero bytes written without an error is treated as a failure, since the loop
        // might otherwise never end.
        if (rc != 0 || written == 0) {
            (void)report("Failed to send the mini task's end message", rc ? rc : SQLUS_MINITASK_RC_SHORT, __LINE__);
            return;
        }
        done += written;
    }
}

int sqlusMiniTaskTerm(sqlusMPPCoordinator* coordinator) {
    sqlusMiniTaskLink* link = coordinator->miniTask;
    if (!link) return 0;
    // The data port's secret does not outlive the load in freed memory.
    if (const sqlusGroupRecord* g = miniTaskGroup(coordinator); g && g->startReplies && g->startReplies[0])
        explicit_bzero(static_cast<sqlusMiniTaskStartRep*>(g->startReplies[0])->secret, SQLU_SOCKET_SECRET_SIZE);
    // The close's code is only returned at the end, so a failed close still releases the reference
    // and frees the link.
    const int rc = link->socket.iTerm();
    if (link->cursorRef) sqlusReleaseRef(link->cursorRef);
    link->~sqlusMiniTaskLink();
    (void)sqlofmblkEx(link);
    coordinator->miniTask = nullptr;
    return rc;
}
