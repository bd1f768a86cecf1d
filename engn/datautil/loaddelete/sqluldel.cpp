// sqlulDeletePhase: the load's delete phase on the load agent (its action
// 6). It sets up a common control block of its own (the phase also runs
// for a load restarted in this phase), writes the phase's start record,
// removes every row the RID and DLR files name (an exception row first
// when the load names an exception table), reports the count with 3509
// and writes the end record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "ctllayout.h"
#include "kvtfault.h"
#include "sqlucodepage.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluldel.h"
#include "sqlulcb.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqluldel.C";
constexpr int32_t kSqlcodeListOrCtl = -3012;
constexpr int32_t kDeletedMessage = 3509;
constexpr uint32_t kDeleteStartRecord = SQLP_LR_DELETE_PHASE_START, kDeleteEndRecord = SQLP_LR_DELETE_PHASE_END;
constexpr uint16_t kDeletePhaseFlag = 128;
constexpr uint32_t kPhaseWordDelete = 3;
// The 32-bit words of the load's progress record (the control file's, and
// the load-list element's live copy) the phase keeps.
constexpr size_t kProgressAt = 48;  // the control file's progress record
constexpr size_t kWordDeleted = 5, kWordPhase = 10, kWordRidPages = 16, kWordRidPagesDone = 17;

uint32_t word(const SQLU_LOAD_LIST_ELEM* e, size_t i) {
    uint32_t v = 0;
    std::memcpy(&v, e->progress + 4 * i, sizeof v);
    return v;
}
void setWord(SQLU_LOAD_LIST_ELEM* e, size_t i, uint32_t v) { std::memcpy(e->progress + 4 * i, &v, sizeof v); }

struct Phase {
    sqle_agent_privatecb* agent;
    SQLD_TCB* tcb;
    sqlca* ca;
    sqlucacb* c = nullptr;
    sqlulacb* acb = nullptr;
    SQLU_DELETE_PARMS* parms = nullptr;
};

bool failed(const sqlca* ca) { return ca->sqlcode < 0; }

void message(Phase& p, int32_t sqlcode, int32_t count, const char* const* tokens, const char* probe) {
    if (failed(p.ca) && sqlcode < 0) return;  // the first failure stays
    (void)sqlulumw(p.c, sqlcode, count, nullptr, tokens, probe, p.ca, 1);
}

void tempFileMessage(Phase& p, const char* reason, const char* name) {
    const char* t[3] = {"TEMP_FILE", reason, name};
    sqluReportErrToDiag(name, SQLU_SQLCODE_TEMP_FILE, 0, __LINE__, kModule);
    message(p, SQLU_SQLCODE_TEMP_FILE, 3, t, SQLULDEL_PROBE);
}

int engineFailure(Phase& p, const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    (void)sqlulErrToSqlca(p.c, p.ca, "sqluldel", rc);
    return rc;
}

void listFailure(Phase& p, const char* text) {
    sqluReportErrToDiag(text, kSqlcodeListOrCtl, 0, __LINE__, kModule);
    if (!failed(p.ca)) {
        p.ca->sqlcode = kSqlcodeListOrCtl;
        sqluCopyProbe(p.ca->sqlerrp, "SQLULIND");
    }
}

