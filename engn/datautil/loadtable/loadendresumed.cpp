// sqluLoadTableEndResumed: the end of a load resumed after its load phase
// (the driver's phase word 6, the delete phase, or 8). What load end took
// from its caller comes from the lifeboat (the copy flag, the source list,
// the action); the entries are queued in the resumed order, the page 0
// record always reads the control file, and a load with a copy also
// queues the replay range of its delete phase (kind 24).
#include <cstring>
#include <vector>

#include "sqluvhf.h"
#include "imageformat.h"
#include "kvtexport.h"
#include "loadend.h"
#include "sqlu.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFunction = 546;
constexpr int32_t kSqlInternal = -3012;

std::vector<uint8_t> listEntry(const uint8_t* list, uint32_t at = 0) {
    std::vector<uint8_t> e(SQLU_ENTRY_SIZE, 0);
    std::memcpy(e.data() + at, list, SQLU_LIST_SIZE);
    return e;
}

int resumedSteps(EndContext& c, uint8_t* mediaHeader) {
    sqlu_loadapi_load_cb* lb = c.lb;
    const bool recoverable = sqluvtl::recoverable(c.agent);
    if (!lb->tcbFixed || !lb->tcb || !(lb->tcb->flags & SQLD_TCB_LOAD_PENDING)) {
        setSqlcode(c.ca, kSqlInternal, kPendingProbeName);
        return fail(c.f, kSqlInternal, "Incorrect table state at end of load", 20);
    }
    if (int rc = c.readControlFile(3, 270)) return rc;
    if (c.shadowExists)
        if (int rc = c.rebuildShadow()) return rc;
    if (c.o.online)
        if (int rc = c.upgradeOnlineLock(false)) return rc;
    if (int rc = sqlp_get_log_filepath_for_lsn(c.agent, 1, lb->logTailFile))
        return c.mapped(rc, "Failed to get log filepath for lsn.", 30);
    if (lb->tcb->flags & SQLD_TCB_MDC)
        if (int rc = sqluMDCLoadEndRepair(c.agent, lb->tcb, c.action, c.terminate(), c.initialPages))
            return c.mapped(rc, "Unable to clear load bits.", 36);
    uint8_t list[SQLU_LIST_SIZE];
    buildObjectList(lb, list);
    if (mediaHeader) lb->mediaHeader = mediaHeader;
    if (c.copy)
        if (int rc = c.buildCopyEntry(list, &lb->startLsn)) return rc;
    // The load's time: the copy's header says it with a copy, else the control file.
    char loadTime[16] = {};
    std::memcpy(loadTime, c.startTime, 15);
    if (c.copy && lb->mediaHeader) {
        SQLU_MEDIA_HEADER header{};
        std::memcpy(header.bytes, lb->mediaHeader, sizeof header.bytes);
        sqluMediaHeaderFields fields;
        sqluGetMediaHeader(header, fields);
        std::memcpy(loadTime, fields.timestamp, 14);
    }
    if (c.action != 'A')
        if (int rc = c.buildHistory(list, loadTime)) return rc;
    if (int rc = c.queueObjectEntries(list, 110)) return rc;
    if (recoverable && !c.copy) {
        std::vector<uint8_t> e = listEntry(list);
        if (int rc = c.queue(SQLU_PENDING_CLEAR_IN_PROGRESS, e.data(), SQLU_ENTRY_SIZE, 120)) return rc;
    }
    if (c.copy) {
        if (int rc = c.queue(SQLU_PENDING_COPY, c.copyEntry.data(), uint32_t(c.copyEntry.size()), 130)) return rc;
    } else if (!c.o.nonRecoverable) {
        std::vector<uint8_t> e = listEntry(list);
        if (int rc = c.queue(SQLU_PENDING_NO_COPY, e.data(), SQLU_ENTRY_SIZE, 135)) return rc;
    }
    if (int rc = c.resetPseudoInsertLsn()) return rc;
    if (c.shadowExists)
        if (int rc = c.queueSwitch(140, 150)) return rc;
    if (c.indexCopyPool)
        if (int rc = c.queueIndexCopy(158)) return rc;
    if (int rc = sqluWritePage0Update(c.agent, c.action, &lb->tcb->dataObject, 1, c.metaRoot, lb))
        return c.mapped(rc, "Failed to write page 0 update to pending list.", 160);
    c.queued.push_back(SQLU_PENDING_PAGE0);
    if (int rc = c.clearLoadPending()) return rc;
    if (c.copy) {
        std::vector<uint8_t> e = listEntry(list, SQLU_DELETE_LIST_AT);
        putLsn(e.data() + SQLU_DELETE_START_AT, lb->startLsn);
        putLsn(e.data() + SQLU_DELETE_END_AT, lb->endLsn);
        if (int rc = c.queue(SQLU_PENDING_DELETE_PHASE, e.data(), SQLU_ENTRY_SIZE, 165)) return rc;
    }
    if (int rc = c.queueFiles(list, 90, 230, 240)) return rc;
    if (int rc = sqluFlushPurgeTable(c.agent, lb->tcb, 0)) {
        c.mapped(rc, "Flush/Purge attempt failed", 250);
        return c.ca->sqlcode < 0 ? c.ca->sqlcode : 0;
    }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqluLoadTableEndResumed(const char* schema, const char* table,
                                                  const SQLU_LOAD_TABLE_OPTIONS* options, uint8_t* mediaHeader,
                                                  sqlu_media_list* copyList, uint16_t poolId, uint16_t tableId,
                                                  sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                                                  sqlu_loadapi_load_cb* lifeboat, sqlca* ca) {
    if (!schema || !table || !options || !agent || !lifeboat || !ca) return SQLO_CALL_FAILED;
    EndContext c{schema, table, *options, char(lifeboat->operationType), lifeboat->copyFlag, agent, globals, lifeboat,
                 poolId, tableId, ca};
    c.indexCopyPool = options->indexCopyPoolId;
    if (copyList) lifeboat->copyList = copyList;
    const int rc = resumedSteps(c, mediaHeader);
    c.exit(kFunction, true);
    return rc;
}
