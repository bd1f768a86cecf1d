// The roll-forward control of a database: made by the first request of a
// roll-forward, held between requests while a load copy waits to be
// restored, ended by the request that completes or cancels it. One per
// database (not per agent): each request of the conversation may come on
// another agent of the database.
#include <cstring>
#include <map>
#include <memory>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "txnlog.h"

namespace kvt::txn {

namespace {

// The mutex guards only the map. Controls are handed out as bare pointers and used after the lock
// is gone, so a pointer holds good only until sqlpFreeFrapp, or a new start in sqlpGetFrapp, drops
// the control.
struct Controls {
    std::mutex mutex;
    std::map<const SQLD_DATABASE*, std::unique_ptr<SQLP_FRAPP>> byDatabase;
};

Controls& controls() {
    static auto* c = new Controls;  // outlives every database
    return *c;
}

// Resets the whole block after freeing, so a second call finds null pointers and does nothing.
// copyRun is released only through the function stored beside it.
void freeLoadCopy(SQLP_LRSCB& copy) {
    if (copy.copyRun && copy.copyRunFree) copy.copyRunFree(copy.copyRun);
    delete[] copy.lccb;
    copy = SQLP_LRSCB{};
}

// A null text leaves the field as it was. Longer text is cut: with room 8, ten characters become
// seven and a terminating zero.
void copyText(char* out, size_t room, const char* text) {
    if (!text) return;
    const size_t n = strnlen(text, room - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

SQLP_FRAPP* heldControl(const SQLD_DATABASE* db) {
    std::lock_guard<std::mutex> g(controls().mutex);
    auto it = controls().byDatabase.find(db);
    return it == controls().byDatabase.end() ? nullptr : it->second.get();
}

void setLoadCopy(SQLP_FRAPP& control, std::vector<uint8_t> lccb) {
    // The earlier copy goes first because its pointer is overwritten below. The control gets an
    // array of its own, which freeLoadCopy later releases with delete[].
    freeLoadCopy(control.loadCopy);
    control.loadCopy.lccb = new uint8_t[lccb.size()];
    std::memcpy(control.loadCopy.lccb, lccb.data(), lccb.size());
    control.loadCopy.lccbLength = uint32_t(lccb.size());
    control.loadCopy.loadCopyState = SQLP_LOAD_COPY_START;
}

}  // namespace kvt::txn

using namespace kvt::txn;

extern "C" KVT_EXPORT int sqlpGetFrapp(struct sqle_agent_privatecb* agent, int64_t position, uint16_t action,
                                       SQLP_FRAPP** control) {
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    if (!db || !logOf(db)) return SQLP_LOG_NOT_OPEN;
    if (!control) return SQLP_LOG_RECORD_NOT_VALID;
    std::lock_guard<std::mutex> g(controls().mutex);
    auto& slot = controls().byDatabase[db];
    // A position of 0 or more continues a roll-forward, a negative one starts it. The operator[]
    // above has already made an empty slot, so a continuation that finds no control has to erase
    // it again.
    if (position >= 0) {
        if (!slot) {
            controls().byDatabase.erase(db);
            return SQLP_RFW_NO_CONTROL;
        }
        *control = slot.get();
        return 0;
    }
    // A start replaces a control left from an earlier roll-forward. The mutex is held here, so
    // copyRunFree must not ask for a control itself.
    if (slot) freeLoadCopy(slot->loadCopy);
    slot = std::make_unique<SQLP_FRAPP>();
    slot->action = action;
    slot->stopTimeValue = -1;
    slot->loadCopyPosition = -1;
    *control = slot.get();
    return 0;
}

extern "C" KVT_EXPORT SQLP_FRAPP* sqlpHeldFrapp(struct sqle_agent_privatecb* agent) {
    return agent ? heldControl(kvt::dm::databaseOf(agent)) : nullptr;
}

extern "C" KVT_EXPORT int sqlpFreeFrapp(struct sqle_agent_privatecb* agent) {
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    std::unique_ptr<SQLP_FRAPP> ended;
    {
        std::lock_guard<std::mutex> g(controls().mutex);
        auto it = controls().byDatabase.find(db);
        if (it == controls().byDatabase.end()) return 0;
        // Moved out under the lock and freed after it, so copyRunFree runs without the mutex.
        // Ending a roll-forward that has no control counts as success.
        ended = std::move(it->second);
        controls().byDatabase.erase(it);
    }
    freeLoadCopy(ended->loadCopy);
    return 0;
}

extern "C" KVT_EXPORT int sqlpAddDroppedTblToFRAPP(struct sqle_agent_privatecb* agent, const char* droppedTable,
                                                   const char* exportFolder) {
    SQLP_FRAPP* control = sqlpHeldFrapp(agent);
    if (!control) return SQLP_RFW_NO_CONTROL;
    copyText(control->droppedTable, sizeof control->droppedTable, droppedTable);
    copyText(control->exportFolder, sizeof control->exportFolder, exportFolder);
    return 0;
}

extern "C" KVT_EXPORT int sqlpCheckTablespaces(struct sqle_agent_privatecb* agent, uint16_t) {
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    if (!db || !db->globals) return SQLP_LOG_NOT_OPEN;
    // The first query offers no room and serves only to learn the count, hence its ignored return
    // code; the second fills a vector of that size.
    uint32_t count = 0;
    (void)sqlbQryPools(db->globals, nullptr, 0, &count);
    std::vector<SQLB_POOL_INFO> pools(count);
    if (int rc = sqlbQryPools(db->globals, pools.data(), count, &count)) return rc;
    for (uint32_t i = 0; i < count; ++i) {
        SQLB_POOL_STATE state{};
        if (sqlbGetDatapoolState(db->globals, &pools[i].poolId, 1, &state) == 0 &&
            (state.state & SQLB_POOL_RESTORE_PENDING))
            return SQLP_RFW_POOLS_PENDING;
    }
    return 0;
}
