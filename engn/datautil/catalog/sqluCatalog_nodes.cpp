// The load and partitioning nodes of a partitioned load, from the user's
// node lists, the table's nodes, the instance's nodes, the nodes other
// loads of the table already use and the failed nodes.
#include <string.h>

#include <string>

#include "sqluCatalog.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kProbe = "SQLUSVNL";

void report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, SQLU_CATALOG_SOURCE);
}

// A node list released: its release, its memory, the pointer cleared.
void dropList(sqluNodeArray** list) {
    // An empty slot is left alone, so the failure helpers can drop a list that was never made or
    // has already gone.
    if (!*list) return;
    (void)(*list)->term();
    (void)sqlofmblkEx(*list);
    *list = nullptr;
}

// The code passes through unchanged, so a caller can clean up and return in one statement.
int failOutput(sqluTableInfo* info, int rc) {
    (void)info->newLoadNodes();  // a fresh, empty list stands for none
    dropList(&info->loadNodes);
    return rc;
}

// The load nodes go together with the partitioning nodes, so after a failure here the caller finds
// neither list, even though the load list was complete on entry.
int failPartitioning(sqluTableInfo* info, int rc) {
    dropList(&info->loadNodes);
    dropList(&info->partitioningNodes);
    return rc;
}

// A null list gives false, and a node without a detail record is passed over.
bool hasNonzeroResult(const sqluNodeArray* list) {
    for (int32_t i = 0; list && i < list->count(); ++i)
        if (const sqluNodeDetail* d = list->detail(list->nodeAt(i)); d && d->ca.sqlcode != 0) return true;
    return false;
}

}  // namespace

// With `create` set the list is built anew; otherwise the list already in `info` is reused. Both
// ways then lose the failed nodes before the statistics partition is settled.
int sqluSetOutputNodes(int32_t create, sqluTableInfo* info, sqluMppLoadInput* input, sqlca* ca) {
    if (create) {
        if (int rc = info->newLoadNodes()) {
            report("Failed to allocate loading node list object", rc, 0, __LINE__);
            return rc;
        }
        const sqluNodeList& out = input->outputNodes;
        // Without a user list the load goes to every node of the table. The user's list may only
        // narrow that set, so a node outside it ends the load instead of being skipped.
        if (out.count > 0 && out.nodes) {
            for (uint16_t i = 0; i < out.count; ++i) {
                const int32_t node = int16_t(out.nodes[i]);
                if (!info->tableNodes || !info->tableNodes->contains(node)) {
                    report("Invalid output node specified.", -6561, node, __LINE__);
                    return failOutput(info, sqluCatSqlca(ca, -6561, kProbe, {std::to_string(node).c_str()}));
                }
                (void)info->loadNodes->append(node);  // a node taken twice is skipped
            }
        } else {
            for (int32_t i = 0; info->tableNodes && i < info->tableNodes->count(); ++i)
                (void)info->loadNodes->append(info->tableNodes->nodeAt(i));
        }
    } else if (hasNonzeroResult(info->loadNodes)) {
        info->loadNodes->compact();
    }
    // Any nonzero result ends the selection, and the load list is dropped with it.
    const int removed = info->removeFailedFromList(info->loadNodes, 1);
    if (removed != 0) {
        report("Removed all loading nodes", removed, 0, __LINE__);
        return failOutput(info, removed);
    }
    // Only the low four bits hold the mode, so 0x14 counts as mode 4. Modes 1 and 4 return here
    // with `runStatPartition` neither filled in nor checked.
    const int mode = input->mode & 0xF;
    if (mode == 1 || mode == 4) return 0;
    // -1 means no partition was named, and the first load node is taken. This has to follow the
    // removal above, or a failed node could be picked. A partition that was named must be in the
    // remaining list.
    if (input->runStatPartition == -1) {
        input->runStatPartition = int16_t(info->loadNodes ? info->loadNodes->nodeAt(0) : -1);
    } else if (!info->loadNodes || !info->loadNodes->contains(input->runStatPartition)) {
        return failOutput(info, sqluCatSqlca(ca, -27959, kProbe, {"RUN_STAT_DBPARTNUM", "12"}));
    }
    return 0;
}