// InitDelete: the control blocks, the load-list element, the message file
// and the control file. 0 or the failure's code (the sqlca set).
int initDelete(Phase& p) {
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlucacb) + sizeof(sqlulacb), SQLO_MEM_CLEAR, &block)) {
        message(p, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, SQLULDEL_PROBE);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    p.c = static_cast<sqlucacb*>(block);
    p.acb = reinterpret_cast<sqlulacb*>(p.c + 1);
    std::memcpy(p.c->eyeCatcher, "SQLUCACB", 8);
    p.c->pLoadACB = p.acb;
    p.c->pAgentCB = p.c->pAgentRef = p.agent;
    p.c->pSqlca = p.ca;
    p.c->tableTCB = p.tcb;
    p.c->pDbCB = p.agent->database;
    p.c->indexCount = int32_t(p.tcb->indexCount);
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    const int found = p.c->pDbCB ? sqlullstFind(p.c->pDbCB, uint16_t(p.tcb->poolId), uint16_t(p.tcb->tableId), 1, &e)
                                 : SQLO_CALL_FAILED;
    if (e) (void)sqloxultEx(&e->latch);
    if (p.c->pDbCB) sqlullstRelease(p.c->pDbCB);
    if (found != 0 || !e) {
        listFailure(p, found ? "InitDelete, find list element error!" : "InitDelete, do not find list element!");
        return kSqlcodeListOrCtl;
    }
    p.acb->pListElt = e;
    e->word1 = kPhaseWordDelete;
    if (sqluReadLocFile(p.acb->loadPath, uint16_t(p.tcb->poolId), uint16_t(p.tcb->tableId), p.agent) != 0) {
        listFailure(p, "InitDelete, temporary path");
        return kSqlcodeListOrCtl;
    }
    const size_t n = strnlen(p.acb->loadPath, sizeof p.acb->loadPath);
    if (n + 5 > sizeof p.acb->msgFileName || n + 5 > sizeof p.acb->ridFileName) {
        tempFileMessage(p, SQLULDEL_REASON_OPEN, p.acb->loadPath);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    std::snprintf(p.acb->msgFileName, sizeof p.acb->msgFileName, "%s.msg", p.acb->loadPath);
    std::snprintf(p.acb->ridFileName, sizeof p.acb->ridFileName, "%s.rid", p.acb->loadPath);
    if (sqlulOpenMsgfile(p.acb->msgFileName, &p.acb->msgFileHandle, &p.acb->msgFileOpen, SQLUL_OPEN_APPEND) != 0 ||
        !p.acb->msgFileOpen) {
        p.acb->msgFileOpen = 0;
        tempFileMessage(p, SQLULDEL_REASON_OPEN, p.acb->msgFileName);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    void* m = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlulCtrlFileMgr), SQLO_MEM_CLEAR, &m)) {
        message(p, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, SQLULDEL_PROBE);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    auto* mgr = new (m) sqlulCtrlFileMgr();
    p.acb->ctlFileMgr = mgr;
    char minName[SQLU_NAME_SIZE];
    sqluGetMinFileName(minName, uint16_t(p.tcb->poolId), uint16_t(p.tcb->tableId), p.agent);
    int rc = mgr->init(nullptr, nullptr, p.acb->loadPath, 0, minName);
    if (rc == 0) rc = mgr->create(SQLUL_OPEN_CONTROL, uint16_t(p.tcb->poolId), uint16_t(p.tcb->tableId), ' ', 0, 0,
                                  nullptr, nullptr, nullptr);
    if (rc != 0) {
        int32_t code = 0;
        (void)mgr->reportError(rc, p.ca, &code);
        listFailure(p, "InitDelete, control file");
        return code < 0 ? code : kSqlcodeListOrCtl;
    }
    // The element's progress starts as the control file has it (the phase
    // lines write the element's back), with the phase's own words.
    (void)sqloxltcEx(&e->latch);
    std::memcpy(e->progress, mgr->image() + kProgressAt, sizeof e->progress);
    setWord(e, kWordPhase, kPhaseWordDelete);
    setWord(e, kWordDeleted, 0);
    (void)sqloxultEx(&e->latch);
    // A shadow index switch record: the builds of this engine make no
    // shadow index, so a record means a control file of another load.
    if (sqlulCtlGetShadowInfo(mgr->image(), 1)) {
        listFailure(p, "InitDelete, shadow index switch record without a shadow index");
        return kSqlcodeListOrCtl;
    }
    return 0;
}

