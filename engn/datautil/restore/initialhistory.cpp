// The initial sections that become files and states of the database: the
// history file (taken from the image when the restore asks for it or the
// database's own holds nothing sound), the database files the image
// carries (kept, skipped or deleted by their section flags) and the
// restore-in-progress state of the restored table spaces.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "initialsections.h"
#include "kvtnumbers.h"
#include "restoreinitialdata.h"
#include "sqleagent.h"
#include "sqlb.h"
#include "sqlofile.h"
#include "sqlt.h"
#include "sqluhist.h"
#include "sqlumigr.h"

using namespace sqludinit;

namespace {

constexpr int32_t kTypeDatabase = 0, kTypeTablespaces = 4, kTypeHistory = 5;
// These are bits of one flags word, so an object can carry several: 3 keeps it out of both a
// database and a table-space restore.
constexpr uint16_t kSkipInDatabase = 1, kSkipInTablespaces = 2, kDeleteWhenEmpty = 4;
constexpr const char* kHistoryName = "kvtrhist.asc";
constexpr const char* kMigratedMark = "kvtrhist.mg6";

void logText(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

// The separator is added only where it is needed: "/db" and "/db/" both give "/db/kvtrhist.asc",
// and an empty folder gives the bare name.
std::string folderFile(const char* folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// The database's own history holds no entry at all.
bool historyEmpty(SQLUH_HANDLE* h) {
    // A failed rewind counts as not empty, which leaves the verdict to historySound and its own
    // rewind.
    if (sqluhRewind(h->file) != 0) return false;
    SQLUH_ENTRY_DATA data{};
    SQLUH_ENTRY entry{};
    entry.data = &data;
    uint32_t flags = 0;
    // Only an end of file on the first read means empty; a read error gives false, so a damaged
    // history is not mistaken for an empty one.
    return sqluhReadEntry(h->file, &entry, &h->read, nullptr, nullptr, nullptr, nullptr, &flags) == SQLO_END_OF_FILE;
}

// The rewind is needed because historyEmpty has already read from the same handle.
bool historySound(SQLUH_HANDLE* h) { return sqluhRewind(h->file) == 0 && sqluhValidateEntries(h) >= 0; }

// The marks of earlier migrations go with the history they belonged to.
void removeMigrationMarks(const char* folder) {
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty walk instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // Searching backwards from position 0 makes this a prefix test: kvtrhist.mg6 is deleted
        // and kvtrhist.asc stays. A failed delete is ignored.
        if (name.rfind("kvtrhist.mg", 0) == 0 && e.is_regular_file(ec)) (void)sqlodelete(e.path().c_str(), 0);
    }
}

// Whether the image's history replaces the database's (decided at its first piece).
bool takeHistory(SQLU_BUFMAN_CB* bm, SQLUH_HANDLE* h) {
    // An explicit request settles the matter before the database's file is read; otherwise
    // emptiness is tested first and soundness second. A false result means the image's pieces are
    // read but not written.
    const SQLU_BAGT_CB* agent = bm->agent;
    const SQLUD_RESTORE_AGENT& a = agent->rst;
    if (agent->restore.restoreType == kTypeHistory ||
        (agent->restore.requestFlag && !a.found && !a.complete)) {
        logText(100, "Restoring history file from backup image.\n", SQLT_LEVEL_INFO);
        return true;
    }
    if (historyEmpty(h)) {
        logText(101,
                "An empty database history has been detected.\nThe database history will be overwritten by the "
                "backup image.\n",
                SQLT_LEVEL_WARNING);
        removeMigrationMarks(agent->dbPath);
        return true;
    }
    if (!historySound(h)) {
        removeMigrationMarks(agent->dbPath);
        return true;
    }
    return false;
}

// After the image's history is written: synced, and its copy made equal, so
// that a damaged file is never repaired from the history it replaced.
int32_t settleHistory(SQLU_BUFMAN_CB* bm, SQLUH_HANDLE** h) {
    // Both names are copied out before the handle is closed, because the file copy below still
    // needs them.
    const std::string file = (*h)->fileName, copy = (*h)->copyName;
    // A failed sync does not skip the close, but either failure stops the copy from being made.
    const bool synced = (*h)->file < 0 || sqlofsync((*h)->file) == 0;
    if (sqluhCloseFile(h) != 0 || !synced) return fileError(bm, 110, 3, kHistoryName);
    if (sqlocopy(file.c_str(), copy.c_str(), 0) != 0) return fileError(bm, 111, 4, kHistoryName);
    return 0;
}

// An image of an older level brings a history of the older layout.
int32_t migrateOrMark(SQLU_BUFMAN_CB* bm, bool taken) {
    const char* folder = bm->agent->dbPath;
    // Only a history taken from the image needs migrating. With level 0x900, a taken history is
    // migrated, while a kept one just gets the mark; from 0xA00 on both get the mark.
    if (taken && bm->rst.level < kLevelWithEnd) {
        auto db = std::make_unique<sqle_dbcb>();
        std::snprintf(db->path, sizeof db->path, "%s", folder);
        if (sqlumigr(db.get(), bm->rst.level) != 0) return fileError(bm, 120, 4, kHistoryName);
        return 0;
    }
    SQLO_FHANDLE mark = -1;
    const std::string path = folderFile(folder, kMigratedMark);
    const int rc = sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &mark);
    // A mark left by an earlier run is accepted as well as a new one.
    if (rc != 0 && rc != SQLO_FILE_EXISTED) return fileError(bm, 121, 4, kMigratedMark);
    if (sqloclose(mark) != 0) return fileError(bm, 122, 4, kMigratedMark);
    return 0;
}

}  // namespace