// The user's list is tried first, and the default choice runs only when that yields no node. The
// default reads `info->loadNodes`, so `sqluSetOutputNodes` has to run before this.
int sqluSetPartitioningNodes(sqle_agent_privatecb* agent, const sqluLoadParms* parms, sqluTableInfo* info,
                             sqluMppLoadInput* input, const sqluModifierSection* modifiers, int16_t homeNode,
                             sqlca* ca) {
    if (int rc = info->newPartitioningNodes()) {
        report("Failed to allocate partitioning node list object", rc, 0, __LINE__);
        return failPartitioning(info, rc);
    }
    sqluNodeArray* chosen = info->partitioningNodes;
    uint8_t instance[SQLU_NODE_MASK_BYTES] = {};
    // The instance's node list ends at its first negative entry. Without the control block the
    // mask stays empty and any node the user lists is refused with -6560.
    for (int i = 0; sqlz_krcbp && i <= SQLZ_MAX_NODES && sqlz_krcbp->nodeList[i] >= 0; ++i)
        sqluNodeSetInMask(instance, sqlz_krcbp->nodeList[i]);
    // Zeroed first, so that without an agent or a database no node counts as busy.
    SQLU_RESOURCE_SUMMARY summary{};
    if (agent && agent->database) {
        if (int rc = sqlullstGetEntry(agent->database, uint32_t(info->poolId), uint32_t(info->objectId), &summary)) {
            report("Failed to aggregate resource info", rc, 0, __LINE__);
            return failPartitioning(info, rc);
        }
    }
    const uint8_t* busy = summary.sets[1];
    const bool relaxed = parms && parms->options && parms->options->h.relaxed == 1;
    const int mode = input->mode & 0xF;
    const bool single = mode == 4 || input->option74 != 0;  // option 74: one partitioning agent
    const uint16_t maxAgents = input->maxAgents;
    // The relaxed option makes busy nodes eligible too, both in the user's list and in the default
    // choice.
    const auto free = [&](int32_t node) { return relaxed || !sqluNodeInMask(busy, node); };

    const sqluNodeList& list = input->partitioningNodes;
    for (uint16_t i = 0; list.nodes && i < list.count; ++i) {
        const int32_t node = int16_t(list.nodes[i]);
        // Membership is tested before the duplicate and busy tests: an unknown node is an error,
        // while a repeated or busy one is quietly passed over.
        if (!sqluNodeInMask(instance, node)) {
            report("Invalid partitioning node specified.", -6560, node, __LINE__);
            return failPartitioning(info, sqluCatSqlca(ca, -6560, kProbe, {std::to_string(node).c_str()}));
        }
        if (chosen->contains(node) || !free(node)) continue;
        (void)chosen->append(node);
        // Only accepted nodes count, and 0 means no limit. With a limit of 2, the list 1, 1, 2
        // passes, but a third distinct free node fails with -27991.
        if (maxAgents > 0 && chosen->count() > maxAgents) {
            report("Too many partitioning agents specified.", -27991, chosen->count(), __LINE__);
            return failPartitioning(info, sqluCatSqlca(ca, -27991, kProbe, {""}));
        }
        // With a single agent the first accepted node ends the loop, so later entries are not even
        // validated.
        if (single) break;
    }
    // Reached with no user list, and also when every listed node was busy.
    if (chosen->count() == 0) {
        const int32_t h = homeNode;
        const bool anyOrder = modifiers && modifiers->anyOrder();
        const int32_t loadCount = info->loadNodes ? info->loadNodes->count() : 0;
        const bool homeLoads = info->loadNodes && info->loadNodes->contains(h);
        // The home node is preferred when there is just one load node, or when input order matters
        // and the home node does not load.
        const bool singleChoice = loadCount == 1 || (!anyOrder && !homeLoads);
        int32_t limit = 0;
        if (singleChoice) {
            if (free(h))
                (void)chosen->append(h);
            else
                limit = 1;  // the home node is busy: the spread takes one
        } else {
            // The condition groups as (!anyOrder || single). With any order allowed and 8 load
            // nodes the limit is 8 / 4 + 1 = 3, and a maximum of 2 agents lowers it to 2.
            limit = !anyOrder || single ? 1 : loadCount / 4 + 1;
            if (maxAgents > 0 && limit > maxAgents) limit = maxAgents;
        }
        if (limit > 0) {
            // The home node leaves the mask so that the spread, in ascending node order, tries the
            // others first. It comes back only when none of them was free and it is free itself.
            sqluNodeClearInMask(instance, h);
            for (int32_t node = 0; node < SQLU_MAX_NODES && chosen->count() < limit; ++node)
                if (sqluNodeInMask(instance, node) && free(node)) (void)chosen->append(node);
            if (chosen->count() == 0 && free(h)) (void)chosen->append(h);
        }
    }
    const int removed = info->removeFailedFromList(chosen, 1);
    if (removed != 0) {
        report("Removed all partitioning nodes", removed, 0, __LINE__);
        return failPartitioning(info, removed);
    }
    return 0;
}
