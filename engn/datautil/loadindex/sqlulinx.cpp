// The index build phase: the mode, the indexes marked invalid while they
// are built, the ".rid" file of the rows that a unique index refuses, and
// the keys of the sort inserted index by index. REBUILD starts from an
// empty index object and sorts the keys of every row of the table;
// INCREMENTAL inserts the keys of the rows the load placed into the trees
// there are; DEFERRED leaves the indexes marked for a later rebuild. An
// index stays marked invalid until its build completed, so that a failed
// or interrupted build is redone by a RESTART or a later load.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ctllayout.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqlulpage.h"
#include "sqlulridder.h"
#include "sqluloadindex.h"
#include "sqlumdc.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulinx.C";
constexpr int32_t kMsgPending = 3346, kSqlInterrupted = -3005;
constexpr int32_t kStepFetch = 4, kStepComplete = 5;
// A build completed before a restart: the BUILD phase's end bit (bit 11 is
// the control file's no-initialisation bit here).
constexpr int kBitBuildDone = 19, kBitDeferred = 7, kBitInvalidated = 29, kBitRebuildDone = 27;
constexpr uint32_t kInterruptKeys = 1024;
// An index's free space when the catalogue gives none or a damaged one.
constexpr int32_t kDefaultFreeSpace = 10;

struct sqlca* caOf(sqlucacb* c) { return c->pSqlca; }

// The build runs on the agent's thread after the pipeline ended, so the
// application's interrupt is looked at here as well as the load's own mark.
bool buildInterrupted(sqlucacb* c, sqle_agent_privatecb* agent) {
    return __atomic_load_n(&c->interrupted, __ATOMIC_ACQUIRE) || (agent && sqleqint2(agent));
}

void pendingNotice(sqlucacb* c) {
    const char* t = "2";
    const uint16_t n = 1;
    (void)sqlulumw(c, kMsgPending, 1, &n, &t, "SQLULINX", caOf(c), 1);
}

int setBit(sqlucacb* c, int bit) {
    sqlulCtrlFileMgr* mgr = c->pLoadACB->ctlFileMgr;
    return mgr ? mgr->setFlag(bit, 1, 1) : 0;
}

bool bitSet(sqlucacb* c, int bit) {
    sqlulCtrlFileMgr* mgr = c->pLoadACB->ctlFileMgr;
    return mgr && mgr->image() && sqlulCtlTestBit(mgr->image(), bit);
}

// The load's place in the progress record that LOAD QUERY reads (phase
// word 10: 1 load, 2 build; words 6 and 7 the current and total index):
// the load-list element's live copy, or without one (the agent's end
// removed it) the control file's own.
constexpr uint32_t kPhaseLoad = 1, kPhaseBuild = 2;
void buildProgress(sqlucacb* c, uint32_t phase, uint32_t current, uint32_t total) {
    constexpr size_t kWordCurrent = 6, kWordTotal = 7, kWordPhase = 10;
    auto put = [&](uint8_t* progress) {
        std::memcpy(progress + 4 * kWordCurrent, &current, 4);
        std::memcpy(progress + 4 * kWordTotal, &total, 4);
        std::memcpy(progress + 4 * kWordPhase, &phase, 4);
    };
    sqlulacb* acb = c->pLoadACB;
    if (SQLU_LOAD_LIST_ELEM* e = acb->pListElt) {
        (void)sqloxltcEx(&e->latch);
        put(e->progress);
        e->word1 = phase;
        (void)sqloxultEx(&e->latch);
    } else if (sqlulCtrlFileMgr* mgr = acb->ctlFileMgr; mgr && mgr->image()) {
        uint8_t progress[SQLU_LOAD_PROGRESS_SIZE];
        std::memcpy(progress, mgr->image() + ctlfield::progress.offset, sizeof progress);
        put(progress);
        if (int rc = mgr->setCounters(progress, 1)) sqluReportErrToDiag("build progress", rc, 0, __LINE__, kModule);
    }
}

int engineFailure(sqlucacb* c, const char* what, int rc, int32_t value) {
    (void)sqluReportErrToDiag(what, rc, value, __LINE__, kModule);
    if (rc > 0) {
        const std::string token = std::to_string(rc).substr(0, 9);
        const char* t = token.c_str();
        (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &t, "SQLULINX", caOf(c), 1);
        return SQLU_SQLCODE_INTERNAL;
    }
    if (caOf(c)->sqlcode >= 0) (void)sqlulErrToSqlca(c, caOf(c), "SQLULINX", rc);
    return caOf(c)->sqlcode < 0 ? caOf(c)->sqlcode : rc;
}

