// The load's control blocks: sqlulGetCBMemory allocates and links them
// with the status block and the two statistics buffers; sqlulInit fills
// them for the table (the load's path, the load list element, the message
// file, the working directories, the parallelism).
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sqloinst.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "LdReqDesc.h"
#include "sqluTableInfo.h"
#include "sqlulxld.h"
#include "sqluvld.h"
#include "sqlzkrcb.h"

namespace {

// Allocates the control blocks of one load as a single block, hangs the separately allocated
// buffers on them, and then prepares them for the table to be loaded. sqlulGetCBMemory must
// succeed before sqlulInit runs, because sqlulInit uses the request, options, SQLCA and pools
// linked there. Both stop at the first failing step, but they clean up differently:
// sqlulGetCBMemory frees what it has built, while sqlulInit leaves the blocks to its caller.
// sqlulFreeCBMemory takes down a partly built set as well as a full one, relying on the blocks
// being zeroed before any pointer is set.
constexpr const char* kModule = "sqlulcb.C";
constexpr size_t kStatsPerMedium = 1300;   // 'C' and 'S': five 260-byte records
constexpr size_t kStatsOther = 1100;       // five 220-byte records
constexpr int32_t kStatsCapacity = 5;
constexpr size_t kQueryExtra = 21;

// The one allocation of the blocks, in the order they are laid out.
struct LoadBlocks {
    // The common area has to stay the first member. sqlulFreeCBMemory passes its address to
    // sqlofmblkEx, and that is the address of the whole allocation only while nothing precedes it.
    sqlucacb common;
    sqlulacb agent;
    squeduinfo eduTable;
    SQLU_MR_PARMS mrParms;
    SQLU_MW_PARMS mwParms;
};

// Reports the failed allocation and returns the no-memory code, so a caller can return or assign
// the result directly. The SQLCA is filled only when it holds no negative sqlcode yet, which keeps
// the first error for the user. A null SQLCA is accepted, and then only the diagnostics show the
// failure.
int noMemory(struct sqlca* ca, const char* what, int line) {
    sqluReportErrToDiag(what, SQLU_SQLCODE_NO_MEMORY, 0, line, kModule);
    if (ca && ca->sqlcode >= 0) {
        sqlegsca(SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, "SQLULDAT");
    }
    return SQLU_SQLCODE_NO_MEMORY;
}

// A statistics buffer: the media type, no records yet, the first record's
// address; its capacity in records.
void* statsBuffer(SQLO_MEM_POOL pool, char type, size_t bytes) {
    // Header and records share one allocation, with entries pointing just behind the header, so
    // freeing the block releases both. Null means the allocation failed. The caller sets the
    // capacity itself, since it isn't kept in the header here.
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(SQLU_MEDIA_LIST_HDR) + bytes, SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    std::memset(block, 0, sizeof(SQLU_MEDIA_LIST_HDR) + bytes);
    auto* h = static_cast<SQLU_MEDIA_LIST_HDR*>(block);
    h->type = type;
    h->count = 0;
    h->entries = reinterpret_cast<uint8_t*>(h + 1);
    return block;
}

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing. Pointers of another type are first copied into a void* by the callers, and then only
// the copy is cleared.
void freeBlock(void*& block) {
    if (block) (void)sqlofmblkEx(block);
    block = nullptr;
}

// Sizes the input statistics by media type, counting at least one medium. Three media of type 'S'
// give 3 * 1300 = 3900 bytes and room for 15 records; two of another type give 2200 bytes and 10
// records. A query gets one entry that holds the statement: a length of 100 gives 121 bytes and
// capacity 1. A query under TERMINATE takes the last branch, as its statement isn't needed.
int inputStats(sqlulacb* acb, SQLO_MEM_POOL pool, const SQLU_LOAD_OPTIONS& o, int32_t action) {
    const char type = o.media.mediaType;
    const size_t media = size_t(o.media.count > 0 ? o.media.count : 1);
    size_t bytes = 0;
    int32_t capacity = kStatsCapacity * int32_t(media);
    if (type == 'C' || type == 'S') {
        bytes = kStatsPerMedium * media;
    } else if (type == 'Q' && action != SQLU_ACTION_TERMINATE) {
        bytes = size_t(o.media.statementLength > 0 ? o.media.statementLength : 0) + kQueryExtra;
        capacity = 1;
    } else {
        bytes = kStatsOther * media;
    }
    acb->pInStats = statsBuffer(pool, type, bytes);
    acb->inStatsCap = capacity;
    return acb->pInStats ? 0 : SQLU_SQLCODE_NO_MEMORY;
}

int copyStats(sqlulacb* acb, SQLO_MEM_POOL pool, const SQLU_LOAD_OPTIONS& o) {
    // No copy, or a copy without sessions, is a success that leaves pCopyStats null and
    // copyRequested 0. sqlulMWSequence relies on that null to refuse a copy medium.
    if (o.copy == nullptr || o.copy->sessions <= 0) return 0;
    const size_t n = size_t(o.copy->sessions);
    // Type 'L' is recorded as 'S'; other types pass unchanged. Two sessions give 2600 bytes and a
    // capacity of 10 records.
    const char type = (o.copy->type == 'S' || o.copy->type == 'L') ? 'S' : o.copy->type;
    acb->pCopyStats = statsBuffer(pool, type, kStatsPerMedium * n);
    acb->copyStatsCap = kStatsCapacity * int32_t(n);
    acb->copyRequested = 1;
    acb->copyImage = 1;  // a copy buffer's unused bytes are zero in the image
    acb->numCopyTargets = int32_t(n);
    return acb->pCopyStats ? 0 : SQLU_SQLCODE_NO_MEMORY;
}

// A row buffer as long as the table's longest row.
int allocRecBuf(sqlucacb* c, SQLO_MEM_POOL pool, const SQLD_TCB* tcb) {
    // Without a table control block, or with a record length of 0, one byte is requested, so a
    // success still yields a buffer rather than a request for nothing.
    const size_t length = tcb && tcb->maxRecordLength ? tcb->maxRecordLength : 1;
    return sqlogmblk(pool, length, SQLO_MEM_CLEAR, &c->pRowBuf) == 0 ? 0 : SQLU_SQLCODE_NO_MEMORY;
}

// The remote-load block of a load whose input comes from the client; the
// load's interrupt flag is the state block its reader watches.
int remoteLoadBlock(sqlucacb* c, sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    SQLU_REMLD_CB* cb = nullptr;
    auto* state = reinterpret_cast<SQLU_LOAD_STATE*>(const_cast<int32_t*>(&c->interrupted));
    const int rc = sqlulRemInit(agent, state, pool, nullptr, ca, SQLU_REMLD_CAPACITY, &cb);
    // The block is stored before rc is looked at. If the initialisation failed after creating it,
    // sqlulFreeCBMemory finds it here and ends it.
    acb->remoteLoadCB = cb;
    acb->remoteLoadClientFiles = cb && cb->fileAccess ? 1 : 0;
    if (SQLO_STATIC_DATA* sd = sqlo_get_static_data(); sd && sd->loadControl)
        static_cast<sqlu_loadapi_load_cb*>(sd->loadControl)->remoteLoad = cb;
    if (rc == 0) return 0;
    // Two codes keep their identity, the broken stream and the internal error; any other failure
    // is reported as lack of memory.
    if (rc != SQLU_SQLCODE_REMOTE_BROKEN && rc != SQLU_SQLCODE_INTERNAL) return noMemory(ca, "remote-load block", __LINE__);
    // An error already in the SQLCA is kept. Only the internal error carries a token, the name of
    // the routine that failed.
    if (ca && ca->sqlcode >= 0) {
        const char* token = rc == SQLU_SQLCODE_INTERNAL ? "sqlulRemInit" : nullptr;
        sqlegsca(rc, token ? 1 : 0, nullptr, token ? &token : nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, "SQLULREM");
    }
    return rc;
}

// A table whose map sends rows to other nodes: the formatters check each
// row's place by the table's map and partitioning key. The node is the
// agent's, read here on its thread.
void partitioning(sqlucacb* c, const SQLU_LOAD_REQUEST* req) {
    c->partitionNode = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    const auto* info = static_cast<const sqluTableInfo*>(req->tableInfo);
    // Leaving early keeps partitionMap null from the zeroed block, which tells later code that
    // there is no map to check rows against. A map without key columns is of no use, so both are
    // required.
    if (!info || !info->partitionMap || info->numPartKeyColumns == 0 || !info->partKeyColumns) return;
    // Map entries are two bytes wide, and a map longer than the limit is cut to it. An odd size
    // loses its last byte: 7 bytes within the limit give 3 entries, and partitionMapBytes becomes
    // 6.
    const int32_t entries = std::min<int32_t>(info->partitionMapBytes, SQLU_PARTITION_MAP_BYTES) / 2;
    const int16_t here = c->partitionNode;
    // When each entry names this node, no row can belong elsewhere, so the check is left off and
    // its cost saved.
    if (entries < 1 || std::all_of(info->partitionMap, info->partitionMap + entries, [here](int16_t n) { return n == here; }))
        return;
    // The map and the key columns are borrowed from the request's table information, not copied.
    // That information has to live as long as the common area uses them.
    c->partitionMap = info->partitionMap;
    c->partitionMapBytes = entries * 2;
    c->partKeyColumns = reinterpret_cast<const sqluGenColInfoRef*>(info->partKeyColumns);
    c->numPartKeyColumns = info->numPartKeyColumns;
}

}  // namespace

