// SQLD_DATABASE: what the data manager keeps of a database: its folder, its
// page store, its lock table, its temporary pool and the LSN counter of its
// page changes; and the agents bound to it with their temporary tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "locktable.h"
#include "sqld.h"

namespace kvt::dm {

// The LSNs a database's page changes stamp: a counter, kept ahead of every
// LSN handed out across restarts by a block reserved in the file lsn.next
// (through the safe writer) before its first LSN is given; or the log's
// source once one is set.
class LsnCounter {
public:
    int open(const std::string& folder);
    int next(SQLP_LSN* lsn);
    void setSource(KVT_STORAGE_LSN_SOURCE source, void* context);

private:
    int reserve(uint64_t upTo);

    std::mutex mutex_;
    std::string path_;
    uint64_t next_ = 1;
    uint64_t reserved_ = 0;
    KVT_STORAGE_LSN_SOURCE source_ = nullptr;
    void* context_ = nullptr;
};

// The calls of the units of work into the data manager's changes (set by
// the log when it opens; none: changes are not journaled). `enter` comes
// before a row call of the agent changes the table, outside every latch
// and fix (it may wait for the table's ownership); `leave` after it;
// `image` once a page is fixed to change, before the change.
struct ChangeHooks {
    int (*enter)(void* context, sqle_agent_privatecb* agent, SQLD_TCB* table) = nullptr;
    void (*leave)(void* context) = nullptr;
    int (*image)(void* context, const SQLB_FIX_REQUEST* request, uint32_t pageSize) = nullptr;
    void* context = nullptr;
};

// The temporary pool's name and its container under the database folder.
inline constexpr const char* kTempPoolName = "TEMPSPACE";
inline constexpr const char* kTempContainer = "tmp/tables";

}  // namespace kvt::dm

struct SQLD_DATABASE {
    std::string folder;
    SQLB_GLOBALS* globals = nullptr;
    std::unique_ptr<kvt::lock::LockTable> locks;
    int32_t tempPool = -1;  // none without a page store
    std::mutex tempMutex;   // the temporary pool's object ids
    kvt::dm::LsnCounter lsn;
    kvt::dm::ChangeHooks changes;
    // Objects restart found inside an unfinished bulk-insert range:
    // pool << 16 | object, a bit per object kind; every table opened
    // afterwards is marked so in error (sqldMarkObjInErr).
    std::mutex errorsMutex;
    std::map<uint32_t, uint32_t> objectsInError;
};

namespace kvt::dm {

// The database an agent was bound to (null: none).
SQLD_DATABASE* databaseOf(const void* agent);
// The open data manager of a page store (for its LSN counter).
SQLD_DATABASE* databaseOfGlobals(SQLB_GLOBALS* globals);
// Notes a temporary table as the agent's, or forgets it.
void addTemporary(const void* agent, SQLD_TCB* table);
void removeTemporary(const void* agent, SQLD_TCB* table);

}  // namespace kvt::dm
