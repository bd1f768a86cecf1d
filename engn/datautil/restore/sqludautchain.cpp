// The automatic restore's inputs and its memory: the ".BRI" check of the
// first call, the table spaces the ".BRI" records, the chain built after
// the initial restore (sqludAutMakeChain, over the history scan and the
// matrix of sqludautmatrix.cpp), and the freeing of the context.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kvtnumbers.h"
#include "restorefiles.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlofile.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlubapp.h"
#include "sqludaut.h"
#include "sqludautmatrix.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_CHAIN;
// An entry whose pool state has either of these bits is left out of the list that
// sqludAutReadBRIList builds.
constexpr uint32_t kSkippedStates = 0x10 | 0x40;

void logText(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

// Returns the same code whatever went wrong, so callers can return its result directly; the cause
// survives in rc and in the logged text. An rc of 0 goes with failures found here rather than
// reported by a file call.
int32_t briFailure(SQLU_ERR_REC& err, int rc, const char* text) {
    sqludFillSqlca(&err.ca, SQLUD_SQLCODE_BRI, rc, ".BRI", kFn);
    logText(20, text, SQLT_LEVEL_WARNING);
    return SQLUD_SQLCODE_BRI;
}

// The whole ".BRI" of the database into `bytes`.
int32_t readBri(const char* dbPath, std::vector<uint8_t>& bytes, SQLU_ERR_REC& err) {
    char path[SQLUD_PATH_SIZE] = {};
    if (sqludBuildRestoreFilePath(path, ".BRI", dbPath) != 0) {
        logText(21, "Could not generate BRI file path.\n", SQLT_LEVEL_WARNING);
        return briFailure(err, 0, "Could not generate BRI file path.\n");
    }
    SQLO_FHANDLE h = -1;
    // SQLO_FILE_EXISTED counts as a successful open too, so in both cases the handle is live and
    // has to reach the close below.
    if (int rc = sqloopenp(path, SQLUD_OPEN_BRI_READ, 0, &h); rc != 0 && rc != SQLO_FILE_EXISTED)
        return briFailure(err, rc, "Could not open the BRI file.\n");
    uint32_t high = 0, low = 0, modified = 0, permissions = 0;
    int32_t code = 0;
    // The buffer is sized from the low half of the file size alone, so a file with anything in the
    // high half is refused.
    if (int rc = sqloFileStats(h, &high, &low, &modified, &permissions); rc != 0 || high != 0) {
        code = briFailure(err, rc, "Could not get file stats for the BRI file.\n");
    } else {
        bytes.assign(low, 0);
        size_t got = 0;
        // A short read is a failure even when rc2 is 0, because the parsing that follows relies on
        // the whole file.
        if (int rc2 = sqloread(h, bytes.data(), bytes.size(), &got); rc2 != 0 || got != bytes.size())
            code = briFailure(err, rc2, "Could not read data from the BRI file.\n");
    }
    // The close runs whether or not the reading worked, and its own failure is reported only if no
    // earlier one is, so the first cause is kept.
    if (int rc = sqloclose(h); rc != 0 && code == 0) code = briFailure(err, rc, "Could not close BRI file.\n");
    return code;
}

// The pool table the names are read from: the database's open one, else
// one opened for the purpose (closed by the caller).
SQLB_GLOBALS* poolTable(const sqle_agent_privatecb* engine, SQLB_GLOBALS** own) {
    *own = nullptr;
    // Here own stays null, which tells the caller that the table belongs to the database and must
    // not be closed.
    if (engine->database->globals) return engine->database->globals;
    if (kvtStorageOpen(engine->database->path, own) != 0) *own = nullptr;
    return *own;
}

}  // namespace

void sqludAutNoMemory(uint32_t probe, SQLU_ERR_REC& err) {
    (void)sqluSetErr(kFn, probe, probe, &err, SQLUD_SQLCODE_MEMORY);
    logText(probe, "Insufficient memory.\n", SQLT_LEVEL_SEVERE);
}

void sqludAutUnknownMedia(char type, const char* where, const char* timestamp, SQLU_ERR_REC& err) {
    const char token[2] = {type, 0};
    (void)sqluSetErrName(kFn, 10, 10, &err, SQLUD_SQLCODE_MEDIA, token);
    char text[160];
    // The precision of 14 bounds the read, since a timestamp field may hold 14 characters without
    // a closing zero.
    std::snprintf(text, sizeof text, "Unknown media type seen %s for \nbackup image with timestamp %.14s.\n", where,
                  timestamp);
    logText(10, text, SQLT_LEVEL_SEVERE);
}

// Returns 0 only when the file is absent. A file that opens is a failure, and so is any other open
// error, because neither proves that no earlier incremental restore is pending.
int32_t sqludAutCheckBRI(const char* dbPath, SQLU_ERR_REC& err) {
    char path[SQLUD_PATH_SIZE] = {};
    if (sqludBuildRestoreFilePath(path, ".BRI", dbPath) != 0)
        return briFailure(err, 0, "Could not generate BRI file path.\n");
    SQLO_FHANDLE h = -1;
    const int rc = sqloopenp(path, SQLUD_OPEN_BRI_READ, 0, &h);
    if (rc == SQLO_NOT_FOUND) return 0;
    if (rc == 0 || rc == SQLO_FILE_EXISTED) (void)sqloclose(h);
    return briFailure(err, rc,
                      "BRI file possibly exists from a previous incremental restore attempt.\nTo remove this file, "
                      "issue a restore with the INCREMENTAL ABORT option,\nthen re-issue the intended automatic "
                      "incremental restore command.\n");
}

