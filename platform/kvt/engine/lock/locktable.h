// The lock table of one database: every lock granted to its agents and every
// request waiting, by name. Grants follow the matrix of lockmodes.def; a
// request that cannot be granted waits on a wait/post area of its own until
// a release, downgrade or end of a unit of work grants it, or its time runs
// out on the engine clock. Waiters are served first come first served,
// conversions of locks already held before new requests. A table lock in X
// or Z also holds the table's lock file (flock), taken after the grant and
// given back with the mode.
//
// Owners. A lock is owned by the agent that took it, except a held lock
// (one that survives the ends of units of work) of an agent whose
// application keeps its held locks (keepHeldLocks): that one is owned by
// the application, stays after the agent ends, and is seen as its own by
// every agent of the application, until one of them releases, unholds or
// lowers it below held, or the application's locks end (endKeeping).
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "sqlonlck.h"
#include "sqlowaitpost.h"
#include "sqlp.h"

namespace kvt::lock {

struct LockName {
    uint8_t kind = 0;
    uint16_t pool = 0;
    uint16_t object = 0;
    uint32_t row = 0;
    bool operator==(const LockName&) const = default;
};

struct LockNameHash {
    size_t operator()(const LockName& n) const {
        return std::hash<uint64_t>()(uint64_t(n.kind) << 56 ^ uint64_t(n.pool) << 40 ^ uint64_t(n.object) << 24 ^
                                     n.row);
    }
};

class LockTable {
public:
    // `folder`: the database's; table lock files go to <folder>/locks.
    // `lockTimeout`: LOCKTIMEOUT in seconds, -1 without a limit.
    LockTable(std::string folder, int32_t lockTimeout);
    ~LockTable();
    LockTable(const LockTable&) = delete;
    LockTable& operator=(const LockTable&) = delete;

    enum class Ask { Request, Hold, Upgrade };
    int request(const void* agent, SQLP_LOCK_REQUEST& request, Ask ask);
    int release(const void* agent, const SQLP_LOCK_REQUEST& request);
    int unhold(const void* agent, SQLP_LOCK_REQUEST& request);
    int downgrade(const void* agent, SQLP_LOCK_REQUEST& request);
    // Releases the owner's locks that are not held (or all of them): an
    // agent's, or with `all` an application's kept ones.
    void endUnitOfWork(const void* owner, bool all);
    // The agent's held locks go to `application` (null: they stay its own).
    void setKeeper(const void* agent, const void* application);
    void forgetAgent(const void* agent);
    // How many locks `owner` holds itself.
    size_t ownedBy(const void* owner);
    // Every holder and waiter into the diagnostic log.
    void dump(const char* why);

    int32_t lockTimeout() const { return lockTimeout_; }

private:
    struct Holder {
        const void* owner;  // the agent, or the application of a kept lock
        uint32_t mode;
        bool held;  // survives the ends of units of work
    };
    struct Waiter {
        const void* agent;
        uint32_t mode;       // the mode to be granted (a conversion's join)
        bool conversion;
        bool instant;        // granted nothing: only waits until it could be
        bool held;
        bool granted = false;
        SQLO_WAITPOST_AREA area{};
    };
    struct Lock {
        std::vector<Holder> holders;
        std::list<Waiter*> waiters;
    };

    static LockName nameOf(const SQLP_LOCK_REQUEST& r);
    // The agent's holding: its own, else its application's kept one.
    Holder* holderOf(Lock& lock, const void* agent);
    static Holder* exactHolder(Lock& lock, const void* owner);
    const void* keeperOf(const void* agent) const;
    bool ownedByAgent(const Holder& h, const void* agent) const;
    // Gives the holding to its right owner after its held mark changed: the
    // keeper while held, else the agent (merged with a holding of the new owner).
    void place(const LockName& name, Lock& lock, Holder* h, const void* agent);
    void addHolder(const LockName& name, Lock& lock, const void* agent, uint32_t mode, bool held);
    bool grantable(const Lock& lock, const void* agent, uint32_t mode) const;
    void grantWaiters(const LockName& name, Lock& lock);
    int wait(std::unique_lock<std::mutex>& guard, const LockName& name, Lock& lock, Waiter& waiter,
             int32_t seconds);
    int32_t waitSeconds(const SQLP_LOCK_REQUEST& r) const;
    void forget(const LockName& name);
    void removeHolder(const LockName& name, Lock& lock, const void* owner);
    // The table lock file of X and Z: taken after a grant (outside the
    // table's mutex), given back when the mode falls below X.
    int takeFile(const LockName& name, int32_t seconds);
    void giveFile(const LockName& name);
    static bool needsFile(const LockName& name, uint32_t mode);
    std::string describe() const;

    const std::string folder_;
    const int32_t lockTimeout_;
    std::mutex mutex_;
    std::unordered_map<LockName, Lock, LockNameHash> locks_;
    std::unordered_map<const void*, std::vector<LockName>> byOwner_;
    std::unordered_map<const void*, const void*> keepers_;  // agent -> the application that keeps its held locks
    std::unordered_map<LockName, std::unique_ptr<SQLO_NLCK>, LockNameHash> files_;
};

// Counts the changes that can take from what an agent holds or raise it
// other than by a plain request: a release, a unit's end, a downgrade, an
// unhold, an upgrade or hold, a table's end, an agent bound or unbound.
// A caller that remembers a grant knows it stands while the count does.
std::atomic<uint64_t>& lockChanges();

// The lock table of an agent's database (sqldInitAgent binds it).
void bindAgent(const void* agent, LockTable* table);
void unbindAgent(const void* agent);
LockTable* tableOf(const void* agent);

// An application whose held locks outlive its agents (a node's block of
// an application served from another node): keepHeldLocks before its
// agents; keptLocks counts them in every table; endKeeping releases
// them and forgets it (before the databases they are in close).
void keepHeldLocks(const void* application);
// The bound agent's held locks go to `application`, which keeps them.
void keepForApplication(const void* agent, const void* application);
size_t keptLocks(const void* application);
void endKeeping(const void* application);
// A table that ends leaves the keepers' lists.
void forgetTable(LockTable* table);

// The next wait of the process answers SQLP_DEADLOCK.
void injectDeadlock();

}  // namespace kvt::lock
