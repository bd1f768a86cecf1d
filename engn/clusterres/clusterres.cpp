// The resource library's frame: Startup and the function table, Open,
// Close, the alive polls and Terminate. Online and Offline are in
// onlineoffline.cpp.
#include "clusterres.h"

#include <cstring>
#include <new>
#include <ctime>
#include <mutex>

#include "crtrace.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "servicecalls.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqloque.h"
#include "sqlotime.h"

namespace clusterres {

namespace {

constexpr uint32_t kTerminateRequest = 596;
constexpr uint32_t kTerminateReason = 101;
constexpr int kTerminatePolls = 5;
constexpr uint32_t kTerminatePollMs = 2000;
constexpr int32_t kQueueOpenFailed = -1072;
constexpr int32_t kQueueWriteFailed = -1042;
constexpr char kEngineQueue[] = "_QUE_SQLEDBMQUE";
constexpr uint32_t kErrorNoMemory = 8;

CLRES_FUNCTION_TABLE g_functionTable{
    sizeof(CLRES_FUNCTION_TABLE),
    CLRES_VERSION_V1_00,
    {Open, Close, Online, Offline, Terminate, LooksAlive, IsAlive, nullptr, nullptr},
};

bool sameTypeName(const char16_t* type) {
    static constexpr char16_t kType[] = u"KVT";
    if (!type) return false;
    std::size_t i = 0;
    for (; type[i] && kType[i]; ++i) {
        char16_t c = type[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kType[i]) return false;
    }
    return type[i] == 0 && kType[i] == 0;
}

// The resource name as 8-bit text: letters, digits, '_', '-' and '.' only,
// the characters a service name takes; empty for any other name.
std::string serviceNameOf(const char16_t* name) {
    std::string text;
    for (const char16_t* p = name; p && *p; ++p) {
        const char16_t c = *p;
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-' || c == u'.';
        if (!plain) return {};
        text += static_cast<char>(c);
    }
    return text;
}

// The instance and node of a resource name: "INST" is an instance, "INST-n"
// node n of it (a leading number is taken, anything else gives 0).
void splitName(ResourceEntry& entry) {
    const std::size_t hyphen = entry.serviceName.find('-');
    entry.partitioned = hyphen != std::string::npos;
    entry.instance = entry.serviceName.substr(0, hyphen);
    entry.node = kNoNode;
    if (!entry.partitioned) return;
    int node = 0;
    for (std::size_t i = hyphen + 1; i < entry.serviceName.size() && entry.serviceName[i] >= '0' &&
                                     entry.serviceName[i] <= '9' && node <= 32767 / 10;
         ++i)
        node = node * 10 + (entry.serviceName[i] - '0');
    entry.node = node;
}

// The time of day in UTC with milliseconds, as the poll line shows it.
void utcNow(uint32_t& hour, uint32_t& minute, uint32_t& second, uint32_t& millis) {
    SQLO_TIME now{};
    sqlogmt2(&now);
    const std::time_t seconds = now.seconds;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    hour = static_cast<uint32_t>(parts.tm_hour);
    minute = static_cast<uint32_t>(parts.tm_min);
    second = static_cast<uint32_t>(parts.tm_sec);
    millis = now.microseconds / 1000;
}

uint32_t nodeFlagOf(const ResourceEntry& entry) { return entry.partitioned ? SQLO_QUE_NODE_PARTITIONED : 0; }
uint32_t nodeOf(const ResourceEntry& entry) { return entry.partitioned ? static_cast<uint32_t>(entry.node) : 0; }

}  // namespace

uint32_t Startup(const char16_t* resourceType, uint32_t minVersion, uint32_t maxVersion,
                 PSET_RESOURCE_STATUS_ROUTINE setResourceStatus, PLOG_EVENT_ROUTINE logEvent,
                 CLRES_FUNCTION_TABLE** functionTable) {
    Trace trace(kTraceStartup);
    if (minVersion > CLRES_VERSION_V1_00 || maxVersion < CLRES_VERSION_V1_00)
        return trace.result(CLUSTER_ERROR_REVISION_MISMATCH);
    if (!sameTypeName(resourceType)) return trace.result(CLUSTER_ERROR_MOD_NOT_FOUND);
    storeCallbacks(setResourceStatus, logEvent);  // a later Startup keeps the first pair
    if (functionTable) *functionTable = &g_functionTable;
    return trace.result(CLUSTER_ERROR_SUCCESS);
}

RESID Open(const char16_t* resourceName, HKEY resourceKey, RESOURCE_HANDLE resource) {
    Trace trace(kTraceOpen);
    HKEY parameters = nullptr;
    if (const uint32_t rc = ClusterRegCreateKey(resourceKey, u"Parameters", 0, CLUSTER_KEY_ALL_ACCESS, nullptr,
                                                &parameters, nullptr)) {
        logLine(resource, LOG_ERROR, u"Unable to open parameters key. Error: %1!u!.\n", {rc});
        return trace.result(nullptr);
    }
    EntryRef entry;
    try {
        entry = std::make_shared<ResourceEntry>();
    } catch (const std::bad_alloc&) {
        logLine(resource, LOG_ERROR, u"Unable to allocate resource entry structure. Error: %1!u!.\n", {kErrorNoMemory});
        ClusterRegCloseKey(parameters);
        return trace.result(nullptr);
    }
    entry->resourceHandle = resource;
    entry->parametersKey = parameters;
    entry->resourceName = resourceName ? resourceName : u"";
    entry->serviceName = serviceNameOf(resourceName);
    splitName(*entry);
    // The name becomes paths and the service's name: it is checked first.
    if (entry->resourceName.size() > kMaxResourceName || entry->serviceName.empty() ||
        entry->instance.size() > kMaxInstanceName || !kvt::inst::InstanceLayout::make("/", entry->instance)) {
        logLine(resource, LOG_ERROR, u"Resource name is not an instance or node service name. Error: %1!u!.\n",
                {static_cast<uint32_t>(SQLO_INSTANCE_NOT_VALID)});
        ClusterRegCloseKey(parameters);
        return trace.result(nullptr);
    }
    const uint32_t id = addEntry(entry);
    if (id == 0) {
        logLine(resource, LOG_ERROR, u"No more resource entries available.\n");
        ClusterRegCloseKey(parameters);
        return trace.result(nullptr);
    }
    entry->id = id;
    (void)sqloputenv2(SQLO_ENV_KVTINSTANCE, entry->instance.c_str());
    if (const int rc = sqlo_create_init_app_data(950801)) {
        trace.error(kErrorComponent, 131, rc);
        removeEntry(id, entry);
        ClusterRegCloseKey(parameters);
        entry->parametersKey = nullptr;
        return trace.result(nullptr);
    }
    return trace.result(reinterpret_cast<RESID>(static_cast<uintptr_t>(id)));
}

void Close(RESID id) {
    Trace trace(kTraceClose);
    EntryRef entry = entryOf(id);
    if (!entry) return;
    if (entry->id != idNumber(id)) {
        logLine(entry->resourceHandle, LOG_ERROR, u"Close resource index sanity check failed! Index = %1!u!.\n",
                {idNumber(id)});
        return;
    }
    if (LooksAlive(id)) Terminate(id);
    removeEntry(entry->id, entry);
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (entry->parametersKey) ClusterRegCloseKey(entry->parametersKey);
    entry->parametersKey = nullptr;
}

int LooksAlive(RESID id) {
    Trace trace(kTraceIsAlive);
    EntryRef entry = entryOf(id);
    if (!entry) return trace.result(0);
    if (entry->id != idNumber(id)) {
        logLine(entry->resourceHandle, LOG_ERROR, u"IsAlive index sanity checked failed! Index = %1!u!.\n",
                {idNumber(id)});
        return trace.result(0);
    }
    const bool running = QueryServiceState(entry->serviceName) == kServiceRunning;
    uint32_t hour = 0, minute = 0, second = 0, millis = 0;
    utcNow(hour, minute, second, millis);
    logLine(entry->resourceHandle, LOG_INFORMATION,
            u"CLUSTERRES%1!d!: Polled at IsAlive %2!2d!:%3!02d!:%4!02d!.%5!03d!.\n",
            {entry->id, hour, minute, second, millis});
    return trace.result(running ? 1 : 0);
}

int IsAlive(RESID id) { return LooksAlive(id); }

void Terminate(RESID id) {
    Trace trace(kTraceTerminate);
    std::lock_guard<std::recursive_timed_mutex> library(libraryLock());
    EntryRef entry = entryOf(id);
    if (!entry) return;
    logLine(entry->resourceHandle, LOG_INFORMATION, u"Terminate request.\n");
    if (entry->id != idNumber(id)) {
        logLine(entry->resourceHandle, LOG_ERROR,
                u"Terminate resource index sanity checked failed! Index = %1!u!.\n", {idNumber(id)});
        return;
    }
    // The online thread is asked to end; it stops at its next step.
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        if (entry->onlineRun) entry->onlineRun->cancel();
        entry->onlineRun.reset();
    }
    SQLO_QUE_DESC queue{};
    if (sqloOpenMLNQue(entry->instance.c_str(), &queue, kEngineQueue, 1, nodeFlagOf(*entry), nodeOf(*entry)) != 0) {
        trace.error(kErrorComponent, 90, kQueueOpenFailed);
        trace.result(kQueueOpenFailed);
        return;
    }
    // The termination request: its first two words, then eight zero bytes.
    const uint32_t request[4] = {kTerminateRequest, kTerminateReason, 0, 0};
    if (sqlowque(&queue, request, sizeof request) != 0) {
        trace.error(kErrorComponent, 95, kQueueWriteFailed);
        trace.result(kQueueWriteFailed);
    }
    for (int poll = 0; poll < kTerminatePolls; ++poll) {
        if (QueryServiceState(entry->serviceName) == kServiceStopped) break;
        sqlorest(kTerminatePollMs);
    }
    sqloCloseInstanceQueues(entry->instance.c_str(), nodeFlagOf(*entry), nodeOf(*entry));
}

}  // namespace clusterres

extern "C" KVT_EXPORT uint32_t Startup(const char16_t* resourceType, uint32_t minVersion, uint32_t maxVersion,
                                       PSET_RESOURCE_STATUS_ROUTINE setResourceStatus, PLOG_EVENT_ROUTINE logEvent,
                                       CLRES_FUNCTION_TABLE** functionTable) {
    return clusterres::Startup(resourceType, minVersion, maxVersion, setResourceStatus, logEvent, functionTable);
}
