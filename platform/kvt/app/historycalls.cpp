// The recovery history of a database by its alias: scans (open, next entry,
// close), the update of an entry and the prune. A page-store database's
// scan holds its own connection to the database in node 0 from the open to
// the close (the scan lives on the node's agent of that connection); the
// handle the caller gets is this process's, never the node's. An SQL store
// keeps no history of ours: these calls are refused there.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "recordtext.h"
#include "sqle.h"
#include "sqlu.h"
#include "utilitychannel.h"
#include "utilityrequests.h"
#include "utilityrouting.h"
#include "utilitytrace.h"

namespace kvt::app {

namespace {

// The table-space slots of one next-entry answer: an answer is one frame.
constexpr uint16_t kMaxSlots = 1024;

// nodeHandle is the node's own number for the scan and is sent back on this same connection by
// nextEntry and closeScan. It is unrelated to the handle under which the scan is kept in Scans.
struct Scan {
    UtilityConnection connection;
    uint16_t nodeHandle = 0;
};

// The mutex guards both the map and the counter. It is held for lookups and changes of these two
// and not while a request runs on a node, so a slow node does not block the other scans. Shared
// pointers let a scan outlive its entry in the map while another thread still uses it.
struct Scans {
    std::mutex mutex;
    std::map<uint16_t, std::shared_ptr<Scan>> open;
    uint16_t next = 1;
};

Scans& scans() {
    static auto* s = new Scans;  // lives for the process, scans of exiting threads included
    return *s;
}

// The pointer is copied under the lock, so the scan stays alive for the caller even if another
// thread closes the handle right after.
std::shared_ptr<Scan> scanOf(uint16_t handle) {
    std::lock_guard<std::mutex> g(scans().mutex);
    const auto found = scans().open.find(handle);
    return found == scans().open.end() ? nullptr : found->second;
}

// The scan is opened on the node first and entered in the map last, so a failure on the way leaves
// no handle behind. The connection then goes with the last pointer to the scan.
Outcome openScan(const char* alias, const char* timestamp, const char* objectName, uint16_t* numEntries,
                 uint16_t* handle, uint16_t kind) {
    if (!numEntries || !handle) return badParameter(!numEntries ? "numEntries" : "handle");
    std::optional<UtilityTarget> target;
    if (Outcome found = utilityTarget(alias, target); found.failed()) return found;
    if (target->store() != StoreKind::Page) return storeRefusal("sqluhops", target->store());
    auto scan = std::make_shared<Scan>();
    if (Outcome opened = scan->connection.open(target->current, target->alias, nullptr, nullptr); opened.failed())
        return opened;
    RequestBlock request(SQLE_REQUEST_HISTORY_OPEN, kHistoryOpenTriplets);
    request.text(2, target->alias.c_str(), 8);
    request.text(4, timestamp, 14);
    request.text(5, objectName, 160);
    request.value16(8, kind);
    historyOpenOutputs(request);
    Outcome outcome = scan->connection.run(request);
    if (outcome.failed()) return outcome;
    // A warning from the node gets this far, since the return above is for failures; its outcome
    // is handed back at the end along with the answer.
    readHistoryOpenAnswer(request, numEntries, &scan->nodeHandle);
    // The lock is taken after the node has answered, so the map is not blocked during the request.
    std::lock_guard<std::mutex> g(scans().mutex);
    // The counter moves on past 0 and past handles in use. With 1 and 2 open and the counter at 1,
    // the new scan gets 3 and the counter stands at 4. As it moves forward and wraps after 65535,
    // a closed handle is not given out again straight away, and a late call with it is likely to
    // be refused rather than to reach another scan.
    Scans& all = scans();
    // A handle of this process that no open scan holds.
    for (uint32_t tries = 0; tries <= UINT16_MAX && (all.next == 0 || all.open.count(all.next)); ++tries) ++all.next;
    if (all.open.count(all.next)) return Outcome(SQLE_RC_PARAMETER_NOT_VALID, {"handle"});
    *handle = all.next++;
    all.open.emplace(*handle, std::move(scan));
    return outcome;
}

// The caller sets tablespaceCapacity in the entry before the call; it tells how many slots there
// is room for.
Outcome nextEntry(uint16_t handle, sqluhinfo* entry) {
    if (!entry) return badParameter("entry");
    const std::shared_ptr<Scan> scan = scanOf(handle);
    if (!scan) return Outcome(SQLE_RC_BAD_SCAN_HANDLE, {std::to_string(handle)});
    // The same capacity shapes the request and limits the reading of the answer, so the two must
    // not drift apart. An entry with room for 10 slots asks for 10, one with room for 5000 asks
    // for 1024.
    const uint16_t capacity = std::min(entry->tablespaceCapacity, kMaxSlots);
    RequestBlock request(SQLE_REQUEST_HISTORY_NEXT, kHistoryNextTriplets);
    request.value16(4, scan->nodeHandle);
    historyNextRecord(request, capacity);
    Outcome outcome = scan->connection.run(request);
    // At the end of the scan there is no entry to read, so the code goes back to the caller and
    // the entry is left as it was.
    if (outcome.failed() || outcome.code == SQLE_RC_NO_MORE_ENTRIES || outcome.code == 100) return outcome;
    // The answer lies in the request, which ends with this function, so it has to be read into the
    // caller's entry here.
    if (Outcome bad = readHistoryEntry(request.outputOf(kHistoryEntryTriplet), request.lengthOf(kHistoryEntryTriplet),
                                       entry, capacity);
        bad.failed())
        return bad;
    return outcome;
}

// Finding and removing the handle happen under one lock, so of two threads closing the same handle
// one gets the scan and the other a bad handle.
Outcome closeScan(uint16_t handle) {
    std::shared_ptr<Scan> scan;
    {
        std::lock_guard<std::mutex> g(scans().mutex);
        const auto found = scans().open.find(handle);
        if (found == scans().open.end()) return Outcome(SQLE_RC_BAD_SCAN_HANDLE, {std::to_string(handle)});
        // The pointer is taken out before the erase, which would otherwise drop the map's hold on
        // the connection that the close request still needs.
        scan = std::move(found->second);
        scans().open.erase(found);
    }
    // The handle is already gone at this point, so it stays closed for the caller even when the
    // node refuses the request.
    RequestBlock request(SQLE_REQUEST_HISTORY_CLOSE, 5);
    request.value16(4, scan->nodeHandle);
    return scan->connection.run(request);
}

// The update and the prune work on the database of their connection.
Outcome onDatabase(const char* call, const char* alias, RequestBlock& request) {
    // The connection made here lasts for this one request, unlike that of a scan. The caller fills
    // in the request beforehand; `call` serves to name the function in a refusal.
    std::optional<UtilityTarget> target;
    if (Outcome found = utilityTarget(alias, target); found.failed()) return found;
    if (target->store() != StoreKind::Page) return storeRefusal(call, target->store());
    UtilityConnection connection;
    if (Outcome opened = connection.open(target->current, target->alias, nullptr, nullptr); opened.failed())
        return opened;
    return connection.run(request);
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqluhops(const char* alias, const char* timestamp, const char* objectName,
                                   uint16_t* numEntries, uint16_t* handle, uint16_t callerAction, void*,
                                   struct sqlca* ca) {
    UtilityTrace trace(kTraceHistoryOpen, alias, nullptr);
    // callerAction is passed on as the kind of history to scan, not as a step of a multi-call
    // protocol.
    return trace.result(
        report(ca, [&] { return openScan(alias, timestamp, objectName, numEntries, handle, callerAction); }), ca);
}

extern "C" KVT_EXPORT int sqluhgne(uint16_t handle, void*, struct sqluhinfo* entry, struct sqlca* ca) {
    UtilityTrace trace(kTraceHistoryNext, nullptr, nullptr);
    return trace.result(report(ca, [&] { return nextEntry(handle, entry); }), ca);
}

extern "C" KVT_EXPORT int sqluhcls(uint16_t handle, void*, struct sqlca* ca) {
    UtilityTrace trace(kTraceHistoryClose, nullptr, nullptr);
    return trace.result(report(ca, [&] { return closeScan(handle); }), ca);
}

extern "C" KVT_EXPORT int sqluhupd(const char* alias, const char* objectPart, const char* location,
                                   const char* deviceType, const char* comment, struct sqlca* ca) {
    UtilityTrace trace(kTraceHistoryUpdate, alias, nullptr);
    return trace.result(report(ca, [&] {
        // The request is built inside the callback and outlives the call of onDatabase, which runs
        // it by reference.
        RequestBlock request(SQLE_REQUEST_HISTORY_UPDATE, 9);
        request.text(4, objectPart, 17);
        request.text(5, location, 255);
        request.text(6, deviceType, 1);
        request.text(7, comment, 30);
        return onDatabase("sqluhupd", alias, request);
    }), ca);
}

extern "C" KVT_EXPORT int sqluhprn(const char* alias, const char* timestamp, uint16_t force, struct sqlca* ca) {
    UtilityTrace trace(kTraceHistoryPrune, alias, nullptr);
    return trace.result(report(ca, [&] {
        RequestBlock request(SQLE_REQUEST_HISTORY_PRUNE, 6);
        request.text(4, timestamp, 14);
        // force goes to the node as given; nothing here interprets it.
        request.value16(5, force);
        return onDatabase("sqluhprn", alias, request);
    }), ca);
}
