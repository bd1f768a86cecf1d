// The callbacks the reply collection calls for each reply of a group
// (the coordinator's) or of the init sub-agents (the catalog sub-agent's):
// they record what a node reported in the node lists and the coordinator's
// statistics, and answer a start reply with the node's sequence number.
// A node number of 1000 or above is ignored wherever a table is indexed by
// it.
#pragma once

#include <stdint.h>

#include "sqlusBDSChannel.h"

class sqluNodeArray;
class sqlusCoordStatsDesc;

// Start replies of the partition-file, load, partitioning and mini task
// groups: a non-negative reply's data port into the list, the node's
// state 2, the list's reply counter as its sequence number, and the answer
// {port, sequence} sent back on the same channel.
class sqlusPortReplyCallback final : public sqlusReplyCallback {
public:
    explicit sqlusPortReplyCallback(sqluNodeArray* list) : m_list(list) {}
    int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) override;

private:
    sqluNodeArray* m_list;
};

// Init replies: the node's details entry of the loading list (resources
// 0x1) and of the partitioning list (0x4) filled, the reply's sqlca to the
// pre-partitioning target (0x10).
class sqlusInitReplyCallback final : public sqlusReplyCallback {
public:
    sqlusInitReplyCallback(sqluNodeArray* loading, sqluNodeArray* partitioning, sqlca* prePartitioning)
        : m_loading(loading), m_partitioning(partitioning), m_prePartitioning(prePartitioning) {}
    int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) override;

private:
    sqluNodeArray* m_loading;
    sqluNodeArray* m_partitioning;
    sqlca* m_prePartitioning;
};

// Final replies of the load group: the node's final value into its details
// entry, the six counters added to the statistics.
class sqlusLoadReplyCallback final : public sqlusReplyCallback {
public:
    sqlusLoadReplyCallback(sqluNodeArray* loading, sqlusCoordStatsDesc* stats) : m_loading(loading), m_stats(stats) {}
    int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) override;

private:
    sqluNodeArray* m_loading;
    sqlusCoordStatsDesc* m_stats;
};

// Final replies of the partitioning group: the node's status entry's flags
// cleared, the three counters added to the statistics.
class sqlusPartReplyCallback final : public sqlusReplyCallback {
public:
    sqlusPartReplyCallback(uint8_t* statusTable, sqlusCoordStatsDesc* stats)
        : m_statusTable(statusTable), m_stats(stats) {}
    int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) override;

private:
    uint8_t* m_statusTable;
    sqlusCoordStatsDesc* m_stats;
};

// Final replies of the pre-partitioning, partition-file (or load) and user
// exit groups: the node's status entry's flags cleared in the group's own
// table (one object per group, over that group's table).
class sqlusStatusReplyCallback final : public sqlusReplyCallback {
public:
    explicit sqlusStatusReplyCallback(uint8_t* statusTable) : m_statusTable(statusTable) {}
    int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) override;

private:
    uint8_t* m_statusTable;
};

// Clears the flags word of `node`'s entry of a status table (1000 entries).
void sqlusClearStatusFlags(uint8_t* statusTable, int32_t node);
