// The catalog sub-agent's reservation of one kind of resource: one init
// request to the nodes of the kind's list, their replies recorded in the
// catalog information's node lists.
#include <string.h>

#include <new>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusCatalogSA.h"
#include "sqlusGroupKinds.h"
#include "sqlusInitSA.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusCatalogSA";
constexpr int32_t kInvalidType = -3012;
constexpr uint32_t kInitReplies = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16;

// Returns the rc it was given, so a caller can log a failure and pass it on in one expression; the
// outcome of the logging itself is dropped.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// The nodes of `type`: the loading or partitioning list, or the one
// pre-partitioning node (where the load was issued).
bool nodesOf(const LdReqDesc* d, uint32_t type, uint8_t* mask, int32_t* count, int32_t* single) {
    const sqluTableInfo* info = d->tableInfo;
    const sqluNodeArray* list = type == SQLUS_RESOURCE_LOADING        ? info->loadNodes
                                : type == SQLUS_RESOURCE_PARTITIONING ? info->partitioningNodes
                                                                      : nullptr;
    *count = 0;
    if (type == SQLUS_RESOURCE_PREPART) {
        // The range is checked before the node becomes a bit position in the mask. A home node
        // outside it makes the caller report the type as invalid.
        if (d->homeNode < 0 || d->homeNode >= SQLU_MAX_NODES) return false;
        *single = d->homeNode;
        sqluNodeSetInMask(mask, d->homeNode);
        *count = 1;
        return true;
    }
    // False stands for a type that is none of the three. A known type whose list is null or empty
    // still gives true with a count of 0, which the caller takes as nothing to reserve.
    if (type != SQLUS_RESOURCE_LOADING && type != SQLUS_RESOURCE_PARTITIONING) return false;
    for (int32_t i = 0; list && i < list->count(); ++i) {
        const int32_t node = list->nodeAt(i);
        // Skipping nodes already in the mask keeps *count equal to the number of bits set, and so
        // to the number of replies expected. A list of 3, 5, 3 gives a count of 2 and leaves 5 in
        // *single, which has a meaning only when the count is 1.
        if (node < 0 || sqluNodeInMask(mask, node)) continue;
        sqluNodeSetInMask(mask, node);
        *single = node;
        ++*count;
    }
    return true;
}

// The init reply sections by node, made for the nodes of the mask.
struct ReplySlots {
    sqluCSection* byNode[SQLUS_MAX_NODES] = {};
    // Frees the sections made so far on whichever return is taken, also when allocation stopped
    // half way through the nodes. In sqlusAcquireResources the channel that was given these slots
    // is already ended by then.
    ~ReplySlots() {
        for (sqluCSection* s : byNode)
            if (s) (void)sqlusFreeSection(s);
    }
};

int send(sqlusBDSChannel* channel, LdReqDesc* d, uint32_t type, int32_t count, int32_t single, uint8_t* mask,
         SQLO_MEM_POOL pool) {
    sqlusInitReqDesc request;
    if (int rc = request.init(pool)) return report("Failed to initialize Init Request desc", rc, __LINE__);
    request.loadRequest = d;
    request.resources = type;
    request.homeNode = d->homeNode;
    // One node is addressed by its number with no mask, several by the mask with 0 as the number.
    int rc = channel->create(SQLUS_REQUEST_INIT, SQLUS_SUB_INIT, uint32_t(count), count == 1 ? uint32_t(single) : 0u,
                             count == 1 ? nullptr : mask, nullptr);
    if (rc) (void)report("Failed to prepare for Init BDS request", rc, __LINE__);
    // The steps are chained on rc instead of returning, so that the caller's load request is
    // detached and the request ended after a failed step too.
    if (rc == 0 && (rc = request.transfer(channel, SQLUS_MODE_SEND_DATA)))
        (void)report("Failed to send Init request", rc, __LINE__);
    if (rc == 0 && (rc = channel->sendRequest())) (void)report("Failed to dispatch Init request", rc, __LINE__);
    // The request's load request is the caller's.
    request.loadRequest = nullptr;
    (void)request.term();
    return rc;
}

}  // namespace

int sqlusAcquireResources(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, LdReqDesc* d, uint32_t type, sqlca* ca) {
    sqlusTraceScope trace(sqlusTracePoint(3161));
    uint8_t mask[SQLU_NODE_MASK_BYTES] = {};
    int32_t count = 0, single = 0;
    if (!d || !d->tableInfo || !nodesOf(d, type, mask, &count, &single)) {
        (void)sqluReportErrToDiag("Invalid resource type!", kInvalidType, int32_t(type), __LINE__, kModule);
        return trace.exit(kInvalidType);
    }
    // An empty node set is a success: no channel is made and `ca` stays as it was.
    if (count == 0) return trace.exit(0);
    sqluTableInfo* info = d->tableInfo;
    ReplySlots slots;
    for (int32_t node = 0; node < SQLUS_MAX_NODES; ++node) {
        if (!sqluNodeInMask(mask, node)) continue;
        // A single reply belongs in slot 0, whatever its node's number; several are indexed by
        // node. Node 7 alone uses slot 0, nodes 3 and 7 use slots 3 and 7.
        sqluCSection** slot = &slots.byNode[count == 1 ? 0 : node];
        if (int rc = sqlusNewSection<sqlusInitReplyDesc>(pool, slot))
            return trace.exit(report("Failed to allocate InitReplyDesc", rc, __LINE__));
    }
    sqlusInitReplyCallback callback(info->loadNodes, info->partitioningNodes, &info->catalogSqlca);
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlusBDSChannel), 0, &block) != 0 || !block)
        return trace.exit(report("Failed to allocate Init BDSChannel", SQLUS_RC_NO_MEMORY, __LINE__));
    auto* channel = new (block) sqlusBDSChannel;
    int rc = channel->init(pool, agent, nullptr);
    if (rc) (void)report("Failed to initialize Init BDSChannel", rc, __LINE__);
    if (rc == 0) rc = send(channel, d, type, count, single, mask, pool);
    // Receiving can succeed while a node reports an error: a negative sqlcode in `ca` then becomes
    // rc, whereas a positive one, a warning, leaves rc at 0.
    if (rc == 0) {
        (void)channel->setOutstanding(slots.byNode);
        if ((rc = channel->receive(slots.byNode, kInitReplies, &callback, ca, nullptr, nullptr)))
            (void)report("CatalogSA: problem receiving replies from InitSA.", rc, __LINE__);
        else if (ca && ca->sqlcode < 0)
            (void)report("CatlogSA: error encountered during InitSA processing.", rc = ca->sqlcode, __LINE__);
    }
    // A failure in ending the channel counts only when nothing failed earlier, so the first error
    // is the one returned.
    if (int ended = channel->term(); ended && rc == 0) rc = ended;
    // The channel was built by placement new in a pool block, so its destructor is called by hand
    // before the block is freed.
    channel->~sqlusBDSChannel();
    (void)sqlofmblkEx(channel);
    return trace.exit(rc);
}