// The engine's answer of a log step: memory-class codes are the load's out
// of memory, others mapped; 0 or the code.
int logFailure(Phase& p, int rc, const char* probe) {
    sqluReportErrToDiag("delete phase log record", rc, 0, __LINE__, kModule);
    if (sqlzIsMemoryShortage(rc) && uint32_t(rc) != 0x8B0F0003u) {
        message(p, SQLU_SQLCODE_NO_MEMORY, 1, &probe, probe);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    (void)sqlulErrToSqlca(p.c, p.ca, probe, rc);
    return p.ca->sqlcode < 0 ? p.ca->sqlcode : 0;
}

int logRecord(Phase& p, uint32_t kind, const char* probe) {
    SQLP_LSN lsn{};
    int rc = sqlpSpReq(p.agent, 2);
    if (rc == 0) rc = sqlpWriteLR(p.agent, 0, 0, kind, 0, 0, nullptr, 0, &lsn);
    if (rc == 0) rc = sqlpSpEnd(p.agent, 2, 0);
    if (rc != 0) return logFailure(p, rc, probe);
    if (p.parms) (kind == kDeleteStartRecord ? p.parms->startLsn : p.parms->endLsn) = lsn;
    return 0;
}

uint64_t deletedCount(const Phase& p) { return word(p.acb->pListElt, kWordDeleted); }

void countsOut(Phase& p) {
    if (p.parms) p.parms->deletedRows = deletedCount(p);
}

int deleteStart(Phase& p) {
    if (int rc = sqlulPhaseMessage(p.c, "DELETE", 1, p.ca); rc < 0 || failed(p.ca)) return rc < 0 ? rc : p.ca->sqlcode;
    if (int rc = logRecord(p, kDeleteStartRecord, "SQLUDELS")) return rc;
    if (int rc = sqlpSetLrecFlags(p.agent, kDeletePhaseFlag)) return logFailure(p, rc, "SQLUDELS");
    countsOut(p);
    return 0;
}

int deleteEnd(Phase& p) {
    (void)sqlpResetLrecFlags(p.agent, kDeletePhaseFlag);
    if (int rc = logRecord(p, kDeleteEndRecord, "SQLUDELE")) return rc;
    if (int rc = sqlulPhaseMessage(p.c, "DELETE", 0, p.ca); rc < 0 || failed(p.ca)) return rc < 0 ? rc : p.ca->sqlcode;
    countsOut(p);
    return 0;
}

// Every entry of one file, each block checked before it is used.
int readAll(Phase& p, sqlulRidDlrReader& r, std::vector<sqlulDelEntry>& out) {
    for (;;) {
        const char* reason = nullptr;
        const int rc = r.next(out, &reason);
        if (rc == 1) {
            ++p.acb->pListElt->word4;  // the temporary-file reads
            continue;
        }
        if (rc == 0) return 0;
        tempFileMessage(p, reason, r.name().c_str());
        return rc;
    }
}

// One listed row: fetched, copied into the exception table, deleted, counted.
int removeRow(Phase& p, const sqlulDelRow& row, SQLD_TCB* exception, const uint8_t* stamp, std::vector<uint8_t>& record,
              sqlulExceptionRow& excp) {
    uint32_t length = 0;
    int rc = sqldFetchDirect(p.agent, p.tcb, row.rid, record.data(), uint32_t(record.size()), &length);
    if (rc == int(SQLD_RECORD_NOT_FOUND)) return 0;  // deleted by an earlier run of the phase
    if (rc < 0) return engineFailure(p, "sqldFetchDirect() failed", rc);
    // The violation text: the exception row's, and the delete's request
    // text (its link-column list names the DATALINK columns that keep their links).
    const std::string text = exception || p.tcb->datalinkColumnCount ? sqlulViolationText(row) : std::string();
    if (exception) {
        if ((rc = sqlulBuildExceptionRow(p.agent, p.tcb, exception, record.data(), length, stamp, text, &excp)) != 0) {
            if (rc == int(SQLD_BAD_DATA_PAGE))
                (void)sqldMarkObjInErr(p.agent, p.tcb, SQLB_OBJ_DATA, 0, SQLU_COMPONENT, 0, __LINE__);
            return engineFailure(p, "exception row", rc);
        }
        uint32_t placed = 0;
        if ((rc = sqldRowInsert(p.agent, exception, excp.pointers.data(), uint32_t(excp.pointers.size()), &placed)))
            return engineFailure(p, "sqldRowInsert() failed", rc);
    }
    KVT_KILLPOINT("deletephase.row");
    // The phase's cursor on the row, listed while it deletes, so that other
    // cursors of the table on the row lose their position.
    SQLD_CCB cursor;
    (void)sqldCursorInit(p.tcb, &cursor);
    cursor.rid = row.rid;
    cursor.positionFlags = SQLD_CCB_POS_ON_ROW;
    cursor.record = record.data();
    cursor.recordLength = length;
    (void)sqldCursorAttach(&cursor);
    p.agent->requestText = text.empty() ? nullptr : text.c_str();
    rc = sqluLoadDelete(p.agent, &cursor, 0, nullptr);
    p.agent->requestText = nullptr;
    (void)sqldCursorDetach(&cursor);
    if (rc != 0) return engineFailure(p, "sqluLoadDelete() failed", rc);
    setWord(p.acb->pListElt, kWordDeleted, word(p.acb->pListElt, kWordDeleted) + 1);
    return 0;
}

// The data pages of the rows ahead, read in one request per run of pages
// the rows come close together in (as a sequential reader's): the rows
// come in row-id order, so their pages ascend, and the purge before the
// phase (freshTable) left none of them cached. A row whose next rows lie
// further away reads its page alone, through its fetch.
class DataReadAhead {
public:
    DataReadAhead(Phase& p, const std::vector<sqlulDelRow>& rows) : p_(p), rows_(rows) {
        globals_ = p.agent->database ? p.agent->database->globals : nullptr;
        if (!globals_ || kvtStoragePoolPrefetchSize(globals_, uint16_t(p.tcb->dataObject.poolId), &window_))
            window_ = 0;
    }
    void before(size_t row) {
        if (window_ < 2) return;
        const uint32_t page = rows_[row].rid >> SQLD_RID_SLOT_BITS;
        if (page < readTo_) return;
        // The last page within the window that one of the next rows lies on.
        uint32_t last = page;
        for (size_t i = std::max(row + 1, next_); i < rows_.size(); ++i) {
            const uint32_t at = rows_[i].rid >> SQLD_RID_SLOT_BITS;
            if (at - page >= window_) break;
            last = at;
            next_ = i;
        }
        if (last > page) (void)kvtStoragePrefetch(globals_, &p_.tcb->dataObject, page, last - page + 1, SQLB_PREFETCH_WAIT);
        readTo_ = last + 1;
    }

private:
    Phase& p_;
    const std::vector<sqlulDelRow>& rows_;
    SQLB_GLOBALS* globals_ = nullptr;
    uint32_t window_ = 0;  // pages a request reads at most: the pool's prefetch size
    uint32_t readTo_ = 0;
    size_t next_ = 0;
};

// The table's index object read whole, in requests of the pool's prefetch
// size, before the first row goes, when the rows are many enough that
// their key deletes reach most of its leaves anyway (at least a quarter as
// many rows as the object has pages) and the object fits in a quarter of
// the cache its pool reads through (so that its pages stay beside the
// phase's changes). The index build leaves none of its pages cached, and
// each key delete would otherwise read its leaf alone. Only a speed-up: a
// page not read here is read by its fix.
void readIndexAhead(Phase& p, size_t rows) {
    SQLB_GLOBALS* globals = p.agent->database ? p.agent->database->globals : nullptr;
    const SQLB_OBJECT_DESC& index = p.tcb->indexDesc;
    if (!globals || p.tcb->indexCount == 0 || index.objectId == 0) return;
    uint32_t pages = 0, frames = 0, chunk = 0;
    if (sqlbGetObjSize(globals, &index, p.tcb->pageSize ? p.tcb->pageSize : 4096, &pages) != 0 ||
        kvtStoragePoolCacheFrames(globals, index.poolId, &frames) != 0 ||
        kvtStoragePoolPrefetchSize(globals, index.poolId, &chunk) != 0)
        return;
    if (pages == 0 || chunk < 2 || rows < pages / 4 || pages > frames / 4) return;
    for (uint32_t at = 0; at < pages; at += chunk)
        (void)kvtStoragePrefetch(globals, &index, at, std::min(chunk, pages - at), SQLB_PREFETCH_WAIT);
}

// Steps 4 to 9: the files read, the rows removed, the count reported.
int removeRows(Phase& p) {
    const uint16_t pool = uint16_t(p.tcb->poolId), table = uint16_t(p.tcb->tableId);
    std::vector<sqlulDelEntry> rids, dlrs;
    sqlulRidDlrReader ridFile(0, pool, table), dlrFile(1, pool, table);
    ridFile.open(p.acb->ridFileName);
    if (int rc = readAll(p, ridFile, rids)) return rc;
    if (p.tcb->datalinkColumnCount) {
        char name[SQLU_NAME_SIZE];
        std::snprintf(name, sizeof name, "%s.dlr", p.acb->loadPath);
        dlrFile.open(name);
        if (int rc = readAll(p, dlrFile, dlrs)) return rc;
    }
    SQLD_TCB* exception = nullptr;
    if (p.parms && p.parms->exceptionTableId) {
        int rc = sqldFixTCB(p.agent, p.parms->exceptionPoolId, p.parms->exceptionTableId, 0, 0, &exception);
        if (rc) return engineFailure(p, "sqldFixTCB() failed", rc);
        // The descriptor stays valid after its fix is given back (the engine keeps it cached).
        (void)sqldUnfixTCB(p.agent, exception);
    }
    uint8_t stamp[10];
    sqlulDeleteTimestamp(stamp);
    std::vector<uint8_t> record(size_t(p.tcb->maxRecordLength) + 64);
    sqlulExceptionRow excp;
    // The query's DELETE percentage: the rows gone through of those listed
    // (the file's blocks are read before the first row goes).
    const std::vector<sqlulDelRow> rows = sqlulMergeDeleteRows(std::move(rids), std::move(dlrs));
    setWord(p.acb->pListElt, kWordRidPages, uint32_t(rows.size()));
    setWord(p.acb->pListElt, kWordRidPagesDone, 0);
    readIndexAhead(p, rows.size());
    DataReadAhead ahead(p, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const sqlulDelRow& row = rows[i];
        ahead.before(i);
        if (int rc = removeRow(p, row, exception, stamp, record, excp)) return rc;
        setWord(p.acb->pListElt, kWordRidPagesDone, word(p.acb->pListElt, kWordRidPagesDone) + 1);
    }
    countsOut(p);
    char count[24];
    std::snprintf(count, sizeof count, "%ld", long(deletedCount(p)));
    const char* t = count;
    if (int rc = sqlulumw(p.c, kDeletedMessage, 1, nullptr, &t, SQLULDEL_PROBE, p.ca, 1); rc < 0) return rc;
    p.ca->sqlcode = 0;
    return 0;
}

// TermDelete: the element's flags, the control file manager, the message
// file and the block. 0 or -3012.
int termDelete(Phase& p) {
    int result = 0;
    if (!p.c) return 0;
    if (p.acb->pListElt && !sqlulHasIndexes(p.tcb->indexDesc.objectId)) p.acb->pListElt->flags |= 0x1;
    if (sqlulCtrlFileMgr* mgr = p.acb->ctlFileMgr) {
        int rc = mgr->close();
        if (const int t = mgr->term(); rc == 0) rc = t;
        mgr->~sqlulCtrlFileMgr();
        (void)sqlofmblkEx(mgr);
        if (rc) {
            sqluReportErrToDiag("Cannot cleanup Ctrl File Mgr!", rc, 0, __LINE__, kModule);
            result = kSqlcodeListOrCtl;
        }
    }
    if (p.acb->msgFileOpen) (void)sqloclose(p.acb->msgFileHandle);
    (void)sqlofmblkEx(p.c);
    p.c = nullptr;
    return result;
}

// The table as it is on disk now: the load placed its pages past the
// buffer pool and wrote page 0 straight, so its cached pages are purged
// and its state read anew from page 0.
int freshTable(Phase& p) {
    if (int rc = sqluFlushPurgeTable(p.agent, p.tcb, 0)) return rc;
    return sqldTableReload(p.tcb);
}

}  // namespace

