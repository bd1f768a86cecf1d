// The reply sections the coordinator and the catalog sub-agent collect and
// the answer to a start reply: what the reply callbacks read of them. A
// kind's own reply class derives from these (its further members after
// them); each is a one-part section of fixed members.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"

#define SQLUS_LOAD_REPLY_COUNTERS 6
#define SQLUS_PART_REPLY_COUNTERS 3
#define SQLUS_LOAD_STATE_BYTES 13

// The obtained-resources word of an init reply.
#define SQLUS_RES_LOADS 0x1u
#define SQLUS_RES_LOAD_ACQUIRED 0x2u
#define SQLUS_RES_PARTITIONS 0x4u
#define SQLUS_RES_PART_LOCKED 0x8u
#define SQLUS_RES_PREPARTITIONS 0x10u
#define SQLUS_RES_PREPART_LOCKED 0x20u

// A start reply: the data port the sub-agent listens on.
class sqlusPortReplyDesc : public sqluCSection {
public:
    void iResetMembers() override { port = 0; }
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &port); }
    int32_t port = 0;
};

// The coordinator's answer to a start reply: the port and the node's
// sequence number among the group's nodes.
class sqlusPortAnswerDesc final : public sqluCSection {
public:
    void iResetMembers() override { port = sequence = 0; }
    int iAddPart1(sqluSectionEntryList* list) override {
        if (int rc = addEntry(list, 4, &port)) return rc;
        return addEntry(list, 4, &sequence);
    }
    int32_t port = 0;
    int32_t sequence = 0;
};

// An init sub-agent's reply: the loading-resource acquisition's flag and
// value, 13 bytes of the agent's load state, the resources obtained; for a
// RESTART the phase the node's load resumes in (' ' nothing to restart,
// 'L', 'B', 'D') and for 'L' the rows it committed.
class sqlusInitReplyDesc final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int32_t flag = 0;
    int32_t value = 0;
    uint8_t loadState[SQLUS_LOAD_STATE_BYTES] = {};
    uint32_t resources = 0;
    int32_t restartStatus = ' ';
    uint32_t restartCount = 0;
};

// A load sub-agent's final reply: its final value and six counters.
class sqlusLoadReplyDesc : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    // The six counters as the reply holds them (a kind's reply may keep
    // them in a section of its own).
    virtual const uint64_t* loadCounters() const { return counters; }
    int32_t finalValue = 0;
    uint64_t counters[SQLUS_LOAD_REPLY_COUNTERS] = {};
};

// A partitioning sub-agent's final reply: its three counters.
class sqlusPartReplyDesc : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    uint64_t counters[SQLUS_PART_REPLY_COUNTERS] = {};
};

// The coordinator's statistics: two 8-byte members, a 4-byte member, the
// six load totals (48 bytes) and a 36-byte member whose first 24 bytes are
// the three partitioning totals.
class sqlusCoordStatsDesc final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    uint64_t first = 0;
    uint64_t second = 0;
    uint32_t word = 0;
    uint64_t loadTotals[SQLUS_LOAD_REPLY_COUNTERS] = {};
    uint64_t partTotals[SQLUS_PART_REPLY_COUNTERS] = {};
    uint8_t rest[12] = {};
};
static_assert(sizeof(sqlusCoordStatsDesc::loadTotals) == 48, "the load totals are 48 bytes");
static_assert(sizeof(sqlusCoordStatsDesc::partTotals) + sizeof(sqlusCoordStatsDesc::rest) == 36,
              "the partitioning member is 36 bytes");

// Adds `count` 64-bit counters into `totals`, each carried from its low to
// its high 32-bit word.
void sqlusAddCounters(uint64_t* totals, const uint64_t* counters, int count);
