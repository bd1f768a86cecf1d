// What a partitioned load reports of its nodes once their final replies are
// in: each loading and partitioning node's final status, with its counters
// (a loading node's six, a partitioning node's three) in the status's row
// words, in the load's partition work area on the coordinator's agent. The
// load's output lists those nodes as its agents from there, and the
// partitioned load query of the load's connection reports a node's
// counters from there when the node no longer holds its ended load. The
// partitioning totals go into the partitioned-load output.
#include <string.h>

#include <algorithm>

#include "LdReqDesc.h"
#include "sqloedu.h"
#include "sqluLoadParms.h"
#include "sqluMppLoad.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusPartSAReq.h"
#include "sqlusReplyDescs.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

// The area's sections of the partitioning and the loading nodes, and the
// flag of an entry whose sqlca is recorded.
constexpr int kPartitioningSection = 2, kLoadingSection = 3;
constexpr uint32_t kSqlcaRecorded = 0x20;

const uint64_t* loadCounters(sqluCSection* reply) {
    const auto* load = dynamic_cast<sqlusLoadReplyDesc*>(reply);
    return load ? load->loadCounters() : nullptr;
}

const uint64_t* partCounters(sqluCSection* reply) {
    if (auto* rep = dynamic_cast<sqlusPartSARep*>(reply)) return rep->stats.partTotals;
    if (auto* part = dynamic_cast<sqlusPartReplyDesc*>(reply)) return part->counters;
    return nullptr;
}

// Where each of a reply's counters goes among the status's row words: a
// loading node's six (read, skipped, loaded, rejected, deleted, committed)
// in the order of the load query information (read, skipped, committed,
// loaded, rejected, deleted); a partitioning node's three as they come.
constexpr int kLoadOrder[6] = {0, 1, 3, 4, 5, 2};
constexpr int kPartOrder[3] = {0, 1, 2};

// The group's nodes into the section's entries of their role: the node's
// status from the group's table (a clean one for a node that answered
// well), its counters in the status's row words.
template <int N>
void recordGroup(const sqlusGroupRecord& g, SQLU_AREA_SECTION& section, const uint64_t* (*countersOf)(sqluCSection*),
                 const int (&order)[N]) {
    if (!(g.flags & SQLUS_GROUP_LAUNCHED) || !g.statusTable || !g.finalReplies) return;
    for (int32_t node = 0; node < SQLUS_MAX_NODES && node < SQLU_AREA_PARTITIONS; ++node) {
        const bool member = g.count == 1 ? g.node == node : (g.mask[node / 8] & (0x80 >> (node % 8))) != 0;
        SQLU_PARTITION_ENTRY& e = section.entries[node];
        if (!member || !(e.flags & SQLU_ENTRY_ASK)) continue;
        const uint8_t* status = g.statusTable + size_t(node) * SQLUS_STATUS_ENTRY_SIZE;
        uint32_t statusFlags = 0;
        memcpy(&statusFlags, status, 4);
        sqlca ca;
        sqloinca(&ca);
        if (statusFlags & SQLUS_STATUS_HAS_SQLCA) memcpy(&ca, status + SQLUS_STATUS_SQLCA_OFFSET, sizeof ca);
        const uint64_t* counters = countersOf(g.finalReplies[g.count == 1 ? 0 : node]);
        for (int i = 0; i < N && counters; ++i)
            ca.sqlerrd[order[i]] = int32_t(std::min<uint64_t>(counters[i], INT32_MAX));
        e.ca = ca;
        e.word1 = uint32_t(ca.sqlcode);
        e.flags |= kSqlcaRecorded;
    }
}

}  // namespace

void sqlusMPPCoordinator::recordOutcome() {
    sqluLoadParms* parms = request ? request->loadParms : nullptr;
    if (parms && parms->mppOutput && stats && (options.flagsWord & SQLUS_PHASE_PARTITION)) {
        // Rows read, rejected and partitioned by the partitioning nodes.
        memcpy(parms->mppOutput->valueA, &stats->partTotals[0], 8);
        memcpy(parms->mppOutput->valueB, &stats->partTotals[1], 8);
        memcpy(parms->mppOutput->valueC, &stats->partTotals[2], 8);
    }
    auto* area = staticData ? static_cast<SQLU_PARTITION_AREA*>(staticData->catalogWorkArea) : nullptr;
    if (!area || !(area->flags & SQLU_AREA_FILLED) || !groups) return;
    for (int32_t i = 0; i < groupCount; ++i) {
        const sqlusGroupRecord& g = groups[i];
        if (i == SQLUS_GROUP_LOAD && g.subRequest == SQLUS_SUB_LOAD)
            recordGroup(g, area->sections[kLoadingSection], &loadCounters, kLoadOrder);
        else if (i == SQLUS_GROUP_PARTITION && g.subRequest == SQLUS_SUB_PARTITION)
            recordGroup(g, area->sections[kPartitioningSection], &partCounters, kPartOrder);
    }
}