extern "C" int32_t sqlulDeletePhase(SQLU_REQ_STATE* req, SQLD_TCB* tcb, const SQLU_NAME_BLOCK* schema,
                                       const SQLU_NAME_BLOCK* table, sqle_agent_privatecb* agent, struct sqlca* ca) {
    (void)req;
    (void)schema;
    (void)table;
    if (!tcb || !agent || !ca) return SQLU_LOADRC_FAILED;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* lb = sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
    Phase p{agent, tcb, ca};
    p.parms = lb ? &lb->deleteParms : nullptr;
    if (int rc = freshTable(p)) {
        sqluReportErrToDiag("delete phase: table", rc, 0, __LINE__, kModule);
        (void)sqlulErrToSqlca(nullptr, ca, "sqluldel", rc);
        return SQLU_LOADRC_FAILED;
    }
    int32_t result = SQLU_LOADRC_DONE;
    if (int rc = initDelete(p); rc != 0) {
        sqluReportErrToDiag("InitDelete failed", rc, 0, __LINE__, kModule);
        result = SQLU_LOADRC_FAILED;
    } else if (deleteStart(p) != 0 || failed(ca)) {
        // A failed start is a failed phase, with the sqlca the start left.
        result = SQLU_LOADRC_FAILED;
    } else if (removeRows(p) != 0 || failed(ca)) {
        result = SQLU_LOADRC_FAILED;
        p.acb->pListElt->word2 |= SQLU_LLST_FAILED;
    } else if (deleteEnd(p) != 0 || failed(ca)) {
        result = SQLU_LOADRC_FAILED;
    }
    if (failed(ca)) (void)sqlpResetLrecFlags(agent, kDeletePhaseFlag);
    if (p.acb && p.acb->pListElt && result == SQLU_LOADRC_FAILED) p.acb->pListElt->word2 |= SQLU_LLST_FAILED;
    if (int rc = termDelete(p); rc != 0) {
        if (!failed(ca)) ca->sqlcode = rc;
        result = SQLU_LOADRC_FAILED;
    }
    return result;
}
