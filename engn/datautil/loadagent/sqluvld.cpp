// sqluvload: the engine-side entry of one table load. Load control's phase
// driver calls it once per step with an action and acts on `loadRc`. A
// load (actions 0, 3, 4, 5, 13) creates the load's pool and control
// blocks, checks the request against the table, starts the pipeline and
// runs its message loop; its common end writes the counters back, wakes
// and waits for every thread, closes queues and files and frees all.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "LdReqDesc.h"
#include "sqlnls.h"
#include "sqlulxld.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "ctllayout.h"
#include "sqluLoadParms.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlulloop.h"
#include "sqluloadindex.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqluvld.C";
constexpr const char* kProbe = "sqluvload";
constexpr uint32_t kLoadPoolType = 59;
constexpr int kCtlPlace = 277;
constexpr int32_t kSchemaPad = 8;
constexpr int32_t kSchemaMax = 30;

// One call's state: what the steps share.
struct Call {
    const char* schema;
    const char* table;
    const uint8_t* logPosition;
    uint8_t* callerBlock;
    void** inStats;
    void** copyStats;
    SQLD_TCB* tcb;
    char mode;
    SQLU_LOAD_REQUEST* req;
    SQLU_REQ_STATE* reqState;
    struct sqlca* ca;
    int32_t* loadRc;
    sqle_agent_privatecb* agent;
    sqlu_loadapi_load_cb* lca;
    sqlucacb* c = nullptr;
    int rc = 0;
};

void fail(struct sqlca* ca, int32_t sqlcode, const char* probe) {
    if (ca->sqlcode < 0) return;
    sqlegsca(sqlcode, 0, nullptr, nullptr, ca);
    sqluCopyProbe(ca->sqlerrp, probe);
}

bool hasError(const struct sqlca* ca) { return ca->sqlcode < 0; }

// The control file manager's failure: its report fills the caller's sqlca.
int ctlFailed(sqlucacb* c, int rc, int probe) {
    sqluReportErrToDiag("Load Control File Manager reports FILE error.", rc, probe, __LINE__, kModule);
    int32_t code = 0;
    if (c->pLoadACB->ctlFileMgr) (void)c->pLoadACB->ctlFileMgr->reportError(rc, c->pSqlca, &code);
    if (c->pSqlca->sqlcode >= 0) fail(c->pSqlca, SQLU_SQLCODE_TEMP_FILE, "SQLUVLD");
    (void)kCtlPlace;
    return code < 0 ? code : SQLU_SQLCODE_TEMP_FILE;
}

// ------------------------------------------------------------ set-up