// On failure *out stays null and the blocks built so far are freed, so the caller has nothing to
// release. On success the caller owns the common area and returns it through sqlulFreeCBMemory.
// The request and its options must be present, as both are read without a test.
extern "C" int sqlulGetCBMemory(sqlucacb** out, SQLU_LOAD_REQUEST* req, SQLO_MEM_POOL pool, size_t* size,
                                sqle_agent_privatecb* agent, SQLD_TCB* tcb, int32_t datalinks, struct sqlca* ca) {
    *out = nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(LoadBlocks), SQLO_MEM_CLEAR, &block) != 0)
        return noMemory(ca, "control blocks", __LINE__);
    // The zeros matter to later steps: sqlulFreeCBMemory tells by null pointers which parts were
    // never built, and flags that aren't set below count as off.
    std::memset(block, 0, sizeof(LoadBlocks));
    auto* b = static_cast<LoadBlocks*>(block);
    sqlucacb* c = &b->common;
    sqlulacb* acb = &b->agent;
    // These links come before any step that can fail with cleanup, because sqlulFreeCBMemory
    // reaches the other buffers through pLoadACB.
    c->pSqlca = ca;
    c->pLoadACB = acb;
    c->queueTable = &b->eduTable;
    c->pLoadReq = req;
    c->pOptions = req->options;
    c->tableTCB = tcb;
    c->pAgentCB = agent;
    c->tbufPool = req->tbufPool;
    partitioning(c, req);
    acb->pMRParm = &b->mrParms;
    acb->pMWParm = &b->mwParms;
    acb->memPool = pool;
    acb->tableHasDatalinks = datalinks;
    // Zero, as left by the clearing, could be taken for a handle, so both files start at -1 until
    // one is opened.
    acb->dumpFileHandle = -1;
    acb->msgFileHandle = -1;
    // The size covers the joint block alone, not the status block or the buffers allocated
    // separately. It is set even if a later step fails.
    if (size) *size = sizeof(LoadBlocks);
    const SQLU_LOAD_OPTIONS& o = *req->options;
    const int32_t action = req->action;
    int rc = 0;
    void* status = nullptr;
    if (sqlogmblk(pool, SQLU_STATUS_SIZE, SQLO_MEM_CLEAR, &status) != 0) {
        rc = noMemory(ca, "status block", __LINE__);
    } else {
        std::memset(status, 0, SQLU_STATUS_SIZE);
        acb->pStatus = static_cast<uint8_t*>(status);
        acb->pStatus[0] = '3';
        acb->statusSize = SQLU_STATUS_SIZE;
    }
    // Each step from here on runs only while rc is 0, so the first failure decides the result. The
    // statistics come from the buffer pool of the request, unlike the status block, which comes
    // from the load pool.
    if (rc == 0 && inputStats(acb, c->tbufPool, o, action) != 0) rc = noMemory(ca, "input statistics", __LINE__);
    if (rc == 0 && copyStats(acb, c->tbufPool, o) != 0) rc = noMemory(ca, "copy statistics", __LINE__);
    const bool cursor = o.fileType == SQLU_FILETYPE_CURSOR || o.fileType == SQLU_FILETYPE_CLI;
    // A restart that begins after the 'L' phase reads no input, so the cursor needs no cross-load
    // block. A restart with phase 'L' still gets one.
    const bool laterPhase = action == SQLU_ACTION_RESTART && req->restartPhase != 'L';
    if (rc == 0 && cursor && action != SQLU_ACTION_TERMINATE && !laterPhase) {
        // The cross-load block, from the request's column map; a request
        // without one cannot be served.
        SQLU_CROSS_CB* cross = nullptr;
        rc = req->descriptor ? sqlulxldAllocCB(req->descriptor, pool, &cross)
                             : sqlulNotYetServed(c, ca, "sqlulxldAllocCB");
        if (rc == SQLU_SQLCODE_NO_MEMORY) rc = noMemory(ca, "cross-load block", __LINE__);
        // Stored even when rc shows a failure, so that the cleanup closes and ends a block that
        // was partly set up.
        acb->cursorLoadCB = cross;
        // A CLI load's transfer finds it in the load API block.
        if (SQLO_STATIC_DATA* sd = sqlo_get_static_data(); sd && sd->loadControl)
            static_cast<sqlu_loadapi_load_cb*>(sd->loadControl)->crossLoad = cross;
    }
    // The request itself is changed, and o refers to the same options, so the next test already
    // sees 'S' and builds no remote-load block for a file the server can read. The input
    // statistics were made earlier and keep the type 'C' in their header.
    if (rc == 0 && o.media.mediaType == 'C' && o.fileOnServer) req->options->media.mediaType = 'S';
    // A remote-load block is needed when data still comes from the client: type 'C', or a CLI load
    // whose flag 0x2 is clear. RESUME and TERMINATE don't get one.
    if (rc == 0 && action != SQLU_ACTION_RESUME && action != SQLU_ACTION_TERMINATE &&
        (o.media.mediaType == 'C' || (o.fileType == SQLU_FILETYPE_CLI && (o.optionFlags & 0x2) == 0)))
        rc = remoteLoadBlock(c, agent, pool, ca);
    if (rc == 0 && allocRecBuf(c, pool, tcb) != 0) rc = noMemory(ca, "row buffer", __LINE__);
    if (rc != 0) {
        sqlulFreeCBMemory(c);
        return rc;
    }
    *out = c;
    return 0;
}

