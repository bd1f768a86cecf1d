// The groups' shared steps and rules.
#include "sqlusCoordGroups.h"

#include <string.h>

#include <vector>

#include "kvtnodes.h"
#include "sqlomem.h"
#include "sqluNodeArray.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusFlagsWord.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusMPPCoordinator";

struct PortOf {
    int32_t node;
    int32_t port;
    int32_t list;  // 1 partitioning, 2 loading
};

void collectPorts(const sqluNodeArray* list, int32_t kind, std::vector<PortOf>* out) {
    if (!list) return;
    for (int32_t i = 0; i < list->count(); ++i) {
        const int32_t node = list->nodeAt(i);
        // `ports` is indexed by node number, not by list position, hence the range check first. A
        // port of 0 means none is recorded, and such nodes must not be compared, or they would all
        // seem to share a port.
        if (node < 0 || node >= SQLUS_MAX_NODES || list->ports[node] == 0) continue;
        out->push_back({node, list->ports[node], kind});
    }
}

// The result points into `nodes` and is good only until that block is freed; null means the node
// has no line there.
const SQLF_KVTNODE* lineOf(const SQLF_KVTNODES* nodes, int32_t node) {
    for (uint32_t i = 0; i < nodes->count; ++i)
        if (nodes->nodes[i].node == node) return &nodes->nodes[i];
    return nullptr;
}

}  // namespace

void sqlusGroupSetNode(sqlusGroupRecord* group, int32_t node) {
    group->count = 1;
    group->node = node;
    memset(group->mask, 0, sizeof group->mask);
}

// Keeps the form sqlusGroupPrepare relies on: a count of 1 is addressed by `node` with an empty
// mask, other counts by the mask. A list of 4 gives node 4; a list of 4 and 6 gives count 2, node
// 0 and both bits.
void sqlusGroupSetNodes(sqlusGroupRecord* group, const sqluNodeArray* list) {
    memset(group->mask, 0, sizeof group->mask);
    group->count = list ? list->count() : 0;
    group->node = 0;
    if (group->count == 1) {
        group->node = list->nodeAt(0);
        return;
    }
    if (list) list->toMask(group->mask);
}

int sqlusGroupPrepare(sqlusGroupRecord* group) {
    if (!group->channel) return SQLUS_RC_NO_MEMORY;
    const bool single = group->count == 1;
    return group->channel->create(group->requestCode, group->subRequest, uint32_t(group->count),
                                  single ? uint32_t(group->node) : 0u, single ? nullptr : group->mask, nullptr);
}

void sqlusMiniTaskPortRange(uint16_t optionLow, uint16_t optionHigh, uint16_t range[2]) {
    range[0] = SQLUS_PORT_LOW;
    range[1] = SQLUS_PORT_HIGH;
    if (optionLow <= SQLUS_PORT_HIGH) range[0] = optionLow;
    // Tested against the low end just chosen, so the order of these two lines matters: once a low
    // of 50000 is accepted, a high of 40000 is ignored and the default high stays.
    if (optionHigh >= range[0]) range[1] = optionHigh;
}

int32_t sqlusLoadDataSenders(uint16_t flagsWord, bool singleStream, int32_t sources, int32_t partitioningNodes) {
    const uint16_t mode = flagsWord & SQLUS_MODE_MASK;
    // The coordinator feeds the loading nodes itself only without a
    // partitioning phase; with one, the partitioning nodes send.
    if ((flagsWord & SQLUS_PHASE_COORD_FEED) && !(flagsWord & SQLUS_PHASE_PARTITION)) return 1;
    // Comes before the partitioning test, so a single stream from 2 sources counts 2 senders even
    // with 4 partitioning nodes; without it those 4 are the senders.
    if (singleStream) return sources;
    if ((flagsWord & SQLUS_PHASE_PARTITION) && mode != SQLUS_LOAD_MODE_LOAD_ONLY &&
        mode != SQLUS_LOAD_MODE_LOAD_ONLY_VERIFY)
        return partitioningNodes;
    return 0;
}

int sqlusCheckDuplicatePorts(const sqluNodeArray* partitioning, const sqluNodeArray* loading,
                             sqlusDuplicatePort* out, int room) {
    sqlusTraceScope trace(sqlusTracePoint(3120));
    sqlca ca{};
    SQLF_KVTNODES* nodes = nullptr;
    if (const int rc = sqlfReadKvtnodes(nullptr, &nodes, &ca); rc != 0 || !nodes) {
        (void)sqluReportErrToDiag("Failed to read kvtnodes", rc ? rc : ca.sqlcode, 0, __LINE__, kModule);
        // Results of 0 and above are counts of duplicates, so a failure is forced below zero: an
        // rc of 5 becomes -5, and an rc of 0 without a node table becomes -1.
        return trace.exit(rc < 0 ? rc : -(rc ? rc : 1));
    }
    std::vector<PortOf> ports;
    collectPorts(partitioning, 1, &ports);
    collectPorts(loading, 2, &ports);
    int found = 0;
    // Compares each pair once, so three nodes sharing a port on one host count as 3. A node in
    // both lists with the same port is paired with itself and counts too.
    for (size_t i = 0; i < ports.size(); ++i)
        for (size_t j = i + 1; j < ports.size(); ++j) {
            const PortOf &a = ports[i], &b = ports[j];
            if (a.port != b.port) continue;
            const SQLF_KVTNODE* la = lineOf(nodes, a.node);
            const SQLF_KVTNODE* lb = lineOf(nodes, b.node);
            // Equal ports clash only on the same host and netname. A pair with a node that has no
            // line is passed over, as its host is unknown.
            if (!la || !lb || strcmp(la->host, lb->host) != 0 || strcmp(la->netname, lb->netname) != 0) continue;
            const int32_t lists = a.list == b.list ? a.list : 0;
            (void)sqluReportErrToDiag("Duplicate ports found: ", a.port, lists, __LINE__, kModule);
            (void)sqluReportErrToDiag(la->host, a.node, b.node, __LINE__, kModule);
            (void)sqluReportErrToDiag(la->netname, a.node, b.node, __LINE__, kModule);
            // Counting goes on when `out` is null or full, so a result above `room` tells the
            // caller that pairs were left out.
            if (out && found < room) out[found] = {a.port, lists, a.node, b.node};
            ++found;
        }
    (void)sqlofmblkEx(nodes);
    return trace.exit(found);
}
