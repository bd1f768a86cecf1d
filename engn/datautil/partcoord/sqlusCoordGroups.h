// The coordinator's groups of sub-agents: one request, sent once through
// one channel to a set of nodes, answered by one sub-agent per node. What
// every group shares: its nodes (one node, or a mask), the request's
// preparation on its channel, the per-group rules of the table (the mini
// task's port range, the load group's number of data senders) and the
// diagnostic check for duplicate data ports.
#pragma once

#include <stdint.h>

#include "sqlusMPPCoordinator.h"

class sqluNodeArray;
class sqlusBDSChannel;

// The group table's records: 0 mini task, 1 load or partition files, 2
// partitioning, 3 user exit, 4 to n + 3 pre-partitioning (one per source).
#define SQLUS_GROUP_MINI_TASK 0
#define SQLUS_GROUP_LOAD 1
#define SQLUS_GROUP_PARTITION 2
#define SQLUS_GROUP_USER_EXIT 3
#define SQLUS_GROUP_PREPART 4
#define SQLUS_GROUP_FIXED 4

// The sub-request types the groups send with request code 0x80000039.
#define SQLUS_SUB_PREPART 3
#define SQLUS_SUB_PARTITION 4
#define SQLUS_SUB_PART_FILES 5
#define SQLUS_SUB_LOAD 7
#define SQLUS_SUB_MINI_TASK 10
#define SQLUS_SUB_USER_EXIT 11

// The status tables by phase.
#define SQLUS_STATUS_PREPART 1
#define SQLUS_STATUS_PARTITION 2
#define SQLUS_STATUS_LOAD 3
#define SQLUS_STATUS_USER_EXIT 4
#define SQLUS_STATUS_MINI_TASK 5

// The data port range a partitioning or mini task request starts with.
#define SQLUS_PORT_LOW 6000
#define SQLUS_PORT_HIGH 6063

// The group's nodes: the one node of `node`, no mask.
void sqlusGroupSetNode(sqlusGroupRecord* group, int32_t node);
// The group's nodes from a node list: its one node without a mask, or the
// mask of exactly its nodes.
void sqlusGroupSetNodes(sqlusGroupRecord* group, const sqluNodeArray* list);
// The group's request prepared on its channel (code, sub-request, count,
// the single node or the mask): 0 or the channel's code.
int sqlusGroupPrepare(sqlusGroupRecord* group);

// The mini task's data port range: 6000 to 6063, the options' low port in
// place of 6000 unless above 6063, then the options' high port in place of
// 6063 unless below the resulting low port.
void sqlusMiniTaskPortRange(uint16_t optionLow, uint16_t optionHigh, uint16_t range[2]);

// The data senders each load sub-agent waits for: 1 when the coordinator
// feeds the loading nodes (no partitioning phase), the input sources of a load turned single-stream, the
// partitioning nodes when partitioning runs outside modes 2 and 3, else 0.
int32_t sqlusLoadDataSenders(uint16_t flagsWord, bool singleStream, int32_t sources, int32_t partitioningNodes);

// One pair of the duplicate-port check.
struct sqlusDuplicatePort {
    int32_t port;
    int32_t lists;  // 1 both partitioning, 2 both loading, 0 one of each
    int32_t first, second;
};
// The data ports of the partitioning nodes, then of the loading nodes (0
// skipped): each pair with one port whose nodes have the same host and net
// name in the instance's node file is written "Duplicate ports found: "
// with the port and its list code, then the host and net name. Diagnostic
// only: the pairs found (at most `room` kept in `out`, which may be null),
// or the node file's code as a negative number.
int sqlusCheckDuplicatePorts(const sqluNodeArray* partitioning, const sqluNodeArray* loading,
                             sqlusDuplicatePort* out, int room);
