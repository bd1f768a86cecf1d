// The checks that decide, table space by table space and object by object,
// whether a load's log record still applies, and the free-text lines and
// dumps that go with them.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvppo";
constexpr size_t kLineSize = 570;
constexpr uint32_t kFixMode = 0x20;
constexpr uint32_t kFlushOption = 1;
constexpr uint32_t kPurgeOption = 18;
constexpr size_t kObjectRefBytes = 12;
constexpr size_t kTcbDumpBytes = 792;
constexpr uint32_t kFlagsAnyState = 0xFFC0;
constexpr uint32_t kFlagsSkipOrShadow = SQLB_DESC_SKIP | SQLB_DESC_SHADOW;
constexpr uint32_t kFlagsNoFlush = SQLB_DESC_SKIP | SQLB_DESC_SHADOW | 0xFF00;
constexpr int32_t kPoolQuiescedOther = static_cast<int32_t>(0x80020034);

void report(const char* message, int32_t number, intptr_t value, int line) {
    (void)sqluReportErrToDiag(message, number, value, line, kModule);
}

void dump(const char* title, const void* data, size_t length) {
    (void)sqlt_logerr_dump(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 0, title, data, length, SQLT_LEVEL_WARNING);
}

void dumpEdu() { sqloDumpEDU(kvtEduCurrentId()); }

int compareLsn(const SQLP_LSN& a, const SQLP_LSN& b) {
    const int c = std::memcmp(a.bytes, b.bytes, sizeof a.bytes);
    return c == 0 ? 0 : c > 0 ? 1 : -1;
}

void noteUnreachable(sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery, uint16_t poolId, int32_t result) {
    if (recovery) (void)sqldRecordRecovInfo(agent, recovery, poolId, 1, result);
}

bool isRollForwardOfOtherPool(sqle_agent_privatecb* agent, const SQLU_AGENT_VIEW& view, uint16_t poolId) {
    return view.utilityState == SQLE_UTILITY_TS_ROLLFORWARD && !sqlpIsPoolToBeTSRollFwd(agent, poolId);
}

// The pool status sqlbIsAllowed gave, turned into the check's result.
int poolStatusResult(sqle_agent_privatecb* agent, const SQLU_AGENT_VIEW& view, const SQLP_LSN& recordLsn,
                     uint16_t poolId, int32_t status, int32_t* replay, SQLD_RECOV_INFO* recovery) {
    const bool inRecovery = sqlpRecMode(agent) != SQLP_REC_MODE_NORMAL;
    if (status == 0) {
        SQLP_LSN life{};
        if (const int rc = sqlbGetPoolLifeLSN(view.globals, poolId, &life)) return rc;
        if (compareLsn(recordLsn, life) >= 0) *replay = 1;
        return 0;
    }
    if (status == SQLB_POOL_NOT_RESTORED || status == SQLB_POOL_NOT_ROLLED_FORWARD || status == SQLB_POOL_BEING_DROPPED) {
        if (!inRecovery) return status;
        noteUnreachable(agent, recovery, poolId, 0);
        return 0;
    }
    if (status == SQLB_POOL_NOT_FOUND) {
        if (!inRecovery) return status;
        sqluReplayLine("Following tablespace does not exist. TS ID:", poolId, 0);
        return 0;
    }
    if (!inRecovery) {
        report("sqlbIsAllowed", status, intptr_t(view.utilityState), __LINE__);
        return status;
    }
    noteUnreachable(agent, recovery, poolId, 0);
    if (view.utilityState != SQLE_UTILITY_RESTART && view.utilityState != SQLE_UTILITY_TS_ROLLFORWARD &&
        status != kPoolQuiescedOther) {
        sqluReplayLine("Access not allowed", poolId, status);
        dumpEdu();
    }
    return 0;
}

}  // namespace

extern "C" void sqluReplayLine(const char* text, long first, long second) {
    void* block = nullptr;
    if (sqlogmblk(nullptr, kLineSize, 0, &block) != 0 || !block) return;  // no room: the line is skipped
    char* line = static_cast<char*>(block);
    if (const char* id = sqluCurrentLoadId())
        std::snprintf(line, kLineSize, "LOADID: %s\n%s %ld, %ld", id, text, first, second);
    else
        std::snprintf(line, kLineSize, "%s %ld, %ld", text, first, second);
    (void)sqlt_logerr_str(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 0, line, nullptr, 0, SQLT_LEVEL_WARNING);
    (void)sqlofmblkEx(block);
}

extern "C" int sqluCheckPoolReplay(sqle_agent_privatecb* agent, const SQLP_LSN* recordLsn, uint16_t poolId,
                                   int32_t* poolStatus, int32_t* replay, SQLD_RECOV_INFO* recovery) {
    *replay = 0;
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    if (isRollForwardOfOtherPool(agent, view, poolId)) return 0;
    const int32_t status = sqlbIsAllowed(view.globals, poolId, SQLB_ACCESS_WRITE);
    *poolStatus = status;
    const int rc = poolStatusResult(agent, view, *recordLsn, poolId, status, replay, recovery);
    if (rc < 0) {
        report("Check pool", rc, intptr_t(view.utilityState), __LINE__);
        sqluReplayLine("TS info", poolId, status);
        dumpEdu();
    }
    return rc;
}

