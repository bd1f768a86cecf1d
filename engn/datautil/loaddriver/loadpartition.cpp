// The load of a table on this partition as the driver runs it (sqlulptn,
// sqluLoadPartition): the locks held across commits given up to the
// load's unit, the end word, the load start record of the load's unit, the
// load agent run in a loop on its load control return and load end; then
// the end of the partition (sqlucptn). The load agent is reached through
// sqluLoadAgentCall, by default sqluvload over the request's options.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "ctllayout.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqlulbm.h"
#include "sqlulfrm.h"
#include "sqlulridder.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluvld.h"
#include "sqluvtld.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

SQLU_LOAD_AGENT_CALL sqluLoadAgentCall = sqluRunLoadAgent;

namespace {

constexpr const char* kProbe = "SQLUVTLD";
constexpr const char* kModule = "sqluvtld.C";
constexpr uint32_t kFunctionPartition = 513, kFunctionTable = 1261;
constexpr int32_t kSqlInternal = -901;
constexpr int kDeadlockPriority = 70;
constexpr int32_t kNeitherA = 3532, kNeitherB = 3534, kCommitDone = 3107;
constexpr uint32_t kLoadInProgress = 0x20000;
constexpr uint32_t kLaterStateBit = 0x4;
constexpr uint32_t kDefaultDataBufferPages = 1024;

void logLine(const char* text, uint32_t function, uint32_t probe, const sqlu_loadapi_load_cb* lb) {
    char line[305];
    std::snprintf(line, sizeof line, "Load Error: %s", text);
    (void)sqlt_logerr_str(SQLU_COMPONENT, function, probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
    if (lb) (void)sqluvDumpLifeboat(lb, function, probe);
}

// The action the load agent is called with.
int32_t agentAction(const SQLU_LOAD_DRIVER_REQ& r) {
    if (r.continueAction) return r.continueAction;
    if (r.options.phase[1] == 13) return SQLU_ACTION_RESUME;
    if (r.action == 'T') return SQLU_ACTION_TERMINATE;
    if (r.action == ' ') return SQLU_ACTION_RESTART;
    return SQLU_ACTION_LOAD;
}

// Load end after a finished load phase: the resumed end after a delete
// phase (first phase word 8 or 6), else the table's end.
int endLoad(SQLU_LOAD_DRIVER_REQ& r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb, int32_t lifeboatForm) {
    sqlca endCa;
    sqloinca(&endCa);
    SQLB_GLOBALS* g = agent->database ? agent->database->globals : nullptr;
    SQLU_LOAD_TABLE_OPTIONS& o = r.options.table;
    int rc = 0;
    if (!lifeboatForm && (r.options.phase[0] == 8 || r.options.phase[0] == 6)) {
        rc = sqluLoadTableEndResumed(r.schema, r.table, &o, r.mediaHeader, r.copyList, r.poolId, r.tableId, agent, g, lb,
                                     &endCa);
    } else {
        rc = sqluLoadTableEnd(r.schema, r.table, &o, r.action, r.copy, &o.sourceList, r.copyList, r.poolId, r.tableId,
                              0, agent, g, lb, lifeboatForm, r.mediaHeader, &endCa);
    }
    if (endCa.sqlcode != 0 && r.ca->sqlcode >= 0) *r.ca = endCa;
    return rc < 0 || endCa.sqlcode < 0 ? (rc < 0 ? rc : endCa.sqlcode) : 0;
}

// sqluLoadPartition: the load agent and what its return asks for.
int loadPartition(SQLU_LOAD_DRIVER_REQ& r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb) {
    for (;;) {
        r.loadRc = sqluLoadAgentCall(&r, agent, lb, agentAction(r));
        // A later call of a waiting load continues only while it waits again.
        if (r.continueAction) lb->arrayContinues = 0;
        if (r.loadRc == SQLU_LDRC_FIRST && r.endWord) r.loadRc = SQLU_LDRC_CLEANUP;
        switch (r.loadRc) {
            case SQLU_LDRC_DONE:
            case SQLU_LDRC_FIRST:
                if (r.action != 'T' && sqluDeletePhaseStep && sqluDeletePhaseStep(&r, agent, lb) != 0) {
                    r.loadRc = SQLU_LDRC_CLEANUP;
                    return 0;
                }
                if (endLoad(r, agent, lb, 0) != 0) r.loadRc = SQLU_LDRC_CLEANUP;
                return 0;
            case SQLU_LDRC_LATER:
                // The rest runs in a later unit of work: the lifeboat is saved.
                lb->arrayContinues = 1;
                agent->utilityState |= kLaterStateBit;
                r.options.phase[0] = r.options.phase[1] = 6;
                return endLoad(r, agent, lb, 1);
            case SQLU_LDRC_CLEANUP:
                lb->doCleanup = 1;
                return 0;
            case SQLU_LDRC_WAIT:
                lb->arrayContinues = 1;
                return 0;
            case SQLU_LDRC_AGAIN:
                r.options.phase[1] = 13;
                continue;
            default: {
                char text[300];
                std::snprintf(text, sizeof text, "Load failed for table %s.%s in tablespace %d.", r.schema, r.table,
                              int(r.poolId));
                logLine(text, kFunctionPartition, 40, lb);
                lb->doCleanup = 1;
                const std::string t = std::to_string(r.loadRc);
                const char* tokens[] = {t.c_str()};
                const uint16_t lengths[] = {uint16_t(t.size())};
                sqlegsca(kSqlInternal, 1, lengths, tokens, r.ca);
                sqluCopyProbe(r.ca->sqlerrp, kProbe);
                return kSqlInternal;
            }
        }
    }
}

// Step 2 of sqlulptn for a continuation: the end word from the control
// file's NOINIT bit.
int continuationEndWord(SQLU_LOAD_DRIVER_REQ& r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb) {
    if (lb->tcb) return 0;
    sqlulCtrlFileMgr mgr{};
    int32_t initialised = 0;
    int rc = sqluOpenCtrlFileForRestart(agent, r.poolId, r.tableId, &mgr, &initialised, r.ca);
    if (rc == 0) r.endWord = sqlulCtlTestBit(mgr.image(), SQLUL_CTL_BIT_NOINIT) ? 0 : 1;
    const int closed = mgr.close();
    const int ended = initialised ? mgr.term() : 0;
    if (rc == 0 && (closed || ended)) {
        (void)sqlulSetTempFileSqlca(closed ? closed : ended, mgr.firstError(), mgr.prefix(), r.ca, nullptr);
        rc = r.ca->sqlcode;
    }
    if (rc) logLine("Failed to open control file.", kFunctionTable, 7, lb);
    return rc;
}

}  // namespace

int sqlulptn(SQLU_LOAD_DRIVER_REQ* request, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb) {
    SQLU_LOAD_DRIVER_REQ& r = *request;
    const int16_t mode = r.options.mode;
    const bool starting = mode == SQLU_LDMODE_NEW || mode == SQLU_LDMODE_RESTART_NOCHECK ||
                          mode == SQLU_LDMODE_RESTART || mode == SQLU_LDMODE_DELETE_NEW;
    (void)sqlpSetDeadlockPriority(agent, kDeadlockPriority);
    if (int rc = sqluUnholdLocks(agent)) {
        sqluv_update_sqlca(rc, kProbe, 0, nullptr, r.ca);
        logLine("Unable to unhold locks for load", kFunctionTable, 5, lb);
        return rc;
    }
    if (mode == SQLU_LDMODE_CONTINUE) {
        if (int rc = continuationEndWord(r, agent, lb)) return rc;
    } else if (mode == SQLU_LDMODE_DELETE || mode == SQLU_LDMODE_DELETE_NEW) {
        r.endWord = 1;
    }
    if (starting) {
        // The load's own unit gets its start record: its rollback undoes the load.
        SQLP_LSN lsn{};
        if (int rc = sqluvWriteLoadStartLogRec(agent, lb, r.poolId, r.tableId, 0, &lsn)) {
            sqluv_update_sqlca(rc, kProbe, 0, nullptr, r.ca);
            logLine("Failed to write lod start log rec.", kFunctionTable, 10, lb);
            return rc;
        }
        if (r.copy) {
            if (int rc = sqluvInitMediaHeader(agent, r.mediaHeader)) {
                sqluv_update_sqlca(rc, kProbe, 0, nullptr, r.ca);
                logLine("Unable to initialize backup media header.", kFunctionTable, 15, lb);
                return rc;
            }
            lb->mediaHeader = r.mediaHeader;
        } else {
            lb->mediaHeader = nullptr;
        }
        if (mode == SQLU_LDMODE_RESTART && r.options.restartPhase == 'A' &&
            sqluDetermineRestartPhase(agent, r.poolId, r.tableId, &r.options, lb->tcb, r.ca) != 0)
            sqluReportErrToDiag("Failed to determine restart phase.", r.ca->sqlcode, 0, __LINE__, kModule);
        if (mode == SQLU_LDMODE_DELETE_NEW) agent->utilityState = SQLE_UTILITY_LOAD_ENDING;
    }
    (void)sqlpSetAppAsUtility(agent);
    const int rc = loadPartition(r, agent, lb);
    if (r.ca->sqlcode < 0) logLine("Error loading partition.", kFunctionTable, 30, lb);
    else (void)sqlpResetAppAsUtility(agent);
    return rc;
}

void sqlucptn(SQLU_LOAD_DRIVER_REQ* request, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb,
              int32_t* resetState) {
    SQLU_LOAD_DRIVER_REQ& r = *request;
    *resetState = 0;
    const int32_t code = r.ca->sqlcode;
    if (r.refused || r.kind != SQLU_LDKIND_TABLE) sqluClearAppUtilityEntry(agent);
    if (code < 0 && !r.refused) lb->doCleanup = 1;
    // A failed recoverable COPY NO load leaves no table space marked load in progress.
    if (code != 0 && code != kNeitherB && code != kNeitherA && code != kCommitDone && sqlpIsRfwRecoverable(agent) == 1 &&
        !r.copy && !r.options.table.nonRecoverable && lb->poolCount) {
        if (sqluResetPoolLoadState(agent, lb->poolCount, lb->poolIds, kLoadInProgress) != 0)
            sqluReportErrToDiag("Unable to reset load in progress state", 0, 0, __LINE__, kModule);
    }
    if (!lb->arrayContinues && code != kNeitherA && lb->sharedCBFlags)
        if (sqluMoveCBsToPrivate(agent, lb, r.ca) != 0)
            sqluReportErrToDiag("Failed to revert back to private cb's.", 0, 0, __LINE__, kModule);
    if (lb->doCleanup) {
        SQLB_GLOBALS* g = agent->database ? agent->database->globals : nullptr;
        sqluvReleaseLifeboat(agent, g, lb);
        *resetState = 1;
    }
}

namespace {

// What the load agent's common area points at for the load's whole life:
// one call's, or, for a load that waits for its client, every call's until
// the load ends.
struct AgentRun {
    std::string schema, table;
    SQLU_LOAD_OPTIONS options{};
    std::vector<char> entries;
    SQLU_COPY_TARGETS copy{};
    std::vector<char> folders;
    std::vector<char> modText;  // the parsed modifier text, which the options may point into
    sqluFileTModOptions mods{};
    SQLU_LOAD_REQUEST req{};
    SQLU_REQ_STATE state{};
    SQLO_MEM_POOL pool = nullptr;
    uint32_t phaseFlags = 0;  // the phase request's flags word the agent reads at its end
};

void endRun(AgentRun* run) {
    if (run->pool) (void)sqlofpol(run->pool);
    delete run;
}

// A load from a cursor: the agent fetches the rows of the statement its
// request's cross section holds, and opens the cursor from the request.
void cursorSource(AgentRun& run, const SQLU_LOAD_DRIVER_REQ& r) {
    LdReqDesc* d = r.descriptor;
    const char type = d && d->loadParms ? d->loadParms->fileType : 0;
    if (type != '5' && type != '6') return;
    SQLU_LOAD_OPTIONS& options = run.options;
    options.fileType = uint8_t(type);
    run.req.descriptor = d;
    run.req.hasCrossLoad = d->cross ? 1 : 0;
    // A partitioned load's node: the cursor's rows arrive on its data socket.
    if (options.socketInput) return;
    options.media.mediaType = 'Q';
    options.media.count = 1;
    if (d->cross && d->cross->statement) {
        options.media.entries = d->cross->statement;
        options.media.statementLength = d->cross->statementLength;
    }
}

// A new run's options and request from the driver's request: 0, or a
// cleanup return with the sqlca set.
int32_t prepareRun(AgentRun& run, SQLU_LOAD_DRIVER_REQ& r, sqlu_loadapi_load_cb* lb) {
    SQLU_LOAD_OPTIONS& options = run.options;
    // A delimited file unless the request's parameters name an IXF one
    // (a cursor's types come with its source below).
    options.fileType = r.options.parms && r.options.parms->fileType == '3' ? '3' : '1';
    options.cpuParallelism = r.options.cpuParallelism;
    options.diskParallelism = r.options.diskParallelism;
    // Without DATA BUFFER the agent would take a quarter of its pool's free
    // room, and the pool it makes has no limit: a bounded default instead.
    options.dataBufferPages = int32_t(r.options.dataBuffer ? r.options.dataBuffer : kDefaultDataBufferPages);
    options.dataBufferDefault = r.options.dataBuffer ? 0 : 1;
    options.restartCount = r.options.restartCount;
    options.saveCount = int32_t(std::min<uint32_t>(r.options.saveCount, INT32_MAX));
    options.indexMode = r.options.indexingMode;
    options.statsLetter = r.options.statsOpt;
    // The agent's media list: the names at the start of 260-byte ('S', and
    // 'C' the client's) or 220-byte ('L') entries, as the agent reads them.
    const sqlu_media_list* source = r.options.table.sourceList;
    if (source && source->sessions > 0 && source->target.other &&
        (source->media_type == 'S' || source->media_type == 'L' || source->media_type == 'C')) {
        const bool located = source->media_type != 'L';
        const size_t stride = located ? 260 : 220, text = located ? 256 : 216;
        run.entries.assign(stride * size_t(source->sessions), '\0');
        for (int32_t i = 0; i < source->sessions; ++i) {
            const char* name = located ? source->target.location[i].location_entry : source->target.media[i].media_entry;
            std::memcpy(run.entries.data() + stride * size_t(i), name, strnlen(name, text));
        }
        options.media.mediaType = source->media_type;
        options.media.count = source->sessions;
        options.media.entries = run.entries.data();
    }
    if (r.options.socketInput) {
        // The rows arrive on the node's incoming data socket.
        options.media.mediaType = 'I';
        options.media.count = 1;
        options.media.entries = nullptr;
        options.socketInput = r.options.socketInput;
    }
    cursorSource(run, r);
    // COPY YES: the copy's folders as the media writers take them (216-byte
    // names), or the vendor library its sessions name (its first entry's).
    const sqlu_media_list* copyList = r.copy ? r.copyList : nullptr;
    if (copyList && copyList->media_type == 'O' && copyList->sessions > 0 && copyList->target.other) {
        const char* library = static_cast<const char*>(copyList->target.other) + 4;
        std::memcpy(run.copy.path, library, strnlen(library, sizeof run.copy.path - 1));
        run.copy.type = 'O';
        run.copy.sessions = copyList->sessions;
        options.copy = &run.copy;
    } else if (copyList && copyList->sessions > 0 && copyList->target.other) {
        run.folders.assign(216 * size_t(copyList->sessions), '\0');
        for (int32_t i = 0; i < copyList->sessions; ++i) {
            const char* name = copyList->target.media[i].media_entry;
            std::memcpy(run.folders.data() + 216 * size_t(i), name, strnlen(name, 215));
        }
        run.copy.type = 'L';
        run.copy.sessions = copyList->sessions;
        run.copy.libraryEntries = run.folders.data();
        options.copy = &run.copy;
    }
    sqlca parse;
    sqloinca(&parse);
    // The request's modifier text (the parse rewrites it: a copy).
    std::string text = r.options.modifierText ? r.options.modifierText : "";
    if (!r.options.modifierText && r.options.parms && r.options.parms->modifierText)
        text.assign(r.options.parms->modifierText->data, r.options.parms->modifierText->length);
    run.modText.assign(sizeof(sqluModText) + text.size() + 1, '\0');
    auto* mt = reinterpret_cast<sqluModText*>(run.modText.data());
    mt->length = int16_t(std::min<size_t>(text.size(), INT16_MAX));
    std::memcpy(mt->data, text.data(), size_t(mt->length));
    if (sqluParseFileTypeMod(mt, &run.mods, char(options.fileType), 0, &parse, lb->tcb ? lb->tcb->pageSize : 4096, 0) < 0) {
        *r.ca = parse;
        return SQLU_LDRC_CLEANUP;
    }
    if (sqlogmpol2(nullptr, 61, SQLO_POOL_NO_LIMIT, 0, 0, 0, &run.pool) != 0) {
        sqluv_update_sqlca(SQLO_NO_MEMORY, kProbe, 0, nullptr, r.ca);
        return SQLU_LDRC_CLEANUP;
    }
    SQLU_LOAD_REQUEST& req = run.req;
    run.schema = r.schema;
    run.table = r.table;
    req.schema = run.schema.c_str();
    req.schemaLength = int32_t(run.schema.size());
    req.table = run.table.c_str();
    req.tableLength = int32_t(run.table.size());
    req.options = &options;
    req.modifiers = &run.mods;
    req.parms = r.options.parms;
    req.poolId = r.poolId;
    req.tableId = r.tableId;
    req.tbufPool = run.pool;
    req.lobPaths = r.options.lobPaths;
    req.lobPathCount = r.options.lobPathCount;
    req.client = {.level = 1, .clientCodePage = 1208, .dbCodePage = 1208, .codePageMode = 0};
    req.pageStage = 1;
    // One node's part of a partitioned load: its files carry their
    // partition file header, which the load steps over.
    // Its load-list element stays once the agent ends, with the node's
    // final counters, for the partitioned load query that reports every
    // node and then cleans the nodes up.
    if (r.options.flags & SQLU_LDOPT_SUBLOAD) {
        req.instanceType = SQLZ_INSTANCE_PARTITIONED;
        run.phaseFlags = SQLU_PHASE_KEEP_ELEMENT;
        req.phaseFlags = &run.phaseFlags;
    }
    req.tableInfo = const_cast<sqluTableInfo*>(r.options.table.tableInfo);
    run.state.restartPhase = r.options.restartPhase;
    return 0;
}

}  // namespace

int32_t sqluRunLoadAgent(SQLU_LOAD_DRIVER_REQ* request, sqle_agent_privatecb*, sqlu_loadapi_load_cb* lb,
                         int32_t action) {
    SQLU_LOAD_DRIVER_REQ& r = *request;
    // A later call of a load that waits for its client goes on with its run.
    auto* run = static_cast<AgentRun*>(lb->agentRun);
    lb->agentRun = nullptr;
    if (!run || !r.continueAction) {
        if (run) endRun(run);
        run = new (std::nothrow) AgentRun();
        if (!run) {
            sqluv_update_sqlca(SQLO_NO_MEMORY, kProbe, 0, nullptr, r.ca);
            return SQLU_LDRC_CLEANUP;
        }
        if (const int32_t rc = prepareRun(*run, r, lb); rc != 0) {
            endRun(run);
            return rc;
        }
    }
    // The pipeline's real bodies: the file reader, the formatters, the
    // placement, the buffer manipulators, the copy's writers and the
    // table scanner.
    sqlulSetEduEntry(SQLU_ENTRY_MR, sqlulFileReaderMain);
    sqlulSetEduEntry(SQLU_ENTRY_FORMATTER, sqlulFRMMain);
    sqlulSetEduEntry(SQLU_ENTRY_RIDDER, sqluRidderMain);
    sqlulSetEduEntry(SQLU_ENTRY_BM, sqlulBMMain);
    sqlulSetEduEntry(SQLU_ENTRY_MW, sqlulMWMain);
    sqlulSetEduEntry(SQLU_ENTRY_TSCAN, sqlulTSCMain);
    run->state.action = action;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    void* saved = sd ? sd->loadControl : nullptr;
    if (sd) sd->loadControl = lb;
    int32_t loadRc = SQLU_LDRC_CLEANUP;
    const char mode = r.action == 'R' ? 'R' : r.action == 'T' ? 'T' : 'I';
    // The copy's media carry the header load start made (its time stamp names the copy).
    uint8_t* header = run->options.copy ? r.mediaHeader : nullptr;
    (void)sqluvload(r.schema, r.table, nullptr, header, nullptr, nullptr, lb->tcb, mode, &run->req, &run->state, r.ca,
                    &loadRc);
    if (sd) sd->loadControl = saved;
    if (loadRc == SQLU_LDRC_WAIT)
        lb->agentRun = run;
    else
        endRun(run);
    return loadRc;
}
