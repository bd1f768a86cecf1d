// The partitioned load query on the coordinator's node: the partitions the
// load's work area names are asked one after the other, section by
// section, through their read-file sub-agents, each in pieces that fill
// the call's slots; once every section is done the partitions asked are
// cleaned up through their clean-up sub-agents.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "sqleagent.h"
#include "sqluq.h"
#include "sqlusAskNode.h"
#include "sqlusLQryCleanUpSA.h"
#include "sqlusReadFileSA.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "sqluqagt.C";
constexpr uint32_t kRecord = sizeof(sqlca);
constexpr uint32_t kCleanupAsk = 1, kCleanupDone = 4, kCleanupFailed = 8;
constexpr int kScratchPoolKind = 79;
constexpr int32_t kPhaseMessage = 3532;
constexpr uint32_t kSqlcaRecorded = 0x20;  // an entry's flag: the load's end recorded the node's status

// The read-file kind of a section's partitions.
uint32_t kindOf(const SQLU_PARTITION_AREA* area, uint32_t section) {
    switch (section) {
        case 1: return SQLUS_RF_PREP;
        case 2: return SQLUS_RF_PART;
        case 3: return (area->flags & SQLU_AREA_PLAIN_TABLE) ? SQLUS_RF_MSG : SQLUS_RF_LOAD;
        default: return SQLUS_RF_COORD;
    }
}

bool pending(const SQLU_PARTITION_ENTRY& e) {
    return (e.flags & SQLU_ENTRY_ASK) && !(e.flags & (SQLU_ENTRY_DONE | SQLU_ENTRY_FAILED));
}

// The next partition of the section still to answer, from its current one
// on: the partition, or -1.
int nextPartition(SQLU_AREA_SECTION& s) {
    for (uint32_t i = 0; i < SQLU_AREA_PARTITIONS; ++i) {
        const uint32_t p = (s.current + i) % SQLU_AREA_PARTITIONS;
        if (pending(s.entries[p])) return int(p);
    }
    return -1;
}

uint64_t offsetOf(const SQLU_PARTITION_ENTRY& e) { return uint64_t(e.words2[0]) | uint64_t(e.words2[1]) << 32; }
void setOffset(SQLU_PARTITION_ENTRY& e, uint64_t at) {
    e.words2[0] = uint32_t(at);
    e.words2[1] = uint32_t(at >> 32);
}

// The header slot of a partition's answer: its number as the third word,
// the section's kind code as the fourth.
void header(sqlca* slot, uint32_t partition, uint32_t kind) {
    sqloinca(slot);
    std::memcpy(reinterpret_cast<uint8_t*>(slot) + 8, &partition, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(slot) + 12, &kind, 4);
}

// The partition's counters into the header, its phase as a 3532 slot (a
// load that records no phase yet is in its load phase).
void progress(sqlca* head, sqlca* phaseSlot, const uint32_t* info) {
    for (int i = 0; i < 6; ++i) head->sqlerrd[i] = int32_t(info[i]);
    const uint32_t phase = info[SQLUQ_W_PHASE] ? info[SQLUQ_W_PHASE] : 1;
    const char* name = sqluqPhaseName(phase);
    sqloinca(phaseSlot);
    sqluqSetCa(phaseSlot, kPhaseMessage, &name, 1);
}

struct ScratchPool {
    ScratchPool() { rc = sqlogmpol2(nullptr, kScratchPoolKind, -1, 0, 0, 0, &pool); }
    ~ScratchPool() {
        if (pool) (void)sqlofpol(pool);
    }
    SQLO_MEM_POOL pool = nullptr;
    int rc = 0;
};

}  // namespace

int sqluqReadPartitionFile(sqle_agent_privatecb* agent, const SQLU_PARTITION_AREA* area, uint32_t partition,
                           uint32_t kind, uint64_t offset, uint32_t room, sqlca* records, uint32_t* count,
                           bool* more, uint32_t* info, sqlca* status) {
    *count = 0;
    *more = false;
    ScratchPool scratch;
    if (scratch.rc) return scratch.rc;
    sqlusReadFileRequest request;
    sqlusReadFileReply reply;
    int rc = request.init(scratch.pool);
    if (rc == 0) rc = reply.init(scratch.pool);
    if (rc == 0) {
        std::memcpy(request.path, area->tableName, strnlen(area->tableName, sizeof request.path - 1));
        request.offset = offset;
        request.length = room * kRecord;
        request.number = SQLUS_RF_QUERY_NUMBER;
        request.poolId = area->requestWords[0];
        request.objectId = area->requestWords[1];
        request.fileKind = kind;
        reply.useBuffer(reinterpret_cast<uint8_t*>(records), request.length);
        rc = sqlusAskSubAgent(agent, scratch.pool, int32_t(partition), SQLUS_SUB_READ_FILE, &request, &reply, status);
        if (rc != 0) sqluReportErrToDiag("Coordinator: problem receiving reply from ReadFileSA.", rc, 0, __LINE__, kModule);
    }
    // A peer's count beyond what was asked is no answer.
    if (rc == 0 && reply.bytesRead > request.length) rc = SQLU_SECTION_RC_NO_NODE;
    if (rc == 0 && status->sqlcode >= 0) {
        // Whole records only; a piece that filled its room may have more behind it.
        *count = reply.bytesRead / kRecord;
        *more = reply.bytesRead == request.length && request.length > 0;
        if (info) std::memcpy(info, reply.info, sizeof reply.info);
    }
    (void)reply.term();
    (void)request.term();
    return rc;
}