// Accepts null and a partly built set. Parts with their own allocations go first, the joint block
// last, since the pointers to them are stored inside it. Afterwards the caller's pointer is
// invalid, and so are those to the agent block and the EDU table.
extern "C" void sqlulFreeCBMemory(sqlucacb* c) {
    if (c == nullptr) return;
    sqlulacb* acb = c->pLoadACB;
    auto* remote = static_cast<SQLU_REMLD_CB*>(acb->remoteLoadCB);
    (void)sqlulRemTerm(&remote);
    acb->remoteLoadCB = nullptr;
    freeBlock(acb->pInStats);
    freeBlock(acb->pCopyStats);
    void* status = acb->pStatus;
    freeBlock(status);
    freeBlock(c->pRowBuf);
    void* page = acb->indexCopyPage;
    freeBlock(page);
    acb->indexCopyPage = nullptr;
    // The first formatter's conversion list (DECIMAL and datetime columns),
    // shared by every formatter of the load: all of them are gone here.
    if (acb->convList) {
        void* list = acb->convList;
        freeBlock(list);
        acb->convList = nullptr;
        acb->convCount = 0;
    }
    // Closing needs the request kept in the cross-load block, so it comes before the call that
    // ends the block.
    if (acb->cursorLoadCB) {
        auto* cross = static_cast<SQLU_CROSS_CB*>(acb->cursorLoadCB);
        (void)sqlulxldClose(reinterpret_cast<LdReqDesc*>(cross->request), cross);
        (void)sqlulxldTerm(cross);
        acb->cursorLoadCB = nullptr;
    }
    // One free is enough: the pointer array and the names behind it were allocated together by
    // workDirs.
    if (acb->sortWorkDirs) {
        void* dirs = acb->sortWorkDirs;
        freeBlock(dirs);
    }
    // Works on the common area and must therefore run before the last free, which releases the
    // five joint structures at once.
    sqluFreeQAndEduInfo(c);
    (void)sqlofmblkEx(c);
}