int32_t sqludAutReadBRIList(SQLUD_AUT_CONTEXT* c, const sqle_agent_privatecb* engine, SQLU_ERR_REC& err) {
    std::vector<uint8_t> bytes;
    if (int32_t code = readBri(engine->database->path, bytes, err)) return code;
    SQLUD_BRI_HEADER header;
    if (sqludGetBriHeader(bytes.data(), bytes.size(), header) != 0)
        return briFailure(err, 0, "Could not read data from the BRI file.\n");
    std::vector<SQLUD_BRI_ENTRY> entries(header.count);
    sqludGetBriEntries(bytes.data(), header.count, entries.data());
    // Sized for every entry of the file, and at least one element; tablespaceCount may end up
    // smaller because entries can be skipped.
    c->tablespaces = new (std::nothrow) SQLUD_AUT_TBSP[header.count ? header.count : 1];
    if (!c->tablespaces) return sqludAutNoMemory(22, err), SQLUD_SQLCODE_MEMORY;
    SQLB_GLOBALS* own = nullptr;
    SQLB_GLOBALS* globals = poolTable(engine, &own);
    c->tablespaceCount = 0;
    for (const SQLUD_BRI_ENTRY& e : entries) {
        SQLB_POOL_INFO info{};
        // Only a pool that was queried successfully can be skipped for its state; a failed query
        // falls through to the name lookup.
        if (globals && sqlbQryPool(globals, e.poolId, &info) == 0 && (info.state & kSkippedStates)) continue;
        SQLUD_AUT_TBSP& t = c->tablespaces[c->tablespaceCount];
        char name[19] = {};  // the pool name: 18 characters and a zero
        // An entry without a name is dropped, as history records are matched by name. With no pool
        // table at all every entry is dropped, and the call ends in the "No tablespaces" error
        // below.
        if (!globals || sqlbGetPoolName(e.poolId, name, globals) != 0) continue;
        std::memcpy(t.name, name, strnlen(name, SQLUD_TS_NAME - 2));
        t.fullBackupId = e.fullBackupId;
        t.poolId = e.poolId;
        // Counted last, so the slot of a skipped entry is reused by the next one and the array has
        // no gaps.
        ++c->tablespaceCount;
    }
    if (own) (void)kvtStorageClose(own);
    if (c->tablespaceCount == 0) {
        (void)sqluSetErrName(kFn, 23, 23, &err, SQLUD_SQLCODE_CHAIN, "2");
        logText(23, "No tablespaces to restore.\n", SQLT_LEVEL_SEVERE);
        return SQLUD_SQLCODE_CHAIN;
    }
    return 0;
}

// The steps depend on each other: the table spaces and the sorted history come first, the chain
// length gives the matrix its rows, and the matrix decides the image lists. On failure the partly
// built context is left as it is for sqludAutFree.
int32_t sqludAutMakeChain(SQLUD_AUT_CONTEXT* c, const sqle_agent_privatecb* engine, SQLU_ERR_REC& err) {
    if (int32_t code = sqludAutReadBRIList(c, engine, err)) return code;
    sqludAutTraceTablespaces(c);
    if (int32_t code = sqludAutScanHistory(engine->database->path, c->target, c->history, err)) return code;
    c->chain.length = sqludAutChainLength(c->history);
    const size_t cells = size_t(c->chain.length) * c->tablespaceCount;
    c->matrix = new (std::nothrow) char[cells ? cells : 1];
    if (!c->matrix) return sqludAutNoMemory(24, err), SQLUD_SQLCODE_MEMORY;
    // 'X' means that the row's image supplies nothing for the column's table space;
    // sqludAutBuildMatrix overwrites just the cells it needs.
    std::memset(c->matrix, 'X', cells);
    if (int32_t code = sqludAutBuildChain(c->chain, c->tablespaceCount, c->history, err)) return code;
    // The code is held back until after the trace, so that a matrix with a missing image is traced
    // too.
    const int32_t code = sqludAutBuildMatrix(c->matrix, c->chain, c->tablespaceCount, c->tablespaces, c->history,
                                             c->request->backupType, err);
    sqludAutTraceMatrix(c);
    if (code) return code;
    sqludAutFillImageLists(c->matrix, c->chain, c->tablespaceCount, c->tablespaces);
    // The image lists hold copies of the names, so the work data can go now while the chain stays
    // for the restore.
    sqludAutFreeWork(c);
    return 0;
}

// Pointers and counts are reset, so the second call, made by sqludAutFree after a successful
// sqludAutMakeChain, finds nothing left to free.
void sqludAutFreeWork(SQLUD_AUT_CONTEXT* c) {
    delete[] c->tablespaces;
    c->tablespaces = nullptr;
    c->tablespaceCount = 0;
    sqludAutFreeHistory(c->history);
    delete[] c->matrix;
    c->matrix = nullptr;
}

void sqludAutFreeChain(SQLUD_AUT_CHAIN& chain) {
    // The slots test matters because sqludAutMakeChain sets the length before the slots exist; an
    // error in between leaves a length with no array.
    for (uint32_t i = 0; chain.slots && i < chain.length; ++i) {
        SQLUD_AUT_SLOT& s = chain.slots[i];
        // The last slot borrows chain.media instead of owning a copy; sqludAutFree deletes that
        // buffer once, after this function.
        if (s.media != chain.media) delete[] s.media;
        if (s.list) delete[] s.list->tablespace;
        delete s.list;
    }
    delete[] chain.slots;
    chain.slots = nullptr;
    chain.length = 0;
}

void sqludAutFree(SQLUD_AUT_CONTEXT* c) {
    if (!c) return;
    sqludAutFreeWork(c);
    sqludAutFreeChain(c->chain);
    delete[] c->chain.media;
    delete c->request;
    if (c->trace) (void)std::fclose(c->trace);
    delete c;
}