int sqluqGatherPartitions(sqle_agent_privatecb* agent, SQLU_PARTITION_AREA* area, sqlca* slots, int room,
                          int* filled) {
    *filled = 0;
    while (area->currentSection < SQLU_AREA_SECTIONS) {
        SQLU_AREA_SECTION& s = area->sections[area->currentSection];
        const int p = nextPartition(s);
        if (p < 0) {
            ++area->currentSection;
            continue;
        }
        if (room < 3) return 0;
        SQLU_PARTITION_ENTRY& e = s.entries[p];
        s.current = uint32_t(p);
        if (area->cleanup[p] == 0) area->cleanup[p] = kCleanupAsk;
        const uint32_t kind = kindOf(area, area->currentSection);
        // A loading partition's first piece: its progress comes with it.
        int lead = kind == SQLUS_RF_MSG && offsetOf(e) == 0 ? 3 : 2;
        if (room < lead + 1) return 0;
        uint32_t count = 0, info[SQLUS_RF_INFO_WORDS] = {};
        bool more = false;
        // What the load's coordinator recorded of the node at the load's
        // end: its final counters, for a node that no longer holds its load.
        int32_t recorded[6] = {};
        const bool ended = lead == 3 && (e.flags & kSqlcaRecorded);
        if (ended) std::memcpy(recorded, e.ca.sqlerrd, sizeof recorded);
        sqloinca(&e.ca);
        const int rc = sqluqReadPartitionFile(agent, area, uint32_t(p), kind, offsetOf(e), uint32_t(room - lead),
                                              slots + lead, &count, &more, info, &e.ca);
        if (rc != 0 && e.ca.sqlcode == 0) sqlzelsc(agent, &e.ca, rc);
        header(&slots[0], uint32_t(p), kind);
        slots[1] = e.ca;
        // A node that answers without its load's information has no load
        // there (not started yet, or ended and gone from its load list): it
        // gets no phase and no counters, only what it read.
        if (lead == 3 && std::all_of(std::begin(info), std::end(info), [](uint32_t w) { return w == 0; })) {
            std::memmove(slots + 2, slots + 3, size_t(count) * sizeof *slots);
            lead = 2;
            // An ended load whose node let it go (its database closed with
            // its last connection): the counters its final reply brought.
            if (ended) std::memcpy(slots[0].sqlerrd, recorded, sizeof recorded);
        }
        if (lead == 3) progress(&slots[0], &slots[2], info);
        if (rc != 0 || e.ca.sqlcode < 0) {
            e.flags |= SQLU_ENTRY_FAILED;
        } else if (more) {
            e.flags |= SQLU_ENTRY_ASKED_MORE;
            setOffset(e, offsetOf(e) + uint64_t(count) * kRecord);
        } else {
            e.flags |= SQLU_ENTRY_DONE;
        }
        if (e.flags & (SQLU_ENTRY_DONE | SQLU_ENTRY_FAILED) && s.remaining) --s.remaining;
        // One partition's answer per call: slots 0 and 1 are its header and status.
        *filled = lead + int(count);
        return 0;
    }
    return 0;
}

int sqluqCleanupPartition(sqle_agent_privatecb* agent, const SQLU_PARTITION_AREA* area, uint32_t partition,
                          sqlca* status) {
    ScratchPool scratch;
    if (scratch.rc) return scratch.rc;
    sqlusCleanupRequest request;
    sqlusWordSection reply;
    int rc = request.init(scratch.pool);
    if (rc == 0) rc = reply.init(scratch.pool);
    if (rc == 0) {
        request.tableSpaceId = uint16_t(area->requestWords[0]);
        request.tableId = uint16_t(area->requestWords[1]);
        std::memcpy(request.path, area->tableName, strnlen(area->tableName, sizeof request.path - 1));
        for (uint32_t& k : request.kinds) k = 1;
        request.kinds[SQLUS_CU_MSG] = SQLUS_CU_FROM_LOCATION;
        rc = sqlusAskSubAgent(agent, scratch.pool, int32_t(partition), SQLUS_SUB_LQ_CLEANUP, &request, &reply, status);
        if (rc != 0)
            sqluReportErrToDiag("Coordinator: problem receiving reply from LQueryCleanUpSA.", rc, 0, __LINE__, kModule);
    }
    (void)reply.term();
    (void)request.term();
    return rc ? rc : (status->sqlcode < 0 ? status->sqlcode : 0);
}

int sqluqCleanupPartitions(sqle_agent_privatecb* agent, SQLU_PARTITION_AREA* area) {
    int first = 0;
    for (uint32_t p = 0; p < SQLU_AREA_PARTITIONS; ++p) {
        if (area->cleanup[p] != kCleanupAsk) continue;
        sqlca status;
        sqloinca(&status);
        const int rc = sqluqCleanupPartition(agent, area, p, &status);
        area->cleanup[p] = rc ? kCleanupFailed : kCleanupDone;
        if (rc && !first) first = rc;
    }
    return first;
}