int openControlFile(Call& k) {
    sqlucacb* c = k.c;
    sqlulacb* acb = c->pLoadACB;
    void* block = nullptr;
    if (sqlogmblk(acb->memPool, sizeof(sqlulCtrlFileMgr), SQLO_MEM_CLEAR, &block) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULDAT", k.ca, 1);
        sqlulDumpLoadBlocks(c, sizeof *c);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    acb->ctlFileMgr = new (block) sqlulCtrlFileMgr();
    char minName[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(minName, k.req->poolId, k.req->tableId, k.agent);
    (void)acb->ctlFileMgr->init(acb->memPool, nullptr, acb->loadPath, acb->loadMode == 'T', minName);
    if (const int rc = acb->ctlFileMgr->create(3, k.req->poolId, k.req->tableId, acb->loadMode, 0, 0, nullptr,
                                               nullptr, nullptr))
        return ctlFailed(c, rc, 110);
    return 0;
}

// RESTART: the interrupted load's counters come back from the control file.
void restartCounters(Call& k) {
    sqlulacb* acb = k.c->pLoadACB;
    SQLU_LOAD_LIST_ELEM* e = acb->pListElt;
    const uint8_t* image = acb->ctlFileMgr->image();
    std::memcpy(e->progress, image + ctlfield::progress.offset, sizeof e->progress);
    ++e->counter;
    if (k.reqState->restartPhase == 'B' && k.reqState->action == SQLU_ACTION_RESTART) {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, e->progress, sizeof a);
        std::memcpy(&b, e->progress + 8, sizeof b);
        e->word4 = uint32_t(a + b);
    }
}

int stateBits(Call& k) {
    sqlucacb* c = k.c;
    sqlulacb* acb = c->pLoadACB;
    sqlulCtrlFileMgr* mgr = acb->ctlFileMgr;
    const char m = acb->loadMode;
    const bool secondFlagByte = k.tcb && ((k.tcb->dataObject.flags >> 8) & 0xFF) != 0;
    const bool emptyTable = k.tcb && k.tcb->highWaterPages == 0;
    if (m != 'T' && m != ' ' && (secondFlagByte || emptyTable)) {
        if (const int rc = mgr->setFlag(23, 1, 1)) return ctlFailed(c, rc, 113);
    }
    if (c->pOptions->statistics && m != 'T') {
        if (const int rc = mgr->setFlag(8, 1, 1)) return ctlFailed(c, rc, 115);
    }
    if (k.reqState->action == SQLU_ACTION_TERMINATE && sqlulCtlTestBit(mgr->image(), 8)) c->pOptions->statistics = 1;
    if (sqlulCtlTestBit(mgr->image(), 25)) acb->pListElt->word2 |= SQLU_LLST_BIT25;
    return 0;
}

// The dump file of rejected rows: never followed through a link, a regular
// file only, never inside the instance's database folders, created 0600
// (0644 with DUMPFILEACCESSALL), closed on exec.
bool insideDatabase(const sqlucacb* c, const char* path) {
    if (c->pDbCB == nullptr || c->pDbCB->path[0] == '\0') return false;
    char real[PATH_MAX], db[PATH_MAX];
    if (::realpath(c->pDbCB->path, db) == nullptr) return false;
    // The folder of the file (the file itself may not exist yet).
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", path);
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    if (::realpath(folder[0] ? folder : "/", real) == nullptr) return false;
    const size_t n = std::strlen(db);
    return std::strncmp(real, db, n) == 0 && (real[n] == '\0' || real[n] == '/');
}

int dumpFile(Call& k) {
    sqlucacb* c = k.c;
    sqlulacb* acb = c->pLoadACB;
    sqluFileTModOptions* mods = acb->modifierBlock;
    if (mods == nullptr || mods->dumpFile[0] == '\0') return 0;
    uint32_t flags = 0, mode = 0;
    if (sqluCheckDumpFileAccess(mods, k.req->hasSelect, &flags, &mode, k.ca) != 0) return SQLU_LOADRC_FAILED_EARLY;
    sqluReportErrToDiag("About to open dumpfile", 0, 0, __LINE__, kModule);
    const char* reason = nullptr;
    SQLO_FHANDLE h = -1;
    if (insideDatabase(c, mods->dumpFile)) {
        reason = "1";
    } else if (sqloopenp(mods->dumpFile, (flags | SQLO_OPEN_NO_LINK) & ~uint32_t(SQLO_OPEN_LOCK), mode, &h) != 0 &&
               h < 0) {
        reason = "1";
    } else {
        struct stat st{};
        if (::fstat(h, &st) != 0 || !S_ISREG(st.st_mode))
            reason = "1";
        else if (sqlonewsize(h, 0, 0) != 0)
            reason = "6";
        if (reason) (void)sqloclose(h);
    }
    if (reason) {
        if (!hasError(k.ca)) {
            const char* t[3] = {"DUMPFILE", reason, mods->dumpFile};
            sqlulAgentMsg(c, SQLU_SQLCODE_TEMP_FILE, 3, t, "SQLUVLD", k.ca);
        }
        sqluReportErrToDiag(mods->dumpFile, SQLU_SQLCODE_TEMP_FILE, k.ca->sqlcode, __LINE__, kModule);
        return SQLU_LOADRC_FAILED_EARLY;
    }
    acb->dumpFileHandle = h;
    acb->dumpFileInUse = 1;
    return 0;
}

// NULLINDCHAR in the database's form, with 3528 where the conversion may change it.
void nullIndicator(Call& k) {
    sqluFileTModOptions* mods = k.c->pLoadACB->modifierBlock;
    if (mods == nullptr) return;
    const SQLU_LOAD_CLIENT& cl = k.req->client;
    const bool ebcdic = cl.level >= 6;
    unsigned char ch = static_cast<unsigned char>(mods->nullIndChar);
    if (cl.codePageMode == 1 && cl.clientCodePage != cl.dbCodePage) {
        if (ebcdic || ch >= 128) (void)sqlulumw(k.c, SQLU_WARN_NULLINDCHAR, 0, nullptr, nullptr, "SQLUVLD", k.ca, 1);
        if (!ebcdic) {
            char text[2] = {char(ch), '\0'};
            (void)sqlnlstoup(1, cl.clientCodePage, text);
            ch = static_cast<unsigned char>(text[0]);
        } else if (ch >= 129 && ch <= 169) {
            ch = static_cast<unsigned char>(ch + 64);
        }
    } else if (cl.codePageMode == 0 && ebcdic) {
        ch = 232;  // EBCDIC 'Y'
    }
    mods->nullIndChar = char(ch);
}

int headerCheck(Call& k) {
    if (k.req->instanceType != 4) return 0;
    const sqluFileTModOptions* mods = k.c->pLoadACB->modifierBlock;
    const bool noHeader = mods && mods->noHeader;
    if (k.c->pOptions->media.mediaType == 'I') {
        k.lca->verifyHeader = 0;
    } else if (k.c->partitionMode != 1) {
        if (noHeader) {
            sqluReportErrToDiag("Init. Header Verf.", SQLU_SQLCODE_HEADER, 0, __LINE__, kModule);
            (void)sqlulumw(k.c, SQLU_SQLCODE_HEADER, 0, nullptr, nullptr, "SQLUVLD", k.ca, 1);
            return SQLU_LOADRC_FAILED_EARLY;
        }
        k.lca->verifyHeader = 1;
    } else if (!noHeader) {
        k.lca->verifyHeader = 1;
    }
    return 0;
}

int delimiters(Call& k) {
    sqlucacb* c = k.c;
    if (k.req->fileTypeOptions == nullptr) return 0;
    char period = 0;
    int32_t plus = 0, iso = 0;
    const int32_t rc = sqluvunlParseOptions(k.req->fileTypeOptions, &c->columnDelimiter, &c->charDelimiter,
                                            &c->decimalPoint, &c->radix, &c->dlDelimiter, &plus, &iso, &period,
                                            k.req->client.level >= 6 ? 6 : 0, k.req->client.clientCodePage,
                                            k.req->client.dbCodePage, k.req->client.dbCodePage, nullptr);
    c->decPlusBlank = plus;
    c->datesIso = iso;
    c->fmtBytes[0] = c->columnDelimiter;
    c->fmtBytes[1] = c->charDelimiter;
    c->fmtBytes[2] = c->decimalPoint;
    if (rc < 0) {
        (void)sqlulumw(c, rc, 0, nullptr, nullptr, "SQLUVLD", k.ca, 1);
        return SQLU_LOADRC_FAILED_EARLY;
    }
    return 0;
}

void terminators(Call& k) {
    const bool ebcdic = k.req->client.level >= 6;
    k.c->recDelim = ebcdic ? 37 : 10;
    k.c->blankChar = ebcdic ? 64 : 32;
    k.c->recDelim2 = 13;
}

// Steps 15 to 23 of a load: the request's modifiers against the table.
int checks(Call& k) {
    sqlucacb* c = k.c;
    sqlulacb* acb = c->pLoadACB;
    SQLU_LOAD_OPTIONS* o = c->pOptions;
    acb->modifierBlock = k.req->modifiers;
    sqluFileTModOptions* mods = acb->modifierBlock;
    // The readers take the request's modifiers (LOBSINFILE and the others)
    // and its LOB paths.
    c->fileTypeMods = mods;
    c->lobPaths = k.req->lobPaths;
    c->lobPathCount = k.req->lobPaths ? k.req->lobPathCount : 0;
    // A LOB reference ending in '/' is always read as a location
    // ('name.offset.length/'): a name with a trailing '/' cannot be a
    // regular file, and one that does not parse names no file at all.
    c->lobLocationMode = 1;
    if (mods && (mods->identityOverride || mods->generatedOverride))
        (void)sqlulumw(c, SQLU_WARN_OVERRIDE, 0, nullptr, nullptr, "SQLUVLD", nullptr, 1);
    if (mods && mods->generatedIgnore) (void)sqlulumw(c, SQLU_WARN_GENERATED, 0, nullptr, nullptr, "SQLUVLD", nullptr, 1);
    const bool cursor = o->fileType == SQLU_FILETYPE_CURSOR || o->fileType == SQLU_FILETYPE_CLI;
    if (cursor && k.req->hasCrossLoad) {
        auto* cross = static_cast<SQLU_CROSS_CB*>(acb->cursorLoadCB);
        if (!cross || !k.req->descriptor) {
            (void)sqlulNotYetServed(c, k.ca, "sqlulxldOpen");
            *k.loadRc = SQLU_LOADRC_FAILED;
            return SQLU_SQLCODE_SYSTEM_ERROR;
        }
        // The cursor opened: its SQLCODE (an unknown table's -204) is the
        // request's, and the load ends with nothing loaded.
        if (const int rc = sqlulxldOpen(acb->memPool, k.req->descriptor, cross)) {
            const sqlca& request = reinterpret_cast<LdReqDesc*>(k.req->descriptor)->requestSqlca;
            if (request.sqlcode < 0) *k.ca = request;
            else if (cross->fetchSqlca.sqlcode < 0) *k.ca = cross->fetchSqlca;
            *k.loadRc = SQLU_LOADRC_FAILED;
            return rc;
        }
    }
    if (cursor || c->mdcTable) acb->engineAgentMode = 1;
    if (mods) {
        if (k.req->client.clientCodePage == 1208) mods->noCheckLengths = 1;
        if (mods->pageFreeSpace == -1 && k.tcb) {
            const float percent = float(k.tcb->percentFree > 0 ? k.tcb->percentFree : 0);
            mods->pageFreeSpace = int32_t(float(k.tcb->pageSize) * percent * 0.01f);
        }
        if (o->media.mediaType == 'I') mods->noHeader = 1;
    }
    if (const int rc = sqlulCheckOptions(c)) {
        *k.loadRc = SQLU_LOADRC_FAILED_EARLY;
        return rc;
    }
    if (const int rc = dumpFile(k)) {
        *k.loadRc = SQLU_LOADRC_FAILED_EARLY;
        return rc;
    }
    if (k.req->partitionCount > 0 && !k.req->onePartition) {
        const char* keep = nullptr;
        acb->keepFlag = sqloGetEnvInternal(SQLU_ENV_KEEP, &keep) == 0 && sqloStr2Flag(keep) ? 0 : 1;
    }
    nullIndicator(k);
    if (const int rc = headerCheck(k)) {
        *k.loadRc = SQLU_LOADRC_FAILED_EARLY;
        return rc;
    }
    if (const int rc = delimiters(k)) {
        *k.loadRc = SQLU_LOADRC_FAILED_EARLY;
        return rc;
    }
    terminators(k);
    return 0;
}

// The steps of a load up to the message loop; `true` when the common end runs.
bool load(Call& k) {
    int32_t& loadRc = *k.loadRc;
    const int32_t action = k.reqState->action;
    if (k.lca == nullptr || k.lca->commonArea != nullptr) {
        sqluReportErrToDiag(k.lca ? "common area already attached" : "no load-control area", SQLU_SQLCODE_BAD_ACTION,
                            0, __LINE__, kModule);
        fail(k.ca, SQLU_SQLCODE_BAD_ACTION, kProbe);
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        k.rc = SQLU_SQLCODE_BAD_ACTION;
        return false;
    }
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, kLoadPoolType, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) != 0) {
        sqluReportErrToDiag("gpol", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, kModule);
        (void)sqlulumw(nullptr, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULDAT", k.ca, 0);
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        k.rc = SQLU_SQLCODE_NO_MEMORY;
        return false;
    }
    k.req->action = action;
    k.req->restartPhase = k.reqState->restartPhase;
    int32_t lobs = 0, longs = 0, datalinks = 0;
    if (k.tcb) (void)sqluGetRowSizes(&lobs, &longs, &datalinks, k.tcb);
    size_t size = 0;
    if ((k.rc = sqlulGetCBMemory(&k.c, k.req, pool, &size, k.agent, k.tcb, datalinks, k.ca)) != 0) {
        (void)sqlofpol(pool);
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return false;
    }
    sqlucacb* c = k.c;
    sqlulacb* acb = c->pLoadACB;
    k.lca->commonArea = c;
    c->pReqState = k.reqState;
    acb->engineAgentMode = 0;
    acb->verifyFrequency = sqlulGetVerifyFreq();
    acb->mdcCount1 = acb->mdcCount2 = 0;
    if (k.callerBlock) std::memcpy(acb->callerBlock, k.callerBlock, sizeof acb->callerBlock);
    std::snprintf(acb->schema, sizeof acb->schema, "%.*s", int(k.req->schemaLength), k.req->schema ? k.req->schema : "");
    std::snprintf(acb->tabName, sizeof acb->tabName, "%.*s", int(k.req->tableLength), k.req->table ? k.req->table : "");
    acb->loadMode = action == SQLU_ACTION_RESTART ? ' ' : action == SQLU_ACTION_TERMINATE ? 'T' : k.mode;
    acb->pClient = &k.req->client;
    if ((k.rc = sqlulInit(k.reqState, c, sqlo_get_static_data())) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    if ((k.rc = openControlFile(k)) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    if (acb->loadMode == ' ') restartCounters(k);
    if ((k.rc = stateBits(k)) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    if (action == SQLU_ACTION_RESUME &&
        (k.rc = sqlulIndexCopyStart(c, k.agent, nullptr, uint16_t(k.tcb ? k.tcb->poolId : 0),
                                    uint16_t(k.tcb ? k.tcb->tableId : 0), k.ca)) < 0) {
        loadRc = SQLU_LOADRC_FAILED;
        return true;
    }
    if (k.logPosition) std::memcpy(acb->loadLSN, k.logPosition, sizeof acb->loadLSN);
    if ((k.rc = sqlulInitStatsOptions(k.agent, nullptr, c)) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    sqlulSetObjIOFlags(c);
    if (k.tcb && k.tcb->dimensionCount > 0) {
        c->mdcTable = 1;
        if ((k.rc = sqluMDCInitLoadCB(acb, "SQLUVLD")) != 0) {
            (void)sqlulNotYetServed(c, k.ca, "SQLUVLD");
            loadRc = SQLU_LOADRC_FAILED_EARLY;
            return true;
        }
    }
    if (action == SQLU_ACTION_TERMINATE || k.reqState->previousAction == SQLU_ACTION_TERMINATE ||
        acb->loadMode == 'T') {
        if (acb->tableHasDatalinks) {
            const char* t[2] = {"TERMINATE", "DATALINK COLUMNS"};
            sqlulAgentMsg(c, SQLU_SQLCODE_EXCLUSIVE_OPTIONS, 2, t, "SQLUVLD", k.ca);
            loadRc = SQLU_LOADRC_FAILED_EARLY;
            k.rc = SQLU_SQLCODE_EXCLUSIVE_OPTIONS;
            return true;
        }
        if ((k.rc = sqlulPrepTerminate(c)) != 0) {
            loadRc = SQLU_LOADRC_FAILED_EARLY;
            return true;
        }
        const char* t = "0";
        (void)sqlulumw(c, SQLU_WARN_TERMINATED, 1, nullptr, &t, "SQLUVLD", k.ca, 1);
        return true;
    }
    if ((k.rc = checks(k)) != 0) return true;
    // The sort of the index keys, before the real pipeline places a row.
    if (k.req->pageStage && (k.rc = sqlulLoadIndexStart(c, k.agent)) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    // A RESTART in the build phase reads no data: the build after the common end is all it does.
    if (k.req->pageStage && sqlulRestartsInBuild(c)) {
        loadRc = SQLU_LOADRC_DONE;
        return true;
    }
    // The real pipeline's threads meet at the load's synchronisation sets.
    if (k.req->pageStage && (k.rc = sqlulInitEDUSync(c)) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    if ((k.rc = sqlulCreateQAndEDU(c, k.reqState)) != 0) {
        loadRc = SQLU_LOADRC_FAILED_EARLY;
        return true;
    }
    // The media readers spawned are the ones whose media type confirms the media.
    if (k.req->pageStage) c->expectedMR = c->numMRSpawned;
    // So are the copy's writers: the reader starts once each has its medium.
    c->expectedMW = c->numMWSpawned;
    if ((k.rc = sqlulInitSetUp(c, k.reqState)) != 0) {
        loadRc = SQLU_LOADRC_FAILED;
        return true;
    }
    if (k.req->pageStage && (k.rc = sqlulStartPageStage(c, k.ca)) != 0) {
        loadRc = SQLU_LOADRC_FAILED;
        return true;
    }
    if (k.req->pageStage && (k.rc = sqlulStartGenCols(c, k.req->tableInfo, k.ca)) != 0) {
        loadRc = SQLU_LOADRC_FAILED;
        return true;
    }
    if (k.req->remoteReport) {
        k.rc = sqlulNotYetServed(c, k.ca, "sqlulRemReportFile");
        loadRc = SQLU_LOADRC_FAILED;
        return true;
    }
    loadRc = sqlulPollMsg(c, k.reqState);
    return true;
}

// ------------------------------------------------------------ common end

void keepFinalProgress(sqlucacb* c, const SQLU_LOAD_REQUEST* req) {
    sqlulacb* acb = c->pLoadACB;
    if (!c->pDbCB || !acb->ctlFileMgr || !acb->ctlFileMgr->image()) return;
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    (void)sqlullstFind(c->pDbCB, req->poolId, req->tableId, 1, &e);
    if (e) {
        std::memcpy(e->progress, acb->ctlFileMgr->image() + ctlfield::progress.offset, sizeof e->progress);
        (void)sqloxultEx(&e->latch);
    }
    sqlullstRelease(c->pDbCB);
}

void commonEnd(Call& k) {
    sqlucacb* c = k.c;
    sqlulacb* acb = c->pLoadACB;
    int32_t& loadRc = *k.loadRc;
    SQLU_LOAD_LIST_ELEM* e = acb->pListElt;
    // 1. The counters back into the load parameters.
    if (e) {
        if (loadRc == SQLU_LOADRC_FAILED) e->word2 |= SQLU_LLST_FAILED;
        if (k.req->parms && acb->ctlFileMgr && acb->ctlFileMgr->image()) {
            // The control file's progress record (32-bit read, skipped,
            // committed, loaded, rejected, deleted) is the one the
            // consistency points and the end of the data keep, a restart's
            // first run included; the list element holds it only after a
            // restart's start, in the file's form.
            uint32_t values[6];
            std::memcpy(values, acb->ctlFileMgr->image() + ctlfield::progress.offset, sizeof values);
            k.req->parms->setCounts(values);
        }
    } else if (k.req->parmsHeader) {
        (void)sqluLoadParms::clearHeader(k.req->parmsHeader);
    }
    // 2. The load list element: kept when the phase request asks, else removed.
    bool kept = false;
    const bool alternate = k.reqState->action != SQLU_ACTION_RESUME && c->pOptions->useTablespace &&
                           c->pOptions->useTablespace[0];
    if (loadRc != SQLU_LOADRC_DONE_WARN && !alternate && c->pDbCB) {
        SQLU_LOAD_LIST_ELEM* found = nullptr;
        if (sqlullstFind(c->pDbCB, k.req->poolId, k.req->tableId, 0, &found) != 0)
            sqluReportErrToDiag("find list element failed in sqluvld", 0, 0, __LINE__, kModule);
        sqlullstRelease(c->pDbCB);
        if (found) {
            if (k.req->phaseFlags && (*k.req->phaseFlags & SQLU_PHASE_KEEP_ELEMENT)) {
                found->word2 |= SQLU_LLST_DONE;
                // The list's own mark: the element outlives its agent, for
                // its load query and clean-up (or the table's next load).
                found->flags |= SQLU_LLST_KEEP;
                kept = true;
            } else if (sqlullstRemove(k.agent, found) != 0)
                sqluReportErrToDiag("remove list element failed", 0, 0, __LINE__, kModule);
            if (found == e) acb->pListElt = nullptr;
        }
    }
    // 3-5. Wake every EDU, wait for them, end the sets, close the queues.
    const int32_t code = k.ca->sqlcode;
    (void)sqlulInterruptEDUSync(c, code == 0 || code == 1 ? 0 : SQLU_RC_ABORTED);
    if (acb->loadMode != 'T') {
        if (const int w = sqlulWaitForEDUs(c, loadRc); w != 0 && !hasError(k.ca)) loadRc = SQLU_LOADRC_FAILED;
    }
    sqlulEndGenCols(c);
    (void)sqlulTermEDUSync(c);
    if (acb->loadMode != 'T') sqlulDeleteQueues(c, &loadRc);
    // The index build phase once the data is complete; the sort ends either way.
    const bool complete = (loadRc == SQLU_LOADRC_DONE || loadRc == SQLU_LOADRC_DONE_WARN) && !hasError(k.ca);
    if (const int rc = sqlulLoadIndexes(c, k.agent, complete ? 1 : 0); rc != 0 && complete) {
        k.rc = rc;
        loadRc = SQLU_LOADRC_FAILED;
    }
    sqlulEndPageStage(c);
    // A kept element answers the load query of the ended load: its
    // progress becomes the control file's final record (no EDU updates it
    // any more), since the control file goes with the load's commit.
    if (kept) keepFinalProgress(c, k.req);
    // 6. The end result and its report. An index copy follows (result 6)
    // when the indexes are built in an alternate table space.
    SQLU_END_RESULT_CTX x{};
    x.loadMode = acb->loadMode;
    x.lastRc = k.rc;
    x.reqState = k.reqState;
    x.agent = k.agent;
    x.ca = k.ca;
    x.acb = acb;
    x.indexesToBuild = alternate && c->indexCount > 0 ? 1 : 0;
    x.flag = acb->isResumeAfterDelete;
    sqlulEndResult(&loadRc, &x);
    sqlulEndReport(c, loadRc, acb->loadMode, k.rc, k.ca);
    // 7. The statistics buffers: the caller's unless the load failed.
    const bool keep = !hasError(k.ca) && loadRc != SQLU_LOADRC_FAILED_EARLY;
    if (keep && k.inStats) {
        *k.inStats = acb->pInStats;
        acb->pInStats = nullptr;
    }
    if (keep && k.copyStats && acb->pCopyStats) {
        *k.copyStats = acb->pCopyStats;
        acb->pCopyStats = nullptr;
    }
    // 9. The files.
    if (acb->msgFileOpen) {
        (void)sqloclose(acb->msgFileHandle);
        acb->msgFileOpen = 0;
    }
    if (acb->dumpFileInUse) {
        sqluReportErrToDiag("Close hdl", 0, 0, __LINE__, kModule);
        (void)sqloclose(acb->dumpFileHandle);
        acb->dumpFileInUse = 0;
    }
    // 10. The control file.
    if (sqlulCtrlFileMgr* mgr = acb->ctlFileMgr) {
        int rc = mgr->close();
        if (const int t = mgr->term(); rc == 0) rc = t;
        if (rc != 0) {
            (void)ctlFailed(c, rc, 130);
            loadRc = SQLU_LOADRC_FAILED;
        }
        mgr->~sqlulCtrlFileMgr();
        (void)sqlofmblkEx(mgr);
        acb->ctlFileMgr = nullptr;
    }
    // 12-13. The remote-load and cross-load words of the load-control area.
    k.lca->remoteLoad = nullptr;
    k.lca->crossLoad = nullptr;
    // 14. The load's memory: what outlives the pool first, then the pool.
    if (const int rc = sqlulFreeLoadMem(c, nullptr); rc < 0 && !hasError(k.ca)) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", rc);
        const char* t = number;
        sqlulAgentMsg(nullptr, SQLU_SQLCODE_SYSTEM_ERROR, 1, &t, "SQLUVLD", k.ca);
        sqluReportErrToDiag("Free load mem", rc, 0, __LINE__, kModule);
        loadRc = SQLU_LOADRC_FAILED;
    }
    // 15. The common area is gone.
    k.lca->commonArea = nullptr;
    k.c = nullptr;
}

// ------------------------------------------------------------ other actions

// The delete phase on its own: the schema blank-padded to 8 and cut to 30,
// the table name, both as length-prefixed texts freed on every path.
void deletePhase(Call& k) {
    if (k.lca && (k.lca->loadFlags & SQLU_LCA_DELETE_PENDING)) {
        k.lca->loadFlags &= ~uint32_t(SQLU_LCA_DELETE_PENDING);
        k.lca->savedLoadFlags = k.lca->loadFlags;
    }
    auto make = [&](const char* text, int32_t pad, int32_t cut) -> SQLU_NAME_BLOCK* {
        int32_t n = int32_t(std::strlen(text ? text : ""));
        if (cut > 0 && n > cut) n = cut;
        const int32_t length = n < pad ? pad : n;
        void* block = nullptr;
        if (sqlogmblk(nullptr, sizeof(uint16_t) + size_t(length) + 1, SQLO_MEM_CLEAR, &block) != 0) return nullptr;
        auto* b = static_cast<SQLU_NAME_BLOCK*>(block);
        b->length = uint16_t(length);
        std::memset(b->text, ' ', size_t(length));
        std::memcpy(b->text, text ? text : "", size_t(n));
        b->text[length] = '\0';
        return b;
    };
    SQLU_NAME_BLOCK* schema = make(k.schema, kSchemaPad, kSchemaMax);
    SQLU_NAME_BLOCK* table = schema ? make(k.table, 0, 0) : nullptr;
    if (schema == nullptr || table == nullptr) {
        sqluReportErrToDiag("delete phase names", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, kModule);
        fail(k.ca, SQLU_SQLCODE_NO_MEMORY, "SQLUVLD");
        *k.loadRc = SQLU_LOADRC_FAILED;
    } else {
        *k.loadRc = sqlulDeletePhaseEntry(k.reqState, k.tcb, schema, table, k.agent, k.ca);
    }
    if (schema) (void)sqlofmblkEx(schema);
    if (table) (void)sqlofmblkEx(table);
}

// The mode of a new device: 1 for own-buffer media (the number 5), else 2.
int32_t deviceMode(const sqlucacb* c) { return c->pOptions && c->pOptions->fileType == 5 ? 1 : 2; }

int32_t resumeFailed(const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    return SQLU_LOADRC_FAILED;
}

// Action 9: the suspended media EDU moves on. A reader gets its next device,
// or the end of the load after the last; a copy writer ends alone while
// others go on, else the load ends as the user's end.
int32_t nextDevice(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    SQLU_LOAD_EDU_ENTRY* e = t->currentMediaReader;
    const int32_t type = e && e->queue ? e->queue->type : -1;
    if (type == SQLU_EDU_MR) {
        const int32_t next = e->deviceIndex + 1;
        char name[SQLU_INIT_MEDIA_NAME_SIZE];
        const int rc = e->deviceIndex < c->pOptions->media.count - 1
                           ? sqlulSndInitMMsg(c, sqluKind::SQLU_NEW_DEVICE_MSG, deviceMode(c), next, e, name)
                           : sqlulSndEndMsg(e->queue, t->pAgentEDU, c, sqluKind::SQLU_END_OF_LOAD_MSG,
                                            SQLU_MSG_PRIORITY_CONTROL);
        if (rc != 0) return resumeFailed("next device for the media reader", rc);
    } else if (type == SQLU_EDU_MW) {
        if (sqlulNumUsableMWs(c) < 2) return sqlulUserTerm(c);
        (void)sqlulSndTermMsg(e->queue, c, SQLU_TERM_REASON_ABORT);
        e->queue->state = SQLU_QSTATE_ENDED;
        if (c->pReqState->action == SQLU_AGENT_STATE_FORMATTED && sqlulPutTail(c) != 0)
            return resumeFailed("put tail after a writer ended", 0);
        --t->activeMediaWriters;
    }
    return sqlulPollMsg(c, c->pReqState);
}

// Action 1 with the media-continue flag: the suspended EDU goes on with its
// medium changed (a continue; in state 11 also the tail), or a reader
// reads its current device again.
int32_t mediaContinue(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    SQLU_LOAD_EDU_ENTRY* e = t->currentMediaReader;
    if (e == nullptr || e->queue == nullptr) return 0;
    if (e->queue->type != SQLU_EDU_MR || e->lastWarning == SQLU_WARN_MEDIA_CHANGE) {
        if (const int rc = sqlulSndConMsg(e->queue, t->pAgentEDU, c); rc != 0)
            return resumeFailed("continue to the media EDU", rc);
        if (c->pReqState->action == SQLU_AGENT_STATE_FORMATTED &&
            sqlulSndEndMsg(e->queue, t->pAgentEDU, c, sqluKind::SQLU_END_LOAD_W_READ_MSG, SQLU_MSG_PRIORITY_CONTROL) != 0)
            return resumeFailed("tail to the media EDU", 0);
        return 0;
    }
    char name[SQLU_INIT_MEDIA_NAME_SIZE];
    if (const int rc = sqlulSndInitMMsg(c, sqluKind::SQLU_NEW_DEVICE_MSG, deviceMode(c), e->deviceIndex, e, name);
        rc != 0)
        return resumeFailed("current device for the media reader", rc);
    return 0;
}

// Continue, user end and next device find the common area a load left attached.
void resume(Call& k, int32_t action) {
    int32_t& loadRc = *k.loadRc;
    if (sqlulCheckCB(k.lca, &k.c, k.ca) != 0) {
        loadRc = SQLU_LOADRC_FAILED;
        if (k.c == nullptr) return;
    } else {
        // The EDUs report into this call's sqlca from now on.
        k.c->pSqlca = k.ca;
        k.c->pLoadACB->resumeReason = 0;
        if (action == SQLU_ACTION_USER_END) {
            loadRc = sqlulUserTerm(k.c);
        } else if (action == SQLU_ACTION_NEXT_DEVICE) {
            loadRc = nextDevice(k.c);
        } else {
            if (k.lca->loadFlags & SQLU_LCA_MEDIA_CONTINUE) {
                k.lca->loadFlags &= ~uint32_t(SQLU_LCA_MEDIA_CONTINUE);
                loadRc = mediaContinue(k.c);
            }
            // A client's next chunk first.
            if (loadRc == SQLU_LOADRC_DONE && k.c->pLoadACB->remoteLoadCB) loadRc = sqlulRemContinue(k.c);
            if (loadRc == SQLU_LOADRC_DONE) loadRc = sqlulPollMsg(k.c, k.c->pReqState);
        }
    }
    if (loadRc != SQLU_LOADRC_WAIT) commonEnd(k);
}

}  // namespace

extern "C" int sqluvload(const char* schema, const char* table, const uint8_t* logPosition, uint8_t* callerBlock,
                         void** inStats, void** copyStats, SQLD_TCB* tcb, char mode, SQLU_LOAD_REQUEST* request,
                         SQLU_REQ_STATE* reqState, struct sqlca* ca, int32_t* loadRc) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    Call k{schema, table, logPosition, callerBlock, inStats, copyStats, tcb, mode, request, reqState, ca, loadRc,
           sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr,
           sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr};
    const int32_t action = reqState->action;
    *loadRc = SQLU_LOADRC_DONE;
    if (action == SQLU_ACTION_CONTINUE && k.lca) k.lca->savedLoadFlags = 0;
    switch (action) {
    case SQLU_ACTION_LOAD:
    case SQLU_ACTION_LOAD2:
    case SQLU_ACTION_TERMINATE:
    case SQLU_ACTION_RESTART:
    case SQLU_ACTION_RESUME:
        // A load waiting for the caller (3) keeps its common area, EDUs and queues.
        if (load(k) && *loadRc != SQLU_LOADRC_WAIT) commonEnd(k);
        break;
    case SQLU_ACTION_CONTINUE:
    case SQLU_ACTION_USER_END:
    case SQLU_ACTION_NEXT_DEVICE:
        resume(k, action);
        break;
    case SQLU_ACTION_DELETE:
        deletePhase(k);
        break;
    default:
        // Actions 7, 8, 10, 11, 12 and above 13 are no step of a load:
        // nothing is allocated for them.
        sqluReportErrToDiag("invalid action", action, 0, __LINE__, kModule);
        fail(ca, SQLU_SQLCODE_BAD_ACTION, kProbe);
        *loadRc = SQLU_LOADRC_FAILED;
        k.rc = SQLU_SQLCODE_BAD_ACTION;
        break;
    }
    // The final report of every path.
    sqlulEndReport(nullptr, *loadRc, mode, k.rc, ca);
    return k.rc;
}
