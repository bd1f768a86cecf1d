// What the log and the units of work keep of a database and of an agent:
// the database's log, its bad mark and recovery mode, which unit owns
// which table's pages; per agent its unit of work (its records, pending
// entries, savepoint, journal and the objects it changed).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dmdatabase.h"
#include "journal.h"
#include "logwriter.h"
#include "sqlp.h"

namespace kvt::txn {

// Diagnostic entries of the log and the units (component 0x10).
enum Function : uint32_t { kLogCalls = 20, kJournal = 21, kUnits = 22, kCommit = 23, kRollback = 24, kRestart = 25 };
void logError(Function function, uint32_t probe, const std::string& text);

struct Unit;
struct LogDatabase;

// The allocation pages committed units left unwritten (their images are in
// the log): a writer thread writes and syncs their objects a while after
// the commits, then lets the log's head pass the commits' holds. The log
// closes or goes idle only once they are written.
struct DeferredWrites {
    struct Entry {
        std::vector<SQLB_OBJECT_DESC> objects;
        uint64_t hold = 0;  // a log position registered as a unit's begin, at or before the images
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Entry> entries;
    bool stop = false;
    std::thread writer;
    std::mutex settling;  // one write of the entries at a time
    ~DeferredWrites();    // the writer stops, nothing written
};

struct LogDatabase {
    SQLD_DATABASE* db = nullptr;
    std::unique_ptr<kvt::log::Log> log;
    std::atomic<bool> bad{false};
    std::atomic<uint32_t> recoveryMode{0};
    std::mutex ownersMutex;
    std::map<uint32_t, Unit*> owners;  // pool << 16 | object: the unit that changed the object's pages
    // The engine's agents connect to a database opened for them: its log
    // control says closed consistent while none is connected (`tracked`);
    // a log opened by a tool alone stays marked in use while open.
    std::mutex connectionMutex;
    bool tracked = false;
    bool connected = false;
    std::atomic<bool> truncate{false};  // an archive record closes the current log file
    // Committed records whose redo needs the tables' descriptors (block
    // maps): kept by restart, replayed once the catalog is open.
    std::vector<struct UnitRecord> afterCatalog;
    DeferredWrites deferred;  // last: its writer stops before the rest goes
};

inline uint32_t objectKey(uint16_t pool, uint16_t object) { return uint32_t(pool) << 16 | object; }

// The log of a database, of the database an agent is bound to (null: none).
LogDatabase* logOf(const SQLD_DATABASE* db);
LogDatabase* logOfAgent(const void* agent);

struct UnitRecord {
    uint16_t kind = 0;
    uint64_t lsn = 0;
    std::vector<uint8_t> body;
};
struct PendingEntry {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
};
// An allocation object the unit changed and the pages it changed: at commit
// their images go to the log instead of the pages to the disk.
struct DeferredObject {
    SQLB_OBJECT_DESC object{};
    std::set<uint32_t> pages;
};
struct ChangedObject {
    SQLB_OBJECT_DESC object{};
    SQLD_TCB* table = nullptr;  // the descriptor the row calls named, kept open by the caller until the unit ends
};
struct Savepoint {
    uint64_t lsn = 0;            // the log's next LSN at the request: later records are undone
    size_t records = 0;
    size_t pending = 0;
    uint32_t journalEntries = 0;
};

struct Unit {
    sqle_agent_privatecb* agent = nullptr;
    LogDatabase* ldb = nullptr;
    SQLP_TENTRY entry{};
    uint64_t id = 0;  // 0: nothing done yet
    uint64_t beganAt = 0;
    uint64_t lastLsn = 0;
    uint64_t firstRecordLsn = 0;
    uint16_t recordFlags = 0;
    std::vector<UnitRecord> records;  // the records the undo hooks may need, oldest first
    std::vector<PendingEntry> pending;
    std::optional<Savepoint> savepoint;           // the utilities' (kind 2)
    std::optional<Savepoint> statementSavepoint;  // the SQL bridge's, one statement's (kind 3)
    uint16_t generation = 0;  // of the savepoints requested: a page is imaged again in a new one
    std::unordered_map<uint64_t, uint16_t> imaged;  // pool << 48 | object << 32 | kind << 24 | page: the generation of its last image
    std::map<uint32_t, uint16_t> made;  // objects (object 0: table spaces) its DDL made: the generation then
    uint32_t journalEntries = 0;
    Journal journal;  // the first image of each page: what a rollback of the whole unit or a restart puts back
    // Later images, which only a rollback to a savepoint needs: kept in
    // memory, oldest first, while a savepoint requested before them stands.
    std::vector<JournalEntry> savepointImages;
    // Page buffers of images no savepoint needs any more, for the next ones:
    // a statement's savepoint images the same few pages again each time.
    std::vector<std::vector<uint8_t>> spareImages;
    std::map<uint32_t, ChangedObject> objects;
    std::vector<SQLB_OBJECT_DESC> forced;  // the tables' other objects it changed (long fields, LOBs, block maps)
    std::map<uint64_t, DeferredObject> deferred;  // pool << 24 | object << 8 | kind: allocation objects it changed
    bool inBulkInsert = false;
    bool load = false;  // it wrote a load start record: the load's own records and its copy replay it
};

// The agent's unit (made when `make`; null otherwise when it has none).
Unit* unitOf(const void* agent, bool make);
void forgetUnit(const void* agent);
// Forgets the units of a log that closes (the next restart takes them back)
// and the journals kept between units (removed, but `asACrash`).
void abandonUnits(LogDatabase& ldb, bool asACrash = false);
// Closes and removes the journals kept between units for the log's units
// (a restart reads and removes what is in the folder).
void discardIdleJournals(LogDatabase& ldb);
// Begins the unit on its database's log (its id, where it began).
int beginUnit(Unit& unit);
// Writes a record of the unit (its previous LSN chained); `lsn` its LSN.
int writeRecord(Unit& unit, uint16_t kind, uint16_t flags, uint16_t partType, const uint8_t* body, uint32_t length,
                uint64_t* lsn);
// Writes a record of no unit's (unit id 0) on the database's log.
int writeLooseRecord(LogDatabase& ldb, uint32_t unit, uint16_t kind, const uint8_t* body, uint32_t length,
                     uint64_t* lsn);
// Flushes the log through the record at `lsn`.
int flushThrough(LogDatabase& ldb, uint64_t lsn);
// The page store no longer syncs the unit's journal before writing its pages.
void releaseOwnership(Unit& unit);
// Notes an object besides a table's data object that the agent's unit
// changed: the commit forces it with the data. SQLP_LOG_NOT_OPEN without a unit.
int noteForcedObject(const void* agent, const SQLB_OBJECT_DESC& object);
// Notes pages of an allocation object that the agent's unit changed, each
// through the cache with its before image journaled: the commit logs their
// images and leaves the pages to the deferred writer. SQLP_LOG_NOT_OPEN
// without a unit.
int noteDeferredPages(const void* agent, const SQLB_OBJECT_DESC& object, const std::vector<uint32_t>& pages);
// At commit, before the commit record: the images of the pages of the
// unit's deferred objects as log records, and `hold` a position registered
// at or before them; `objects` the objects left to the deferred writer.
// An object the unit made (its pages have no images) or a load's goes to
// `forced` instead, as do all of them when the images do not fit a record.
int logPageImages(Unit& unit, std::vector<SQLB_OBJECT_DESC>& objects, uint64_t& hold);
// After the commit record is durable: the objects to the deferred writer.
void deferWrites(LogDatabase& ldb, std::vector<SQLB_OBJECT_DESC> objects, uint64_t hold);
// Writes and syncs every deferred object now and releases their holds.
int settleDeferred(LogDatabase& ldb);

// The id of the agent's unit (0: none begun).
uint64_t unitIdOf(const void* agent);
// Ends the unit: the journal dropped, its ownership and begin forgotten, its state cleared.
int finishUnit(Unit& unit);

// Puts images back, in the order given, and forces the objects they belong
// to. With `unlessNewer` (redo) a page whose LSN is later than the image's
// keeps what it holds, and an image of an object that is gone is passed over.
int restoreImages(LogDatabase& ldb, const std::vector<JournalEntry>& newestFirst, bool unlessNewer = false);
// Reads page 0 of the tables the unit changed again (their pages were put
// back), but for those it made (they are gone).
void reloadTables(Unit& unit);
// Runs a committed unit's pending entry (index in its commit record) through
// the pending hook and records it done, durably.
int runPending(LogDatabase& ldb, sqle_agent_privatecb* agent, uint32_t unit, uint32_t index, PendingEntry& entry,
               uint64_t commitLsn, SQLD_RECOV_INFO* recovery = nullptr);
// Undoes what the unit did since the savepoint's request (one of the unit's).
int rollBackToSavepoint(Unit& unit, Savepoint& sp);
// Restart recovery of the database (mode 1); the restart's agent is bound to it.
int restart(LogDatabase& ldb);
// The replays restart kept for the open catalog (each failure logged).
int replayAfterCatalog(LogDatabase& ldb);
sqle_agent_privatecb* restartAgent();
// The thin roll-forward (mode 2) of the database's whole log.
// The thin roll-forward; `control` (may be null) is the database's held
// roll-forward control: with it the run pauses at a load copy to restore
// (SQLP_RFW_LOAD_COPY, the LCCB and the position in the control) and
// resumes after the position it holds.
int forwardRecovery(LogDatabase& ldb, uint64_t* first, uint64_t* last, uint32_t* units, int32_t* outcome,
                    SQLP_FRAPP* control = nullptr);
// The held roll-forward control of a database (null: none), and the LCCB
// of a load copy put into it (its load-copy state reset to start).
SQLP_FRAPP* heldControl(const SQLD_DATABASE* db);
void setLoadCopy(SQLP_FRAPP& control, std::vector<uint8_t> lccb);
// A failure the tests asked the next singular write to answer (0: none).
int32_t takeSingularFailure();
// The recovery mode of the restart running on this thread (0: none).
uint32_t threadRecoveryMode();
// The undo hook of a record of the Parts (0 for kinds without one).
int undoRecord(sqle_agent_privatecb* agent, uint16_t kind, const std::vector<uint8_t>& body, uint64_t lsn,
               SQLD_RECOV_INFO* recovery = nullptr);

// DDL records (ddllog.h): the undo of one; whether an object is one of
// `made` (its table space made counts); what the records from `from` on
// made; the images of a journal without those of made objects (they go
// whole); a committed unit's drops run again unless its records say done.
int undoDdl(sqle_agent_privatecb* agent, const std::vector<uint8_t>& body);
bool madeByUnit(const std::map<uint32_t, uint16_t>& made, uint16_t pool, uint16_t object);
std::map<uint32_t, uint16_t> madeBy(const std::vector<UnitRecord>& records, size_t from);
std::vector<JournalEntry> withoutMade(std::vector<JournalEntry> entries, const std::map<uint32_t, uint16_t>& made);
int redoDdlDrops(SQLD_DATABASE* db, const std::vector<UnitRecord>& records);

const KVT_TXN_HOOKS& hooks();
void callEndCallback(sqle_agent_privatecb* agent, int committed);

// The data manager's change hooks and the page store's write-ahead hook of a database's log.
void attachHooks(LogDatabase& ldb);
void detachHooks(LogDatabase& ldb);

}  // namespace kvt::txn