// The key values of one index as the index manager takes them, with room
// for include columns an outside library hands back in its key data.
struct KeyArea {
    std::vector<sqlz_value> values;
    std::vector<std::vector<uint8_t>> bytes;
};

void prepareKey(const SQLD_TCB* t, const SQLD_IDEF& def, KeyArea& k) {
    k.values.assign(SQLD_IDEF_MAX_KEYS, sqlz_value{});
    k.bytes.assign(SQLD_IDEF_MAX_KEYS, {});
    for (uint32_t i = 0; i < def.keyCount && i < SQLD_IDEF_MAX_KEYS; ++i) {
        const SQLD_IDEF_KEY& key = def.keys[i];
        const SQLD_COLUMN& col = t->columns[key.column];
        k.values[i].type = col.type;
        k.values[i].length = col.length;
        k.values[i].codepage = t->codepage;
        const size_t n = col.type == SQLV_TYPE_DECIMAL ? size_t(sqlzPackedLength(col.length & 0xFF))
                                                        : size_t(col.length > 0 ? col.length : 0);
        k.bytes[i].assign(n + 1, 0);
        k.values[i].data = k.bytes[i].data();
    }
}

// The fetched key's row id: the data-manager sort's slot, or the key data
// of an outside library (page most significant byte first, then slot).
uint32_t fetchedRid(sqlulacb* acb, int32_t index) {
    if (acb->sortChoice == 0) return sqluDMSortFetchedRowId(static_cast<sqluDMSortCB*>(acb->sortHandle), index, nullptr);
    const uint8_t* d = acb->keyDataBuf;
    return (uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3]) << 8 | d[4];
}

}  // namespace

