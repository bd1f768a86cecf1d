// The catalog's part in a unit of work that runs DDL: the catalog's lock
// for the unit, the unit's own snapshot, and its end, which the commit and
// rollback drivers call before the unit's journal goes.
#include "catalog.h"
#include "ddllog.h"
#include "dmdatabase.h"
#include "sqlp.h"
#include "sqlt.h"

namespace kvt::catalog {

namespace {

// The catalog's lock: one DDL unit at a time, held until the unit ends.
SQLP_LOCK_REQUEST catalogLock() {
    SQLP_LOCK_REQUEST r{};
    r.poolId = kCatalogPool;
    r.objectId = 0;
    r.kind = SQLP_KIND_TABLE;
    r.mode = SQLP_MODE_X;
    r.duration = SQLP_DURATION_UNIT;
    r.timeout = SQLP_WAIT_LOCKTIMEOUT;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

int unitEnds(sqle_agent_privatecb* agent, int committed) {
    Catalog* c = catalogOfAgent(agent);
    return c ? c->endDdl(agent, committed != 0) : 0;
}

int dropObject(sqle_agent_privatecb* agent, uint16_t pool, uint16_t object) {
    Catalog* c = catalogOfAgent(agent);
    if (!c || object == 0) return txn::dropDdlObject(dm::databaseOf(agent), pool, object);
    return c->dropMade(pool, object);
}

}  // namespace

void registerUnitHooks() {
    static const bool registered = [] {
        txn::CatalogHooks h;
        h.dropObject = dropObject;
        h.unitEnds = unitEnds;
        txn::setCatalogHooks(h);
        return true;
    }();
    (void)registered;
}

int Catalog::beginDdl(sqle_agent_privatecb* agent) {
    if (ddlOwnedBy(agent)) return 0;
    SQLP_LOCK_REQUEST lock = catalogLock();
    if (int rc = sqlplrq(agent, &lock)) return rc;
    std::lock_guard<std::mutex> g(unitMutex_);
    writer_ = agent;
    return 0;
}

bool Catalog::ddlOwnedBy(const void* agent) const {
    std::lock_guard<std::mutex> g(unitMutex_);
    return agent && writer_ == agent;
}

std::shared_ptr<const Snapshot> Catalog::ddlSnapshot() const {
    {
        std::lock_guard<std::mutex> g(unitMutex_);
        if (unitSnapshot_) return unitSnapshot_;
    }
    return snapshot();
}

int Catalog::ddlDone(std::vector<std::function<int()>> atCommit) {
    std::shared_ptr<const Snapshot> next;
    if (int rc = load(next)) return rc;
    std::lock_guard<std::mutex> g(unitMutex_);
    unitSnapshot_ = std::move(next);
    for (auto& step : atCommit) atCommit_.push_back(std::move(step));
    return 0;
}

int Catalog::endDdl(const void* agent, bool committed) {
    std::shared_ptr<const Snapshot> next;
    std::vector<std::function<int()>> steps;
    {
        std::lock_guard<std::mutex> g(unitMutex_);
        if (!agent || writer_ != agent) return 0;
        next = std::move(unitSnapshot_);
        steps = std::move(atCommit_);
        unitSnapshot_.reset();
        atCommit_.clear();
        writer_ = nullptr;
    }
    if (!committed) {
        // The pages are back as they were: what the unit's snapshot built goes.
        forgetUnpublished();
        return 0;
    }
    if (next) publish(std::move(next));
    // The drops of a committed unit; one that fails is left to the next
    // restart (no "drops done" record), the commit stands.
    bool done = true;
    for (const auto& step : steps)
        if (int rc = step()) {
            done = false;
            sqlt_logerr_str(4, 22, 1, ("A dropped object could not be removed at commit: " + std::to_string(rc)).c_str(),
                            nullptr, 0, 2);
        }
    if (!steps.empty() && done)
        txn::logDdl(static_cast<sqle_agent_privatecb*>(const_cast<void*>(agent)), txn::DdlAction::DropsDone, 0);
    return 0;
}

int Catalog::dropMade(uint16_t pool, uint16_t table) {
    bool open;
    {
        std::lock_guard<std::mutex> g(cacheMutex_);
        open = states_.count({pool, table}) != 0;
    }
    if (open) return dropTable(pool, table);
    forget(pool, table);
    return txn::dropDdlObject(db_, pool, table);
}

}  // namespace kvt::catalog
