// Action 24 in roll-forward: the delete phase of a resumed load with a
// copy is replayed between its start and end LSNs. The table spaces whose
// recovery point is the load's take the delete phase's start as their
// new point, the log between the two is read through the agent's
// asynchronous reader, and the loaded objects are written out.
//
// This engine's log keeps no data-manager records (a unit that changed
// pages cannot be rolled forward at all), so the reader meets no record a
// redo could apply; the records read are passed over.
#include <cstring>
#include <vector>

#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kReaderOptions = 2049;
constexpr uint32_t kFirstBuffer = 4096;
constexpr uint32_t kFlushOption = 1;

SQLB_OBJECT_DESC slotObject(const uint8_t* slots, int n) {
    SQLB_OBJECT_DESC d{};
    sqluSlotObject(slots, n, &d);
    return d;
}

// Steps 3 and 4: every record from the start to the end LSN read.
int readRange(sqle_agent_privatecb* agent, const SQLP_LSN& start, const SQLP_LSN& end, uint32_t* records) {
    std::vector<uint8_t> buffer(kFirstBuffer);
    if (int rc = sqlpALR_SetupAsyncCB(agent, kReaderOptions, &start, &end)) return rc;
    int rc = sqlpALR_AllocBuffers(agent);
    if (rc == 0) rc = sqlpALR_LoadReadBuffer(agent);
    SQLP_LSN current = start;
    while (rc == 0 && compareLsn(current, end) < 0) {
        uint32_t length = uint32_t(buffer.size());
        SQLP_LSN at{};
        const int read = sqlpALR_ReadLogRecs(agent, buffer.data(), &length, &at);
        if (read == int(SQLP_ALR_BUFFER_EMPTY)) {
            rc = sqlpALR_LoadReadBuffer(agent);
        } else if (read == int(SQLP_ALR_RECORD_TOO_LONG)) {
            buffer.resize(length);
        } else if (read) {
            (void)sqluLogErrData("LogHeader: ", buffer.data(), std::min<size_t>(32, buffer.size()), SQLT_LEVEL_ERROR);
            rc = read;
        } else {
            ++*records;
        }
        if (rc == 0 && sqlpALR_CurrentLSN(agent, &current) != 0) break;
    }
    (void)sqlpALR_DeallocBuffers(agent);
    (void)sqlpALR_DeleteRetrievedExtent(agent);
    return rc;
}

}  // namespace

extern "C" int sqluRedoLoadDeletePhase(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                       SQLD_RECOV_INFO* recovery) {
    if (recovery && (recovery->outcome & SQLU_RFW_STOP_MASK)) return 0;
    ObjectList list;
    if (int rc = readObjectList(entry + SQLU_DELETE_LIST_AT, &list)) return rc;
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    (void)sqlpgcle(agent);
    const SQLP_LSN start = getLsn(entry + SQLU_DELETE_START_AT), end = getLsn(entry + SQLU_DELETE_END_AT);
    std::vector<uint16_t> collected;
    int rc = 0;
    for (uint32_t i = 0; rc == 0 && i < list.poolCount; ++i) {
        const uint16_t pool = list.pools[i];
        int32_t status = 0, replay = 0;
        SQLP_LSN point{};
        int p = sqluCheckPoolReplay(agent, lsn, pool, &status, &replay, recovery);
        if (p == 0 && replay) p = sqlbGetPoolRecoveryLSN(view.globals, pool, &point);
        if (p) {
            report("Delete phase replay: pool check failed", p, pool, __LINE__);
            rc = handleBadPool(agent, pool, p, recovery);
            continue;
        }
        if (!replay || (compareLsn(point, *lsn) != 0 && compareLsn(point, start) != 0)) continue;
        if (compareLsn(point, *lsn) == 0) p = sqlbSetPoolRecoveryLSN(view.globals, pool, &start);
        if (p) rc = handleBadPool(agent, pool, p, recovery);
        else collected.push_back(pool);
    }
    uint32_t records = 0;
    if (rc == 0 && !collected.empty()) rc = readRange(agent, start, end, &records);
    for (uint16_t pool : collected) {
        if (rc) break;
        for (int n = 0; rc == 0 && n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
            const SQLB_OBJECT_DESC o = slotObject(entry + SQLU_DELETE_LIST_AT, n);
            if (o.objectId == 0 || o.poolId != pool || (n && !(sqluSlotFlags(entry + SQLU_DELETE_LIST_AT, n) & SQLU_SLOT_SELECT)))
                continue;
            SQLD_TCB* tcb = nullptr;
            SQLB_OBJECT_DESC desc;
            if ((rc = fixTable(agent, o, &tcb)) != 0) {
                report("fixTcbObj rc: ", rc, o.objectId, __LINE__);
                break;
            }
            if ((rc = objectDescriptor(agent, o, &desc)) == 0 && (rc = sqlbFlushObject(&desc, kFlushOption, view.globals)))
                report("flush rc: ", rc, o.objectId, __LINE__);
            (void)sqldUnfixTCB(agent, tcb);
        }
    }
    if (rc) {
        report("saved return code", rc, records, __LINE__);
        (void)sqluLogErrData("Delete end LSN", end.bytes, sizeof end.bytes, SQLT_LEVEL_ERROR);
        if (recovery) recovery->outcome = SQLU_RFW_FAILED;
    }
    return rc;
}
