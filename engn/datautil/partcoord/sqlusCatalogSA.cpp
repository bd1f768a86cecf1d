// The catalog sub-agent's run: the catalog information completed for the
// load, the loading and partitioning node lists checked and their
// resources reserved, the flags word decided, the load put in the load
// list of the catalog node.
#include "sqlusCatalogSA.h"

#include <string.h>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusFlagsWord.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"
#include "sqlusTrace.h"
#include "sqlz.h"

namespace {

const char* const kModule = "sqlusCatalogSA";
const char* const kThreadName = "kvtlcata";
constexpr int32_t kActionRestart = 5;
constexpr int32_t kSqlNotPending = -27902;  // "Load restart/terminate is not necessary."

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// The three partition lists of the load-list entry.
struct JobLists {
    uint16_t nodes[SQLU_JOB_LISTS][SQLU_MAX_NODES];
    uint32_t counts[SQLU_JOB_LISTS] = {};
};
enum { kLoading, kPartitioning, kPrePartitioning };

void copyList(const sqluNodeArray* list, JobLists* lists, int which) {
    const int32_t n = list ? list->count() : 0;
    for (int32_t i = 0; i < n; ++i) lists->nodes[which][i] = uint16_t(list->nodeAt(i));
    lists->counts[which] = uint32_t(n);
}

// A node whose init reply says the loading resource was recorded for it
// already: the load goes on there without a new load-list entry.
bool anyMarked(const sqluNodeArray* list) {
    if (!list || !list->hasDetails()) return false;
    for (int32_t i = 0; i < list->count(); ++i)
        if (const sqluNodeDetail* d = list->detail(list->nodeAt(i)); d && d->initState != 0) return true;
    return false;
}

bool anyLoadingL(const sqluTableInfo* info) { return info->loadNodes && info->loadNodes->count('L') > 0; }

// A RESTART loads again only where the node's part of the load is pending:
// nodes in the load phase ('L') take their rows again from the partitioning
// (the rows of the other nodes are not sent), or, when none is there, the
// nodes in a later phase finish it. Beside nodes in the load phase, those
// in a later phase leave the loading list (they take no rows) but keep
// their details, and the coordinator's load group finishes them in the
// same RESTART. With no node pending the list stays whole, so that every
// node reports that there is nothing to restart.
void keepRestartNodes(sqluTableInfo* info) {
    sqluNodeArray* list = info->loadNodes;
    if (!list || !list->hasDetails()) return;
    if (list->count('L') > 0) {
        if (list->count('B') + list->count('D') > 0)
            (void)sqluReportErrToDiag("Restart finishes the build and delete phases beside the load phase", 0, 0,
                                      __LINE__, kModule);
        list->keepStatuses("L");
    } else if (list->count('B') + list->count('D') > 0) {
        list->keepStatuses("BD");
    }
}

// A RESTART over nodes some of which have a part of the load pending and
// some not. A node without one either finished its part (its rows are in)
// or never began it (its rows are not), and nothing on the node tells the
// two apart: it is given no input in a RESTART, and its own restart would
// find nothing to restart. So the RESTART is refused before any node
// loads, with -27902 and each such node in the diagnostic log; a RESTART
// naming the pending nodes as its loading nodes goes on.
int refuseNodesWithoutPart(sqluTableInfo* info, sqlca* ca) {
    sqluNodeArray* list = info->loadNodes;
    if (!list || !list->hasDetails()) return 0;
    const int32_t pending = list->count('L') + list->count('B') + list->count('D');
    if (pending == 0 || pending == list->count()) return 0;
    for (int32_t i = 0; i < list->count(); ++i) {
        const int32_t node = list->nodeAt(i);
        const sqluNodeDetail* detail = list->detail(node);
        const char s = detail ? detail->status : ' ';
        if (s != 'L' && s != 'B' && s != 'D')
            (void)sqluReportErrToDiag("Restart refused: no part of the load is pending on node", node, pending,
                                      __LINE__, kModule);
    }
    sqlegsca(kSqlNotPending, 0, nullptr, nullptr, ca);
    sqluCopyProbe(ca->sqlerrp, "SQLUSCAT");
    return kSqlNotPending;
}

// The flags word of the load decided and stored in its options.
void decidePhases(LdReqDesc* d, sqluMppLoadInput* mpp) {
    const sqluTableInfo* info = d->tableInfo;
    const sqluLoadParms* parms = d->loadParms;
    const sqluMediaSection* input = parms ? parms->media[0] : nullptr;
    sqlusFlagsInput in{};
    in.storedWord = mpp->mode;
    in.onePartition = info->tableNodes && info->tableNodes->count() == 1;
    in.inputCode = parms ? parms->actionCode : 0;
    in.actionCode = parms ? parms->actionCode : 0;
    in.anyLoadingL = anyLoadingL(info);
    in.coordinatorFeed = parms && parms->fileType == '5';
    in.userExit = mpp->textLengths[SQLU_MPP_TEXT_COMMAND] > 1;
    in.sources = input ? input->count : 1;
    in.manyPrePartAllowed = false;
    in.mediaType = input ? input->mediaType : 0;
    const sqlusFlagsResult out = sqlusComputeFlagsWord(in);
    mpp->mode = out.word;
    // A cursor's LOB locators are freed on its node by the mini task.
    if (in.coordinatorFeed && (out.word & SQLUS_PHASE_COORD_FEED) && d->cross && d->cross->locatorColumns > 0)
        mpp->mode |= SQLUS_PHASE_MINI_TASK;
    if (out.singleStream) d->requestWordD = 1;
}

int acquire(sqlusCatalogSA* sa, uint32_t type, const char* failure) {
    if (int rc = sqlusAcquireResources(sa->agent, sa->pool, sa->request.loadRequest, type, &sa->ca))
        return report(failure, rc, __LINE__);
    return 0;
}

// Steps 5a to 5f: the node lists, their resources and the load-list entry.
int reserve(sqlusCatalogSA* sa, LdReqDesc* d, sqluMppLoadInput* mpp) {
    sqluTableInfo* info = d->tableInfo;
    sqlca& ca = d->requestSqlca;
    JobLists lists;
    if (int rc = sqluSetOutputNodes(sa->request.checkFlag, info, mpp, &ca))
        return report("Catalog SA: failure validating loading partition info.", rc, __LINE__);
    const uint16_t mode = mpp->mode & SQLUS_MODE_MASK;
    if (mode == SQLUS_LOAD_MODE_PARTITION_AND_LOAD || mode == SQLUS_LOAD_MODE_LOAD_ONLY ||
        mode == SQLUS_LOAD_MODE_LOAD_ONLY_VERIFY) {
        if (int rc = acquire(sa, SQLUS_RESOURCE_LOADING, "Catalog SA: failure acquiring loading resources."))
            return rc;
        if (anyMarked(info->loadNodes)) return 0;
        if (d->loadParms && d->loadParms->actionCode == kActionRestart) {
            if (int rc = refuseNodesWithoutPart(info, &ca)) return rc;
            keepRestartNodes(info);
        }
        copyList(info->loadNodes, &lists, kLoading);
    }
    decidePhases(d, mpp);
    if (mpp->mode & SQLUS_PHASE_PARTITION) {
        if (int rc = sqluSetPartitioningNodes(sa->agent, d->loadParms, info, mpp, d->modifiers, d->homeNode, &ca))
            return report("Catalog SA: failure validating partitioning ptn info.", rc, __LINE__);
        if (int rc = acquire(sa, SQLUS_RESOURCE_PARTITIONING, "Catalog SA: failure acquiring partitioning resources."))
            return rc;
        if (anyMarked(info->partitioningNodes)) return 0;
        copyList(info->partitioningNodes, &lists, kPartitioning);
    }
    if (mpp->mode & SQLUS_PHASE_PREPART) {
        if (int rc = acquire(sa, SQLUS_RESOURCE_PREPART, "Catalog SA: failure acquiring pre-partitioning resources."))
            return rc;
        lists.nodes[kPrePartitioning][0] = uint16_t(d->homeNode);
        lists.counts[kPrePartitioning] = 1;
    }
    SQLU_LOAD_JOB job{};
    for (int i = 0; i < SQLU_JOB_LISTS; ++i) {
        job.counts[i] = lists.counts[i];
        job.partitions[i] = lists.counts[i] ? lists.nodes[i] : nullptr;
    }
    // The entry takes copies of the lists.
    if (int rc = sqlullstAddJob(sa->agent, uint32_t(info->poolId), uint32_t(info->objectId), &job))
        return report("Catalog SA: failure to create a resource entry", rc, __LINE__);
    return 0;
}

}  // namespace

