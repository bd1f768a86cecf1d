// A database's catalog in the engine: its tables on pages (catalogpages.h),
// the snapshot that readers take (snapshot.h), the catalog's latch that a
// DDL unit holds, and the table descriptors (SQLD_TCB) it builds from the
// snapshot and caches per table. One per open database and process,
// found from the data manager's database (catalogOf).
//
// DDL runs in the units of work when the database's log is open: the
// unit's first statement takes the catalog's lock (beginDdl), its row
// changes are the unit's (journaled like every page), each statement's end
// reads the pages into the unit's own snapshot (ddlDone), which the unit's
// fixes see, and the unit's commit publishes it (endDdl, called by the
// commit driver); a rollback forgets it. Without a log a statement is its
// own unit: flush(), load() and publish() at its end. publish() is the one
// point where the catalog changes for readers.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "snapshot.h"
#include "sqld.h"

struct sqlrg_pd;
struct sqluGenColInfoRef;

namespace kvt::catalog {

class Catalog {
public:
    // Makes the catalog tables in pool 0 and seeds them: a row per pool of
    // the page store (the three a database is made with), per buffer pool,
    // per built-in type. `owner` is the instance owner: the database's
    // grants give it DBADM when the name is an ordinary identifier.
    static int create(SQLD_DATABASE* db, const std::string& owner);
    // Opens the catalog of a database (its bootstrap, every row read into
    // the first snapshot): SQLD_CATALOG_NOT_VALID with a diagnostic entry
    // for a catalog that does not read whole.
    static int open(SQLD_DATABASE* db, std::unique_ptr<Catalog>& catalog);
    ~Catalog();

    SQLD_DATABASE* database() const { return db_; }
    SQLB_GLOBALS* globals() const;
    const std::string& folder() const;
    sqle_agent_privatecb* agent() { return reinterpret_cast<sqle_agent_privatecb*>(&agentToken_); }

    // The current snapshot; a reader keeps it as long as it likes.
    std::shared_ptr<const Snapshot> snapshot() const;
    // Makes `next` the current snapshot (the cached descriptors of tables
    // whose information changed are rebuilt at their next fix).
    void publish(std::shared_ptr<const Snapshot> next);
    // Reads the catalog's pages into a new snapshot (not yet published).
    int load(std::shared_ptr<const Snapshot>& out, std::string* why = nullptr);

    // The latch of the statements the catalog runs as its own agent.
    std::mutex& ddlLatch() { return ddl_; }
    // What `agent` sees: its DDL unit's snapshot while it holds the unit,
    // else the published one.
    std::shared_ptr<const Snapshot> snapshotFor(const void* agent) const {
        return ddlOwnedBy(agent) ? ddlSnapshot() : snapshot();
    }
    // The DDL of `agent`'s unit (see above). beginDdl waits as the lock
    // manager does while another unit holds the catalog's lock; ddlDone
    // takes the steps that run at the unit's commit (the drops).
    int beginDdl(sqle_agent_privatecb* agent);
    int ddlDone(std::vector<std::function<int()>> atCommit);
    int endDdl(const void* agent, bool committed);
    // The snapshot a DDL statement of the unit starts from.
    std::shared_ptr<const Snapshot> ddlSnapshot() const;
    // Whether the agent's unit runs DDL now.
    bool ddlOwnedBy(const void* agent) const;
    // Drops a table the unit made, closing what the catalog holds open of it.
    int dropMade(uint16_t pool, uint16_t table);
    // Row changes of a catalog table; durable at flush().
    int insert(CatalogTableId table, const Row& row, uint32_t* rid = nullptr);
    int update(CatalogTableId table, uint32_t rid, const Row& row);
    int remove(CatalogTableId table, uint32_t rid);
    int flush();

    // The descriptors. fix answers SQLD_TCB_NOT_FOUND when the current
    // snapshot has no such table; a fixed descriptor stays valid until its
    // unfix, even when a later snapshot drops or changes the table.
    // The agent that runs DDL sees its unit's snapshot.
    int fix(uint16_t pool, uint16_t table, SQLD_TCB** tcb, const void* agent = nullptr);
    void unfix(SQLD_TCB* tcb);
    // Forgets the cached descriptor of a table (the next fix builds one).
    void forget(uint16_t pool, uint16_t table);
    // The table is dropped: its data object deleted, its open state closed.
    int dropTable(uint16_t pool, uint16_t table);
    // The open data manager state of a table (opening it when needed).
    int tableState(const TableInfo& info, SQLD_TABLE_STATE** state);

private:
    struct Entry;
    explicit Catalog(SQLD_DATABASE* db);
    int openTables();
    std::unique_ptr<Entry> build(const Snapshot& s, const std::shared_ptr<const TableInfo>& info, int* rc);
    // The agent whose unit the row changes belong to.
    sqle_agent_privatecb* writer() {
        std::lock_guard<std::mutex> g(unitMutex_);
        return writer_ ? writer_ : agent();
    }
    int tableStateIn(const Snapshot& s, const TableInfo& info, SQLD_TABLE_STATE** state);
    void retire(std::unique_ptr<Entry> entry);
    // Forgets the descriptors built from a DDL unit's snapshot.
    void forgetUnpublished();