// ------------------------------------------------------------ sqlulInit

namespace {

// The request's directories, or the instance's tmp/ folder (made 0700):
// one array of name pointers with the names behind it, from the load pool.
int workDirs(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    const auto* req = static_cast<const SQLU_LOAD_REQUEST*>(c->pLoadReq);
    char instanceTmp[SQLU_NAME_SIZE] = {};
    const char* single = nullptr;
    // A count of 0 or less selects the instance folder. From then on single replaces the request's
    // list, so both cases share the copying below.
    int32_t count = req->sortDirCount;
    if (count <= 0) {
        char instance[SQLU_NAME_SIZE] = {};
        if (sqloInstancePath(SQLO_THIS_INSTANCE, instance) != 0) return SQLU_SQLCODE_TEMP_FILE;
        const int n = std::snprintf(instanceTmp, sizeof instanceTmp, "%s/tmp/", instance);
        // snprintf returns the length it needed, so a result as large as the buffer means the path
        // was cut. A cut path could name another folder, hence the refusal.
        if (n <= 0 || size_t(n) >= sizeof instanceTmp) return SQLU_SQLCODE_TEMP_FILE;
        // Sort work files of every load land here: the folder is the
        // instance owner's alone.
        if (::mkdir(instanceTmp, 0700) != 0 && errno != EEXIST) return SQLU_SQLCODE_TEMP_FILE;
        struct stat st{};
        // An existing folder is accepted by mkdir's EEXIST, so its kind and owner are checked
        // here. lstat doesn't follow a symbolic link, so a link in that place fails the directory
        // test.
        if (::lstat(instanceTmp, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return SQLU_SQLCODE_TEMP_FILE;
        single = instanceTmp;
        count = 1;
    }
    // Pointers first, then the names with their terminators. With 8-byte pointers, "/a/" and
    // "/bb/" need 16 + 4 + 5 = 25 bytes; the first name starts at offset 16 and the second at 20.
    size_t bytes = sizeof(char*) * size_t(count);
    for (int32_t i = 0; i < count; ++i) bytes += std::strlen(single ? single : req->sortDirs[i]) + 1;
    void* block = nullptr;
    if (sqlogmblk(acb->memPool, bytes, SQLO_MEM_CLEAR, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
    auto** names = static_cast<char**>(block);
    char* text = reinterpret_cast<char*>(names + count);
    for (int32_t i = 0; i < count; ++i) {
        const char* name = single ? single : req->sortDirs[i];
        const size_t l = std::strlen(name) + 1;
        std::memcpy(text, name, l);
        names[i] = text;
        text += l;
    }
    // Set only after the names are filled in, so a failure above leaves the agent block without
    // directories.
    acb->sortWorkDirs = names;
    acb->sortWorkDirCount = count;
    return 0;
}

// Copies at most size - 1 bytes and always ends the text, so size must be at least 1. The source
// needs no terminator, as length bounds the read. A null source or a length of 0 or less gives an
// empty string.
void copyName(char* to, size_t size, const char* from, int32_t length) {
    const size_t n = from && length > 0 ? std::min(size - 1, size_t(length)) : 0;
    if (n) std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

// Whatever went wrong, the caller and the user get the no-memory code. The precise one, such as a
// folder that could not be used, goes to the diagnostics only.
extern "C" int sqlulSetupWorkDirs(sqlucacb* c) {
    const int rc = workDirs(c);
    if (rc != 0) {
        sqluReportErrToDiag("Problem with working dirs", rc, 0, __LINE__, kModule);
        (void)sqlulumw(c, rc == SQLU_SQLCODE_NO_MEMORY ? rc : SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI",
                       c->pSqlca, 1);
        sqlulDumpLoadBlocks(c, sizeof *c);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    return 0;
}

// Returns 0 or the code of the first step that failed. The order is fixed by what the steps use:
// the message file's name is built from the load path, and the carried-over warning needs that
// file open. The SQLCA must be present, as its sqlcode is read without a null test.
extern "C" int sqlulInit(SQLU_REQ_STATE* req, sqlucacb* c, SQLO_STATIC_DATA* sd) {
    sqlulacb* acb = c->pLoadACB;
    auto* lr = static_cast<SQLU_LOAD_REQUEST*>(c->pLoadReq);
    struct sqlca* ca = c->pSqlca;
    sqle_agent_privatecb* agent = c->pAgentCB;
    SQLD_TCB* tcb = c->tableTCB;
    std::memcpy(c->eyeCatcher, "SQLUCACB", 8);
    acb->isResumeAfterDelete = req->action == SQLU_ACTION_RESUME;
    if (tcb) (void)sqluGetRowSizes(&acb->tableHasLobs, &acb->tableHasLongFields, &acb->tableHasDatalinks, tcb);
    c->pDbCB = agent ? agent->database : nullptr;
    if (tcb) {
        c->pDataObjDesc = &tcb->dataObject;
        SQLB_POOL_INFO info{};
        // If the pool query fails, the flag keeps the 0 it got at allocation and the load goes on.
        // A set flag is stored as 2, not 1, so test it for non-zero.
        if (c->pDbCB && c->pDbCB->globals && sqlbQryPool(c->pDbCB->globals, uint16_t(tcb->poolId), &info) == 0)
            acb->tsRelativeAddressing = int32_t(info.flags & 0x2);
        c->indexCount = int32_t(tcb->indexCount);
    }
    // The load's path: where a TERMINATE finds the files of the load it ends.
    int rc = 0;
    // Here the path is read from the location file written for the load being ended; in other
    // cases it is worked out from the pool and table ids.
    if (req->action == SQLU_ACTION_TERMINATE && acb->loadMode == 'T') {
        rc = sqluReadLocFile(acb->loadPath, lr->poolId, lr->tableId, agent);
    } else {
        const char* user = nullptr;
        int32_t created = 0;
        rc = sqluGetLoadTempPath(&user, 1, &created, agent, acb->loadPath, lr->poolId, lr->tableId, 0);
    }
    if (rc != 0) {
        sqluReportErrToDiag("ulInit, generating path", rc, 0, __LINE__, kModule);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI", ca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    // The table's load list element, under the list latch.
    SQLU_LOAD_LIST_ELEM* elt = nullptr;
    // Without a database block the search is skipped and elt stays null, which ends in the
    // missing-element error below. A load can't go on without its list element.
    if (c->pDbCB) {
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqluReportErrToDiag("ulInit, list elt start", 0, 0, __LINE__, kModule);
        (void)sqlullstFind(c->pDbCB, lr->poolId, lr->tableId, 1, &elt);
        if (elt) (void)sqloxultEx(&elt->latch);
        sqlullstRelease(c->pDbCB);
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqluReportErrToDiag("ulInit, list elt end", 0, 0, __LINE__, kModule);
    }
    if (elt == nullptr) {
        sqluReportErrToDiag("missing load list elt", SQLU_SQLCODE_INTERNAL, 0, __LINE__, kModule);
        sqloDumpEDU(kvtEduCurrentId());
        const char* t = "missing load list elt";
        (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &t, "SQLULINI", ca, 0);
        return SQLU_SQLCODE_INTERNAL;
    }
    // Only the pointer is kept; the list was released above, so later changes to the element need
    // their own latching.
    acb->pListElt = elt;
    // The message file: the path followed by ".msg", started afresh
    // unless the load resumes after its delete phase.
    const size_t pathLength = strnlen(acb->loadPath, sizeof acb->loadPath);
    // The 5 counts ".msg" and its terminator. If the name field had 256 bytes, a path of 251 would
    // just fit and one of 252 would be refused.
    if (pathLength + 5 <= sizeof acb->msgFileName) {
        std::memcpy(acb->msgFileName, acb->loadPath, pathLength);
        std::memcpy(acb->msgFileName + pathLength, ".msg", 5);
        rc = 0;
    } else {
        rc = SQLU_SQLCODE_TEMP_FILE;  // no room for the name: refused, never cut
    }
    if (rc == 0)
        rc = sqlulOpenMsgfile(acb->msgFileName, &acb->msgFileHandle, &acb->msgFileOpen,
                          req->action == SQLU_ACTION_RESUME ? SQLUL_OPEN_APPEND : SQLUL_OPEN_CREATE);
    if (rc != 0) {
        sqluReportErrToDiag("message file", rc, 0, __LINE__, kModule);
        sqloDumpEDU(kvtEduCurrentId());
        // An earlier error in the SQLCA stays in place; the file failure is then seen in the
        // diagnostics and in the return code.
        if (ca->sqlcode >= 0) {
            const char* t[3] = {"TEMP_FILE", "1", acb->msgFileName};
            sqlulAgentMsg(c, SQLU_SQLCODE_TEMP_FILE, 3, t, "SQLUVLD", ca);
        }
        return SQLU_SQLCODE_TEMP_FILE;
    }
    // A warning or error left by an earlier step is written now, because until this point there
    // was no message file to hold it.
    if (ca->sqlcode != 0) {
        sqluCopyProbe(ca->sqlerrp, "SQLULVLD");
        (void)sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, ca);
    }
    const SQLU_LOAD_OPTIONS& o = *c->pOptions;
    if (o.useTablespace && o.useTablespace[0]) {
        const bool terminate = req->action == SQLU_ACTION_TERMINATE;
        // TERMINATE is warned with token "4" whatever the access word is; other actions are warned
        // with "3", unless the access word is 1.
        if (terminate || o.accessWord != 1) {
            const char* t = terminate ? "4" : "3";
            (void)sqlulumw(c, SQLU_WARN_ALT_TABLESPACE, 1, nullptr, &t, "SQLULVLD", ca, 1);
        }
    }
    if (req->action != SQLU_ACTION_RESUME && c->pDbCB && (c->pDbCB->configuration & 0x6) == 0)
        (void)sqlulumw(c, SQLU_WARN_NO_RECOVERY, 0, nullptr, nullptr, "SQLULVAL", ca, 1);
    acb->isPartitionLoad = lr->partitionCount > 0;
    // Only a table with flag 0x20 gets work directories. For others sortWorkDirs stays null, and
    // sqlulFreeCBMemory skips it.
    if (tcb && (tcb->objectFlags & 0x20) != 0) {
        if (const int w = sqlulSetupWorkDirs(c)) return w;
    }
    if (const int p = sqlulSetParallelism(c, o.copy == nullptr)) {
        sqluReportErrToDiag("parallelism", -3005, p, __LINE__, kModule);
        return p;
    }
    // sqlulGetCBMemory tolerates a missing load-control area and merely leaves its links unset;
    // here it ends the load.
    if (sd == nullptr || sd->loadControl == nullptr) {
        sqluReportErrToDiag("no load-control area", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, kModule);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI", ca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    if (c->pDbCB) copyName(acb->dbName, sizeof acb->dbName, c->pDbCB->name, int32_t(sizeof c->pDbCB->name));
    acb->restartCounter = 0;
    return 0;
}
