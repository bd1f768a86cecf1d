// A database's catalog in the engine: its tables on pages (catalogpages.h),
// the snapshot that readers take (snapshot.h), the catalog's latch that a
// DDL unit holds, and the table descriptors (SQLD_TCB) it builds from the
// snapshot and caches per table. One per open database and process,
// found from the data manager's database (catalogOf).
//
// A DDL unit, under ddlLatch(): writes the catalog rows and objects (objects
// first, catalog rows last), flush(), then load() a new snapshot from the
// pages and publish() it. publish() is the one point where the catalog
// changes for readers; the unit of work code calls it at commit.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "snapshot.h"
#include "sqld.h"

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

    // The catalog's X latch: one DDL unit at a time.
    std::mutex& ddlLatch() { return ddl_; }
    // Row changes of a catalog table; durable at flush().
    int insert(CatalogTableId table, const Row& row, uint32_t* rid = nullptr);
    int update(CatalogTableId table, uint32_t rid, const Row& row);
    int remove(CatalogTableId table, uint32_t rid);
    int flush();

    // The descriptors. fix answers SQLD_TCB_NOT_FOUND when the current
    // snapshot has no such table; a fixed descriptor stays valid until its
    // unfix, even when a later snapshot drops or changes the table.
    int fix(uint16_t pool, uint16_t table, SQLD_TCB** tcb);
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
    std::unique_ptr<Entry> build(const std::shared_ptr<const TableInfo>& info, int* rc);
    void retire(std::unique_ptr<Entry> entry);

    SQLD_DATABASE* db_;
    char agentToken_ = 0;
    std::vector<SQLD_TCB> tables_;  // the catalog's own, by page table
    std::vector<bool> changed_;     // by page table: rows changed since the last flush
    mutable std::mutex snapshotMutex_;
    std::shared_ptr<const Snapshot> current_;
    std::atomic<uint64_t> generation_{0};  // snapshots published
    std::mutex ddl_;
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
// The table's index list for its descriptor (indexlists.cpp).
std::vector<SQLD_IDEF> indexDefsOf(const TableInfo& info);

}  // namespace kvt::catalog

// The handle of kvtcatalog.h.
struct KVT_CATALOG {
    std::unique_ptr<kvt::catalog::Catalog> catalog;
};