int32_t sqludRestoreHistoryFile(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    // Cleared on entry and set only after every step has succeeded, so a failed restore never
    // reports the history as taken.
    a.historyTaken = 0;
    uint8_t kind = 0;
    if (int32_t rc = peekKind(bm, &kind)) return rc;
    if (kind != kHistory) return wrongSection(bm, 130, kind);
    SQLUH_HANDLE* h = nullptr;
    const int opened = sqluhOpenFile(&h, bm->agent->dbPath, 4);
    // A new file (2160) holds the handle too.
    if (opened < 0 || !h) return fileError(bm, 131, 2, kHistoryName);
    bool decided = false, taken = false;
    int32_t rc = sectionPieces(bm, kHistory, [&]() -> int32_t {
        // The choice is made once and holds for all pieces. Testing again after the first write
        // would judge a partly overwritten history.
        if (!decided) {
            taken = takeHistory(bm, h);
            decided = true;
        }
        // Each piece lands at the offset its own header gives, not at the current file position,
        // which the tests in takeHistory have moved.
        if (taken && sqluhWriteAt(h, r.header.position, r.data, r.dataLength) < 0)
            return fileError(bm, 132, 4, kHistoryName);
        return 0;
    });
    if (rc == 0 && taken) rc = settleHistory(bm, &h);
    // A close failure is reported only when no earlier error is waiting to be returned.
    if (h && sqluhCloseFile(&h) != 0 && rc == 0) rc = fileError(bm, 133, 3, kHistoryName);
    if (rc == 0) rc = migrateOrMark(bm, taken);
    if (rc == 0) a.historyTaken = taken ? 1 : 0;
    return rc;
}

int32_t sqludRestoreDbFiles(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const int32_t type = bm->agent->restore.restoreType;
    for (;;) {
        uint8_t kind = 0;
        if (int32_t rc = peekKind(bm, &kind)) return rc;
        // Another kind ends the run of database files without an error; its header has only been
        // peeked at, so the next routine can still read it.
        if (kind != kDbFile) return 0;
        (void)sqludReadObjHeader(bm);
        // The flags and the size are judged before any piece is read, so one decision covers the
        // whole object.
        const uint16_t flags = r.header.flags;
        const bool skip = ((flags & kSkipInDatabase) && type == kTypeDatabase) ||
                          ((flags & kSkipInTablespaces) && type == kTypeTablespaces);
        // Skipping wins over deleting. With flags 4, a size of 0 deletes the file and a size of
        // 100 writes it; with flags 5 in a database restore, nothing is touched.
        const bool remove = !skip && (flags & kDeleteWhenEmpty) && r.header.objectSize == 0;
        // A skipped object is still walked to its last piece, or the next peek would not stand at
        // a new object. An empty object passes lastPiece at once, so its deletion runs a single
        // time.
        const int32_t rc = sectionPieces(bm, kDbFile, [&]() -> int32_t {
            if (skip) return 0;
            return remove ? sqludDeleteDatabaseFile(bm) : sqludWriteDatabaseFile(bm);
        });
        if (rc) return rc;
    }
}

int32_t sqludSetRestoreInProgress(SQLU_BUFMAN_CB* bm, int32_t on) {
    SQLUD_RESTORE_AGENT& a = bm->agent->rst;
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(bm->agent->mediaHeader, f);
    const bool offline = (f.imageFlags & 0x01) == 0;
    if ((offline && bm->rst.terminated) || a.poolCount == 0 || !a.storage) return 0;
    std::vector<SQLB_STATE_ENTRY> items;
    for (uint32_t i = 0; i < a.poolCount; ++i) {
        const SQLU_POOL_LIST_ENTRY& e = a.pools[i];
        const uint16_t id = uint16_t(e.poolId);
        // Entries that are not restored, or whose id is 0xFFFF, have no state to change.
        if (e.notRestored || id == 0xFFFF) continue;
        SQLB_POOL_STATE state{};
        if (int rc = sqlbGetDatapoolState(a.storage, &id, 1, &state)) {
            char text[64];
            std::snprintf(text, sizeof text, "Operation: %s, Pool ID: %d\n", on ? "ON" : "OFF", int(id));
            logText(140, text, SQLT_LEVEL_WARNING);
            return sqluSetErrZrc(kFn, 141, 141, &bm->errorRecord, rc);
        }
        const bool has = (state.state & SQLB_POOL_RESTORE_IN_PROGRESS) != 0;
        // A table space already in the wanted state is left out, so repeating the call writes
        // nothing.
        if (has == bool(on)) continue;
        SQLB_STATE_ENTRY item{};
        item.poolId = id;
        item.operation = on ? SQLB_STATE_FORCE : SQLB_STATE_CLEAR;
        (on ? item.setStates : item.clearStates) = SQLB_POOL_RESTORE_IN_PROGRESS;
        items.push_back(item);
    }
    if (items.empty()) return 0;
    // All changes go in one call. When it fails, the log shows only the first entry as a sample.
    if (int rc = sqlbTestSetDatapoolState(a.storage, items.data(), uint32_t(items.size()))) {
        char text[96];
        std::snprintf(text, sizeof text, "Pool state information:\npool %u clear 0x%x set 0x%x\n",
                      unsigned(items[0].poolId), unsigned(items[0].clearStates), unsigned(items[0].setStates));
        logText(142, text, SQLT_LEVEL_WARNING);
        return sqluSetErrZrc(kFn, 143, 143, &bm->errorRecord, rc);
    }
    return 0;
}