    SQLD_DATABASE* db_;
    char agentToken_ = 0;
    std::vector<SQLD_TCB> tables_;  // the catalog's own, by page table
    std::vector<bool> changed_;     // by page table: rows changed since the last flush
    mutable std::mutex snapshotMutex_;
    std::shared_ptr<const Snapshot> current_;
    std::atomic<uint64_t> generation_{0};  // snapshots published
    std::mutex ddl_;
    // The DDL unit: its agent (the catalog's lock holder), the snapshot of
    // its pages, what runs at its commit.
    mutable std::mutex unitMutex_;
    sqle_agent_privatecb* writer_ = nullptr;
    std::shared_ptr<const Snapshot> unitSnapshot_;
    std::vector<std::function<int()>> atCommit_;
    std::mutex cacheMutex_;
    std::map<Snapshot::Key, std::unique_ptr<Entry>> cache_;
    std::vector<std::unique_ptr<Entry>> retired_;
    std::map<Snapshot::Key, SQLD_TABLE_STATE*> states_;
};

// The catalog of an open database (null: none open); registered by open.
Catalog* catalogOf(SQLD_DATABASE* db);
// The catalog of the database an agent was bound to.
Catalog* catalogOfAgent(const void* agent);
void registerCatalog(SQLD_DATABASE* db, Catalog* catalog);
// Changes the row of TABLES of the table `pick` finds in the catalog's
// current snapshot (SQLD_TCB_NOT_FOUND: none), as a unit of the catalog's
// own (committed before it returns when the log is open); `forLoad`: a
// load asks for it, so the unit is the load's (SQLP_LR_FLAG_LOAD): the
// roll-forward replays it through the load's records, not its pages.
int alterTableRow(Catalog& c, const std::function<const TableInfo*(const Snapshot&)>& pick,
                  const std::function<void(const TableInfo&, const PageTable&, Row&)>& change, bool forLoad = false);
// The same change made in `agent`'s unit of work, as its DDL is: the
// unit's snapshot shows it, its commit publishes it, its rollback undoes it
// (a database without a log makes it as alterTableRow does).
int alterTableRowInUnit(Catalog& c, sqle_agent_privatecb* agent,
                        const std::function<const TableInfo*(const Snapshot&)>& pick,
                        const std::function<void(const TableInfo&, const PageTable&, Row&)>& change);
// The places of TABLES.CONST_CHECKED, one character a kind of constraint
// ('Y' checked, 'N' not).
inline constexpr size_t kConstCheckedWidth = 32;
inline constexpr size_t kConstCheckedForeignKey = 0, kConstCheckedCheck = 1, kConstCheckedGenerated = 6;

// Gives the units of work the catalog's calls at a unit's end (once).
void registerUnitHooks();

// The lock of a table's catalog row (its row of TABLES): DDL of the table
// holds it X, the load's table information waits for it.
SQLP_LOCK_REQUEST catalogRowLock(const TableInfo& info, uint32_t mode);

// The descriptor of a table as the catalog describes it: its columns laid
// out, its flags, its objects; `columns` keeps the column array.
int describeTable(const TableInfo& info, const TableSpaceInfo& space, SQLD_TCB& tcb,
                  std::vector<SQLD_COLUMN>& columns);
// The longest row of the columns' data part (every varying column at its
// declared length).
uint32_t longestRecord(const std::vector<SQLD_COLUMN>& columns, uint16_t fixedLength);
// A column as the load's 188-byte column descriptor describes it: flags,
// length, scale, type, its number and slot offset (`pd` may be null), its
// name (gencolinfo.cpp).
void describeColumnRef(const TableInfo& t, const sqlrg_pd* pd, int32_t column, sqluGenColInfoRef& ref);
// The table's index list for its descriptor (indexlists.cpp): the
// catalog's indexes, then the block indexes of a table with dimensions.
std::vector<SQLD_IDEF> indexDefsOf(const TableInfo& info);
// The block indexes alone (none for a table without dimensions).
std::vector<SQLD_IDEF> blockIndexDefsOf(const TableInfo& info);

}  // namespace kvt::catalog

// The handle of kvtcatalog.h.
struct KVT_CATALOG {
    std::unique_ptr<kvt::catalog::Catalog> catalog;
};