extern "C" int sqlulSetupRidFile(struct sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    if (acb->ridFile) return 0;
    if (!acb->ridFileName[0]) {
        // A name without room is refused, never cut.
        const size_t n = strnlen(acb->loadPath, sizeof acb->loadPath);
        if (n + 5 > sizeof acb->ridFileName) return SQLU_SQLCODE_TEMP_FILE;
        std::memcpy(acb->ridFileName, acb->loadPath, n);
        std::memcpy(acb->ridFileName + n, ".rid", 5);
    }
    void* block = nullptr;
    if (sqlogmblk(acb->memPool, sizeof(SQLU_RID_FILE), SQLO_MEM_CLEAR, &block) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI", caOf(c), 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    auto* f = static_cast<SQLU_RID_FILE*>(block);
    int32_t opened = 0;
    if (sqlulOpenMsgfile(acb->ridFileName, &f->handle, &opened, SQLUL_OPEN_CREATE) != 0 || !opened) {
        (void)sqlofmblkEx(f);
        if (caOf(c)->sqlcode >= 0) {
            const char* t[3] = {"TEMP_FILE", "1", acb->ridFileName};
            (void)sqlulumw(c, SQLU_SQLCODE_TEMP_FILE, 3, nullptr, t, "SQLULINI", caOf(c), 1);
        }
        return SQLU_SQLCODE_TEMP_FILE;
    }
    f->ca = caOf(c);
    const SQLD_TCB* t = c->tableTCB;
    sqluInitRIDBlock(f, uint16_t(t->poolId), uint16_t(t->tableId), 0);
    acb->ridFile = f;
    return 0;
}

extern "C" int sqlulAddDupRid(struct sqlucacb* c, uint32_t rid, uint32_t indexId) {
    sqlulacb* acb = c->pLoadACB;
    if (!acb->ridFile) return SQLU_SQLCODE_INTERNAL;
    if (sqluAddRIDEntry(acb->ridFile, rid, indexId) != 0) {
        (void)sqluReportErrToDiag("Err writing to ridfile", SQLU_SQLCODE_RIDFILE, int32_t(rid), __LINE__, kModule);
        return SQLU_SQLCODE_RIDFILE;
    }
    ++acb->ridFileCount;
    return 0;
}

extern "C" int sqlulFlushRidList(struct sqlucacb* c) {
    SQLU_RID_FILE* f = c->pLoadACB->ridFile;
    uint32_t count = 0;
    if (!f) return 0;
    std::memcpy(&count, f->block + 12, sizeof count);
    if (count == 0) return 0;
    if (sqluWriteRIDFile(f) != 0) {
        (void)sqluReportErrToDiag("Err writing to ridfile", SQLU_SQLCODE_RIDFILE, 0, __LINE__, kModule);
        return SQLU_SQLCODE_RIDFILE;
    }
    return 0;
}

extern "C" int sqlulMarkIndexes(struct sqlucacb* c, int32_t invalid) {
    SQLD_TCB* t = c->tableTCB;
    if (!t || !t->indexDesc.objectId || !c->pDbCB || !c->pDbCB->globals) return 0;
    if (invalid)
        if (int rc = setBit(c, kBitInvalidated)) return rc;
    SQLB_OBJECT_DESC object = t->indexDesc;
    object.kind = SQLB_OBJ_INDEX;
    if (int rc = kvtIndexSetInvalid(c->pDbCB->globals, &object, invalid))
        return engineFailure(c, invalid ? "sqlulInvalidateIndexes" : "sqlulValidateIndexes", rc, 0);
    return 0;
}

extern "C" int32_t sqlulIndexFreeSpace(int lookup, int32_t catalogue) {
    if (lookup == 0 && catalogue >= 0 && catalogue <= 100) return catalogue;
    return kDefaultFreeSpace;
}

// The empty root of one index with the free space and minimum percent used
// the catalogue gives it, so that a rebuilt index keeps what its CREATE
// INDEX asked for.
extern "C" int sqluliixFormatRoot(struct sqlucacb* c, sqle_agent_privatecb* agent, const SQLD_IDEF* def) {
    const SQLD_TCB* t = c->tableTCB;
    SQLB_OBJECT_DESC object{};
    SQLI_IXCB block{};
    if (int rc = sqlulIndexBlockOf(c, def, &object, &block, 0)) return rc;
    sqlrg_pd pd{};
    pd.poolId = uint16_t(t->poolId);
    pd.tableId = uint16_t(t->tableId);
    int32_t free = -1, level2 = -1, minPct = 0;
    const int lookup = sqlrl_find_index_pd(agent, &pd, def->indexId, &free, &level2, &minPct);
    block.pctFree = sqlulIndexFreeSpace(lookup, free);
    // -1 is the catalogue's "not given"; anything else outside 0-100 is damage worth a line.
    if (lookup != 0 || free > 100 || free < -1)
        (void)sqluReportErrToDiag("INX freespace", free, def->indexId, __LINE__, kModule);
    if (lookup != 0 || minPct < 0 || minPct > 99) {
        (void)sqluReportErrToDiag("INX Minpctused", minPct, def->indexId, __LINE__, kModule);
        minPct = 0;
    }
    block.minPctUsed = minPct;
    return kvtIndexCreate(agent, &block);
}

extern "C" int sqluliix(struct sqlucacb* c, struct squeduessentials* essentials) {
    SQLD_TCB* t = c->tableTCB;
    sqle_agent_privatecb* agent = essentials && essentials->agent ? essentials->agent : c->pAgentCB;
    SQLB_GLOBALS* globals = c->pDbCB ? c->pDbCB->globals : nullptr;
    if (!t || !globals) return SQLU_SQLCODE_INTERNAL;
    sqlulacb* acb = c->pLoadACB;
    const int32_t cpState = acb->cpState;
    acb->cpState = 1;
    SQLB_OBJECT_DESC object = t->indexDesc;
    object.kind = SQLB_OBJ_INDEX;
    kvtIndexForgetBlocks();
    int rc = kvtIndexFormatObject(globals, &object, nullptr);
    if (rc == 0) rc = kvtIndexSetInvalid(globals, &object, 1);
    for (uint32_t i = 0; rc == 0 && i < t->indexCount; ++i) rc = sqluliixFormatRoot(c, agent, &t->indexDefs[i]);
    kvtIndexForgetBlocks();
    acb->cpState = cpState;
    return rc ? engineFailure(c, "sqluliix", rc, 0) : 0;
}

void (*sqlulIndexKeyHook)(struct sqlucacb* cacb, uint64_t keys) = nullptr;

// The sorted keys of index `pos` into its tree; duplicates of a unique
// index into the ".rid" file. The interrupt is looked at every 1024 keys.
extern "C" int sqlulInsertSortedKeys(struct sqlucacb* c, sqle_agent_privatecb* agent, int32_t pos,
                                     uint64_t* inserted) {
    sqlulacb* acb = c->pLoadACB;
    SQLD_TCB* t = c->tableTCB;
    const SQLD_IDEF& def = t->indexDefs[pos];
    SQLB_OBJECT_DESC object{};
    SQLI_IXCB block{};
    if (int rc = sqlulIndexBlockOf(c, &def, &object, &block, 1)) return engineFailure(c, "sqlulInxPrep", rc, def.indexId);
    KeyArea key;
    prepareKey(t, def, key);
    const uint32_t ordering = block.partCount;
    uint64_t keys = 0;
    for (;;) {
        const int rc = acb->sortFuncs.fetch(acb->sortHandle, key.values.data(), acb->keyDataBuf, nullptr, pos);
        if (rc == SQLU_SORT_END) break;
        const uint32_t rid = fetchedRid(acb, pos);
        if (rc == SQLU_SORT_DUPLICATE) {
            // Equal to a key already offered: the row is a duplicate, recorded once.
            if (int dup = sqlulAddDupRid(c, rid, def.indexId)) return dup;
            continue;
        }
        if (rc != 0) {
            (void)sqluReportErrToDiag("sort", rc, pos, __LINE__, kModule);
            (void)sqlulSortSqlca(c, kStepFetch, rc, caOf(c));
            return rc < 0 ? rc : SQLU_SQLCODE_INTERNAL;
        }
        if (acb->sortChoice == 1 && def.keyCount > ordering) {
            key_data_info info{acb->keyDataBuf, uint32_t(*sqluSortKeyDataLength(acb->keyDataBuf)), t};
            if (int inc = sqluGetIncColsFromKeydata(&info, &def, 0, -1, key.values.data()))
                return engineFailure(c, "sqluGetIncColsFromKeydata", inc, def.indexId);
        }
        // The cell's block index of a table with dimensions learns whether
        // the key's block is full (not with PAGEFREESPACE, whose pages keep room).
        SQLI_KEYDATA keyData{rid, 0};
        if (t->dimensionCount && (def.flags & SQLD_IDEF_BLOCK) &&
            !(c->fileTypeMods && c->fileTypeMods->pageFreeSpace > 0))
            if (int full = sqluMDCSetFullBit(nullptr, t, &keyData, def.flags))
                return engineFailure(c, "sqluMDCSetFullBit", full, int32_t(rid));
        const int added = sqliaddk(agent, &block, key.values.data(), rid, keyData.flags);
        KVT_KILLPOINT("loadindex.key");
        if (added == int(SQLI_DUPLICATE_KEY)) {
            if (int dup = sqlulAddDupRid(c, rid, def.indexId)) return dup;
        } else if (added != 0) {
            return engineFailure(c, "sqliaddk returns unexpected RC: ", added, int32_t(rid));
        }
        ++keys;
        if (sqlulIndexKeyHook) sqlulIndexKeyHook(c, keys);
        if (keys % kInterruptKeys == 0 && buildInterrupted(c, agent)) {
            (void)sqluReportErrToDiag("Index build was interrupted!", kSqlInterrupted, int32_t(keys), __LINE__, kModule);
            (void)sqlulumw(c, kSqlInterrupted, 0, nullptr, nullptr, "SQLULINX", caOf(c), 1);
            return kSqlInterrupted;
        }
    }
    if (inserted) *inserted += keys;
    return 0;
}

// The keys of the rows before `endRid` (those the table had before the
// load, whose pages the load leaves as they were), read through the data
// manager.
extern "C" int sqlulScanTableKeys(struct sqlucacb* c, sqle_agent_privatecb* agent, uint32_t endRid) {
    SQLD_TCB* t = c->tableTCB;
    std::vector<sqlz_value> row(t->columnCount);
    SQLD_SCAN* scan = nullptr;
    if (endRid == 0) return 0;
    if (int rc = sqldScanOpen(agent, t, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan)) return engineFailure(c, "sqldScanOpen", rc, 0);
    int rc = 0;
    for (SQLD_ROW r{}; rc == 0;) {
        rc = sqldRowFetch(scan, &r);
        if (rc == int(SQLD_NO_MORE_ROWS) || (rc == 0 && r.rid >= endRid)) {
            rc = 0;
            break;
        }
        if (rc == 0) rc = sqlulGenIndexKeys(c, row.data(), r.rid, r.record, r.length, 0);
    }
    (void)sqldmclo(scan);
    return rc < 0 || rc == 0 ? rc : engineFailure(c, "Error calling prefetching index keys.", rc, 0);
}

extern "C" int sqlulIndexBuild(struct sqlucacb* c, struct squeduessentials* essentials, uint32_t startPages,
                               uint32_t endPages) {
    sqlulacb* acb = c->pLoadACB;
    SQLD_TCB* t = c->tableTCB;
    sqle_agent_privatecb* agent = essentials && essentials->agent ? essentials->agent : c->pAgentCB;
    // The load phase ends here, unless a RESTART began after it.
    const SQLU_REQ_STATE* req = c->pReqState;
    if (!(req && req->action == SQLU_ACTION_RESTART && req->restartPhase != 'L')) {
        buildProgress(c, kPhaseLoad, 0, t ? t->indexCount : 0);
        if (int rc = sqlulPhaseMessage(c, "LOAD", 0, caOf(c)); rc < 0) return rc;
    }
    if (!t || t->indexCount == 0) {
        pendingNotice(c);
        return 0;
    }
    buildProgress(c, kPhaseBuild, 0, t->indexCount);
    (void)sqlulPhaseMessage(c, "BUILD", 1, caOf(c));
    // A build completed before a restart is not done again, unless its
    // indexes were marked invalid when this load began: the unit of work
    // that built them went back (a kill in the delete phase).
    if (bitSet(c, kBitBuildDone) && acb->indexInvalidAtStart <= 0) return sqlulPhaseMessage(c, "BUILD", 0, caOf(c));
    int32_t mode = SQLU_INDEX_REBUILD;
    if (int rc = sqlulChooseIndexMode(c, &mode, agent, startPages, endPages)) return rc;
    acb->indexMode = mode;
    if (mode != SQLU_INDEX_REBUILD) pendingNotice(c);
    if (mode == SQLU_INDEX_DEFERRED) {
        (void)sqluLogLoadInfo(SQLU_COMPONENT, 0, 1, "Load v6 deferred indexing...", nullptr, 0, SQLT_LEVEL_INFO);
        if (int rc = setBit(c, kBitDeferred)) return rc;
        if (int rc = sqlulMarkIndexes(c, 1)) return rc;
        return sqlulPhaseMessage(c, "BUILD", 0, caOf(c));
    }
    if (int rc = sqlulSetupRidFile(c)) return rc;
    if (int rc = sqlulMarkIndexes(c, 1)) return rc;
    int rc = 0;
    if (mode == SQLU_INDEX_REBUILD) {
        (void)sqluLogLoadInfo(SQLU_COMPONENT, 0, 1, "inx rebuild...", nullptr, 0, SQLT_LEVEL_INFO);
        // The sort holds the load's rows; the rows there were join them.
        if ((rc = sqlulScanTableKeys(c, agent, startPages << 8)) == 0) rc = sqluliix(c, essentials);
        KVT_KILLPOINT("loadindex.reset");
    } else {
        (void)sqluLogLoadInfo(SQLU_COMPONENT, 0, 1, "Load v6 incremental indexing...", nullptr, 0, SQLT_LEVEL_INFO);
    }
    if (rc == 0 && (rc = acb->sortFuncs.complete(acb->sortHandle)) != 0) {
        (void)sqluReportErrToDiag("Sort complete.", rc, 0, __LINE__, kModule);
        (void)sqlulSortSqlca(c, kStepComplete, rc, caOf(c));
    }
    uint64_t keys = 0;
    for (uint32_t i = 0; rc == 0 && i < t->indexCount; ++i) {
        buildProgress(c, kPhaseBuild, i + 1, t->indexCount);
        if (buildInterrupted(c, agent)) rc = kSqlInterrupted;
        else rc = sqlulInsertSortedKeys(c, agent, int32_t(i), &keys);
    }
    const int flushed = sqlulFlushRidList(c);
    if (rc == 0) rc = flushed;
    if (rc == 0 && c->pDbCB && c->pDbCB->globals) {
        SQLB_OBJECT_DESC object = t->indexDesc;
        object.kind = SQLB_OBJ_INDEX;
        if (int f = sqlbFlushObject(&object, 0, c->pDbCB->globals)) rc = engineFailure(c, "sqlbFlushObject", f, 0);
    }
    if (rc == 0 && mode == SQLU_INDEX_REBUILD) rc = setBit(c, kBitRebuildDone);
    if (rc == 0) rc = sqlulMarkIndexes(c, 0);
    if (rc == 0) rc = sqlulPhaseMessage(c, "BUILD", 0, caOf(c));
    return rc;
}