namespace {

// Step 5 of the object check: whether the object is replayed in the
// agent's utility state; 0 or -1042.
int replayByState(const SQLU_AGENT_VIEW& view, const SQLB_OBJECT_DESC* object, int32_t comparison, int32_t poolStatus,
                  int32_t strict, int32_t equalAllowed, int32_t* replay) {
    const int32_t poolFree = poolStatus == 0 ? 1 : 0;
    switch (view.utilityState) {
        case SQLE_UTILITY_LOAD:
        case SQLE_UTILITY_LOAD_ENDING:
        case SQLE_UTILITY_RESTART: *replay = poolFree; return 0;
        case SQLE_UTILITY_DB_ROLLFORWARD:
        case SQLE_UTILITY_TS_ROLLFORWARD:
            *replay = comparison == 1 || equalAllowed ? poolFree : 0;
            return 0;
        case SQLE_UTILITY_NONE:
            if (!strict || (view.flags & 0x1)) {
                *replay = poolFree;
                return 0;
            }
            dump("SQLB_OBJECT", object, kObjectRefBytes);
            dumpEdu();
            return SQLU_SQLCODE_NOT_HANDLED;
        default:
            dump("SQLB_OBJECT", object, kObjectRefBytes);
            dump("action ", &view.utilityState, sizeof view.utilityState);
            dumpEdu();
            return SQLU_SQLCODE_NOT_HANDLED;
    }
}

// Step 6: the object's pages written and dropped from the cache, unless
// its descriptor says it has none of its own there.
int flushAndPurge(const SQLU_AGENT_VIEW& view, const SQLB_OBJECT_DESC* desc) {
    if (desc->flags & kFlagsNoFlush) return 0;
    if (const int rc = sqlbFlushObject(desc, kFlushOption, view.globals)) {
        report("sqlbFlushObject", rc, 0, __LINE__);
        return rc;
    }
    if (const int rc = sqlbPurgeObject(desc, kPurgeOption, view.globals)) {
        report("sqlbPurgeObject", rc, 0, __LINE__);
        return rc;
    }
    return 0;
}

}  // namespace

extern "C" int sqluCheckObjectReplay(sqle_agent_privatecb* agent, const SQLP_LSN* recordLsn,
                                     const SQLB_OBJECT_DESC* object, SQLP_LSN* lifeLsn, int32_t* comparison,
                                     int32_t poolStatus, int32_t* replay, SQLD_RECOV_INFO*, int32_t* unavailable,
                                     int32_t strict, int32_t equalAllowed, int32_t kind1Exception) {
    *replay = 0;
    SQLD_TCB* tcb = nullptr;
    SQLB_OBJECT_DESC* desc = nullptr;
    if (const int rc = sqldFixTCBObj(agent, object, &tcb, &desc, kFixMode)) {
        report("sqldFixTCBObj", rc, 0, __LINE__);
        return rc;
    }
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    const uint32_t flags = desc->flags;
    int rc = 0;
    bool compare = true;
    if (sqlpRecMode(agent) == SQLP_REC_MODE_ROLLFORWARD && (flags & SQLB_DESC_UNAVAILABLE)) {
        if (unavailable) *unavailable = 1;
        compare = !(flags & SQLB_DESC_SKIP);
    } else if (flags & kFlagsAnyState) {
        compare = !(flags & kFlagsSkipOrShadow) && kind1Exception == 1 && (desc->kind & 0xF) == 1 &&
                  (flags & SQLB_DESC_TCB_VALUES);
    }
    if (compare) {
        *lifeLsn = desc->lifeLSN;
        *comparison = compareLsn(*recordLsn, desc->lifeLSN);
        if (*comparison >= 0) {
            rc = replayByState(view, object, *comparison, poolStatus, strict, equalAllowed, replay);
            if (rc) {
                report("sqluCheckObjectReplay", rc, intptr_t(view.utilityState), __LINE__);
                dump("TCB", tcb, kTcbDumpBytes < sizeof *tcb ? kTcbDumpBytes : sizeof *tcb);
                dump("Obj Desc", desc, sizeof *desc);
            }
        }
    }
    const int flushed = flushAndPurge(view, desc);
    if (!rc) rc = flushed;
    (void)sqldUnfixTCB(agent, tcb);  // the fix is released on every path once taken
    if (rc < 0) {
        report("Check object", rc, 0, __LINE__);
        dump("Object", object, kObjectRefBytes);
        dumpEdu();
    }
    return rc;
}

extern "C" int sqluCheckPoolUndo(sqle_agent_privatecb* agent, uint16_t poolId, int32_t* undo,
                                 SQLD_RECOV_INFO* recovery) {
    *undo = 1;
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    if (isRollForwardOfOtherPool(agent, view, poolId)) {
        *undo = 0;
        return 0;
    }
    const int rc = sqlbIsAllowed(view.globals, poolId, SQLB_ACCESS_WRITE);
    if (rc < 0) {
        noteUnreachable(agent, recovery, poolId, rc);
        *undo = 0;
    }
    return 0;
}