int sqlusCatalogReqDesc::iInitMembers(SQLO_MEM_POOL pool) {
    if (int rc = sqluAddChildLink(this, pool, &loadRequest, &m_link))
        return report("Failed to initialize catalog request desc", rc, __LINE__);
    return 0;
}

int sqlusCatalogSA::run() {
    sqlusTraceScope trace(sqlusTracePoint(3160));
    (void)sqluReportErrToDiag("Catalog Sub Agent running now!", 0, 0, __LINE__, kModule);
    LdReqDesc* d = request.loadRequest;
    sqluTableInfo* info = d ? d->tableInfo : nullptr;
    if (!info) return trace.exit(report("Catalog SA: no load request", SQLUS_RC_NO_MEMORY, __LINE__));
    // The node comes from another node's bytes.
    if (request.homeNode < 0 || request.homeNode >= SQLU_MAX_NODES)
        return trace.exit(report("Catalog SA: invalid coordinator node", -3012, __LINE__));
    d->homeNode = int16_t(request.homeNode);
    sqluMppLoadInput* mpp = d->loadParms ? d->loadParms->mppInput : nullptr;
    // The coordinator runs only for a partitioned instance's load: a request
    // without partitioned-load options takes their defaults (a partition
    // and load over the table's nodes), not a load of nothing.
    const bool partitioned = mpp != nullptr;
    sqlca& load = d->requestSqlca;
    const char* useTs = d->loadParms && d->loadParms->options ? d->loadParms->options->h.useTablespace : nullptr;
    int rc = sqluGetCatalogInfo(info, agent, d->table, 0, partitioned, useTs, d, &load);
    if (rc == 0 && load.sqlcode >= 0 && mpp) {
        const uint16_t pools[1] = {uint16_t(info->poolId)};
        sqluSetAppUtilityState(agent, 0, uint32_t(info->objectId), 1, pools, 0, 0, 0);
    }
    if (rc == 0 && load.sqlcode >= 0 && partitioned) rc = reserve(this, d, mpp);
    // The reply's sqlca is the load's: the coordinator merges it.
    if (load.sqlcode < 0) ca = load;
    else if (rc == SQLUS_RC_NODE_FAILURE && ca.sqlcode >= 0) {
        // A node that failed while its resources were reserved is the load's
        // node failure, not a reason code to map (that would read -902).
        sqlegsca(SQLUS_RC_NODE_FAILURE, 0, nullptr, nullptr, &ca);
        sqluCopyProbe(ca.sqlerrp, "SQLUSCAT");
    } else if (rc != 0 && ca.sqlcode >= 0) sqluMapReasonCode(agent, &ca, "SQLUSCAT", rc);
    return trace.exit(rc);
}

int sqlusCatalogSA::finish() {
    // The reply is the request's own child: it ends with the request.
    replySection = nullptr;
    return commonFinish(&request);
}

int sqlusCatalogSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                          sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusCatalogSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : kThreadName, pool, agent, &sa->request, nullptr))
        return rc;
    if (!sa->request.loadRequest) return report("Coord: no load request in the catalog request", -3012, __LINE__);
    // The completed load request is the reply.
    sa->replySection = sa->request.loadRequest;
    return 0;
}
