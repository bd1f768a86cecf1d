// The table through which the engine reaches datautil by name: loaded from
// the install's lib folder only, each export resolved into its slot, the
// units of work given theirs, and the route-in of a request's type run on
// the calling agent.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqle.h"
#include "sqldbmap.h"
#include "sqldlob.h"
#include "sqli.h"
#include "sqloinst.h"
#include "sqlomod.h"
#include "sqlp.h"
#include "sqlz.h"

namespace {

constexpr const char* kLibrary = "datautil.dll";
constexpr int32_t kSqlNoRoutine = -901;

struct Table {
    std::mutex mutex;
    KVT_DATAUTIL_HOOKS hooks{};
    SQLO_MODULE module{};
};

Table& table() {
    static auto* t = new Table;  // the library stays loaded for the process
    return *t;
}

std::string realFolder(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The folder of the path the loader took the library from, resolved (the
// file itself may be a link the install made).
std::string loadedFolder(void* handle) {
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    const std::string file = map->l_name;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : realFolder(file.substr(0, slash));
}

// The units of work call their hooks through the types of sqlp.h.
KVT_TXN_HOOKS txnHooksOf(const KVT_DATAUTIL_HOOKS& h) {
    KVT_TXN_HOOKS t{};
    t.commitCallback = reinterpret_cast<decltype(t.commitCallback)>(h.sqluCommitCallBack);
    t.rollbackCallback = reinterpret_cast<decltype(t.rollbackCallback)>(h.sqluRollBackCallBack);
    t.pending = reinterpret_cast<decltype(t.pending)>(h.sqlu_process_pending_operation);
    t.redoLoadStart = reinterpret_cast<decltype(t.redoLoadStart)>(h.sqluProcessLoadStartLogRcd);
    t.undoLoadStart = reinterpret_cast<decltype(t.undoLoadStart)>(h.sqluUndoLoadStartLogRecord);
    t.redoLoadStartCompensation =
        reinterpret_cast<decltype(t.redoLoadStartCompensation)>(h.sqluRedoLoadStartCompensationLR);
    t.undoLoadLoc = reinterpret_cast<decltype(t.undoLoadLoc)>(h.sqluUndoLoadLocLR);
    return t;
}

template <typename Slot>
Slot as(void* address) {
    return reinterpret_cast<Slot>(address);
}

// The load's routines that the long-field and LOB managers, the MDC block
// map and the index build call: their slots take the table's exports (an
// export missing leaves its slot empty, which its caller answers).
void handToManagers(const KVT_DATAUTIL_HOOKS& h) {
    KVT_LOB_LOAD_CALLBACKS lob{};
    lob.writeLongField = as<decltype(lob.writeLongField)>(h.sqlul_load_write_lf);
    lob.addSegment = as<decltype(lob.addSegment)>(h.sqlullfb);
    lob.nextAllocPage = as<decltype(lob.nextAllocPage)>(h.sqlulNextAllocPg);
    lob.writeLob = as<decltype(lob.writeLob)>(h.sqlul_load_write_lob);
    lob.readAllocPage = as<decltype(lob.readAllocPage)>(h.sqlul_load_read_apg);
    lob.popAllocPage = as<decltype(lob.popAllocPage)>(h.sqlul_load_pop_apg);
    kvtLobSetLoadCallbacks(&lob);
    KVT_BLOCKMAP_LOAD_CALLBACKS map{};
    map.initBlock = as<decltype(map.initBlock)>(h.sqluMDCInitBlock);
    map.modifyBlockMap = as<decltype(map.modifyBlockMap)>(h.sqluModifyBlockMap);
    map.setFullBit = as<decltype(map.setFullBit)>(h.sqluMDCSetFullBit);
    kvtBlockMapSetLoadCallbacks(&map);
    kvtIndexSetBuildHooks(as<SQLI_SEND_BUFFER>(h.sqlulSendBuffer), as<SQLI_DIRECT_READ_IX_PG>(h.sqlulDirectReadIxPg),
                          nullptr);
}

// The route-in of a request type and its export's name; null for a type
// that has none.
struct RouteIn {
    const char* name;
    void* KVT_DATAUTIL_HOOKS::*slot;
    bool takesSqlca;
};

const RouteIn* routeInOf(uint16_t requestType) {
    static constexpr RouteIn kRoutes[] = {
#define KVT_UTILITY_REQUEST(name, type, routeIn) \
    {#routeIn, &KVT_DATAUTIL_HOOKS::routeIn, std::string_view(#routeIn) == "sqluvtld_route_in"},
#include "utilityrequests.def"
#undef KVT_UTILITY_REQUEST
    };
    static constexpr uint16_t kTypes[] = {
#define KVT_UTILITY_REQUEST(name, type, routeIn) type,
#include "utilityrequests.def"
#undef KVT_UTILITY_REQUEST
    };
    for (size_t i = 0; i < std::size(kTypes); ++i)
        if (kTypes[i] == requestType) return &kRoutes[i];
    return nullptr;
}

sqlca* sqlcaOf(sqle_kvtra* request) {
    if (!request || request->count == 0 || request->triplet[0].kind != SQLE_KVTRA_SQLCA ||
        request->triplet[0].length != sizeof(sqlca))
        return nullptr;
    return static_cast<sqlca*>(request->triplet[0].data);
}

uint32_t refuse(sqlca* ca, const char* token) {
    if (ca) {
        const uint16_t length = uint16_t(std::strlen(token));
        sqlegsca(kSqlNoRoutine, 1, &length, &token, ca);
    }
    return SQLE_REPLY_FAILED;
}

}  // namespace

extern "C" KVT_EXPORT void kvtDatautilResolve(SQLO_MODULE* module, KVT_DATAUTIL_HOOKS* hooks) {
    if (!module || !hooks) return;
    *hooks = KVT_DATAUTIL_HOOKS{};
#define KVT_DATAUTIL_HOOK(name, kind, caller)                                           \
    if (sqloResolveAddress(0, module, #name, &hooks->name) != 0) hooks->name = nullptr;
#include "datautilhooks.def"
#undef KVT_DATAUTIL_HOOK
}

extern "C" KVT_EXPORT void kvtDatautilRegister(const KVT_DATAUTIL_HOOKS* hooks) {
    KVT_DATAUTIL_HOOKS copy = hooks ? *hooks : KVT_DATAUTIL_HOOKS{};
    {
        std::lock_guard<std::mutex> g(table().mutex);
        table().hooks = copy;
    }
    const KVT_TXN_HOOKS txn = txnHooksOf(copy);
    kvtTxnSetHooks(&txn);
    handToManagers(copy);
}

extern "C" KVT_EXPORT const KVT_DATAUTIL_HOOKS* kvtDatautilHooks(void) { return &table().hooks; }

extern "C" KVT_EXPORT int kvtDatautilLoad(void) {
    Table& t = table();
    std::unique_lock<std::mutex> g(t.mutex);
    if (t.module.handle) return 0;
    char install[SQLO_PATH_SIZE];
    if (int rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) return rc;
    const std::string lib = std::string(install) + "/lib";
    SQLO_MODULE module{};
    std::strcpy(module.name, kLibrary);
    if (int rc = sqloLoadModule(&module, lib.c_str(), 0)) return rc;
    // The loader may have handed back a library of that name loaded from
    // elsewhere before: only the install's own is taken.
    const std::string want = realFolder(lib);
    if (want.empty() || loadedFolder(module.handle) != want) {
        (void)sqloUnloadModule(&module);
        return SQLE_DATAUTIL_NOT_TRUSTED;
    }
    t.module = module;
    KVT_DATAUTIL_HOOKS hooks;
    kvtDatautilResolve(&t.module, &hooks);
    g.unlock();
    kvtDatautilRegister(&hooks);
    return 0;
}

extern "C" KVT_EXPORT uint32_t kvtDatautilRouteIn(sqle_kvtra* request) {
    sqlca* ca = sqlcaOf(request);
    if (!ca) return SQLE_REPLY_FAILED;
    // The engine's own request needs no datautil.
    if (request->requestType == SQLE_REQUEST_STATISTICS) return kvtStatisticsRouteIn(request);
    const RouteIn* route = routeInOf(request->requestType);
    if (!route) return refuse(ca, "kvtDatautilRouteIn");
    void* entry;
    {
        std::lock_guard<std::mutex> g(table().mutex);
        entry = table().hooks.*(route->slot);
    }
    if (!entry) return refuse(ca, route->name);
    if (route->takesSqlca) return reinterpret_cast<SQLE_ROUTE_IN_CA>(entry)(request, ca);
    return reinterpret_cast<SQLE_ROUTE_IN>(entry)(request);
}
