/*
 * Plays the cluster service towards one resource library and records the exchange. load or
 * useStartup supplies the entry point, startup obtains the function table, and open must come
 * before the calls that need a resource's id. The calls go through called(), which writes to the
 * journal, while the library's callbacks reach the same journal through the resource handle,
 * possibly from other threads. The journal's mutex guards that shared list; the monitor's own
 * members have no lock, so its callers must not change them from several threads at once.
 */
#include "resourcemonitor.h"

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <deque>
#include <mutex>
#include <type_traits>

#include "clustertext.h"
#include "utf8.h"

namespace win::cluster {

// Events are only ever appended, so a position, once given out, keeps naming the same event.
struct ResourceMonitor::Journal {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<MonitorEvent> events;

    std::size_t add(MonitorEvent event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
        changed.notify_all();
        return events.size() - 1;
    }
    // Goes by position and not by reference, since events added while the call ran may have made
    // the vector move its elements.
    void answer(std::size_t at, int64_t result) {
        std::lock_guard<std::mutex> lock(mutex);
        events[at].result = result;
        events[at].answered = true;
        changed.notify_all();
    }
};

namespace {

// What a resource handle points at: the resource's name and the journal of
// its monitor. Records live as long as the process (see the header).
struct HandleRecord {
    std::string name;
    std::shared_ptr<ResourceMonitor::Journal> journal;
};

// Guards the adding of records. The callbacks read without it, as a record does not change once
// its handle has been given out.
std::mutex g_recordsMutex;
// A handle is the address of its record, so the container must not move elements when it grows; a
// deque appended at its end keeps them in place.
std::deque<HandleRecord>& records() {
    static auto* list = new std::deque<HandleRecord>;  // never freed: library threads may report late
    return *list;
}

const HandleRecord* recordOf(RESOURCE_HANDLE handle) { return static_cast<const HandleRecord*>(handle); }

uint32_t setResourceStatus(RESOURCE_HANDLE handle, RESOURCE_STATUS* status) {
    const HandleRecord* record = recordOf(handle);
    if (!record || !status) return CLUSTER_ERROR_INVALID_HANDLE;
    MonitorEvent event;
    event.kind = MonitorEvent::Kind::Status;
    event.resource = record->name;
    // The report is copied, so the library may change and reuse its own structure as soon as the
    // call returns.
    event.status = *status;
    record->journal->add(std::move(event));
    return CLUSTER_ERROR_SUCCESS;
}

void logEvent(RESOURCE_HANDLE handle, LOG_LEVEL level, const char16_t* format, ...) {
    const HandleRecord* record = recordOf(handle);
    if (!record) return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = rw::utf16ToUtf8(formatClusterText(format, arguments));
    va_end(arguments);
    // journalText ends each event with a line end of its own; keeping the library's would leave
    // blank lines.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    MonitorEvent event;
    event.kind = MonitorEvent::Kind::Log;
    event.resource = record->name;
    event.level = level;
    event.text = std::move(text);
    record->journal->add(std::move(event));
}

}  // namespace

const char* levelName(LOG_LEVEL level) {
    switch (level) {
    case LOG_INFORMATION: return "information";
    case LOG_WARNING: return "warning";
    case LOG_ERROR: return "error";
    case LOG_SEVERE: return "severe";
    }
    // Reached when a library passes a number outside the enumeration.
    return "unknown";
}

std::string describe(const MonitorEvent& e) {
    switch (e.kind) {
    case MonitorEvent::Kind::Call:
        return "call " + e.call + (e.resource.empty() ? "" : " " + e.resource) + " -> " +
               (e.answered ? std::to_string(e.result) : "...");
    case MonitorEvent::Kind::Status:
        return "status " + e.resource + " state=" + std::to_string(e.status.ResourceState) +
               " checkpoint=" + std::to_string(e.status.CheckPoint) + " waithint=" + std::to_string(e.status.WaitHint);
    case MonitorEvent::Kind::Log:
        return "log " + e.resource + " " + levelName(e.level) + " " + e.text;
    }
    return {};
}

ResourceMonitor::ResourceMonitor() : m_journal(std::make_shared<Journal>()) {}

// Closes the keys that open made. The library was handed these same pointers, so it must not use
// them after the monitor is gone; only handles outlive it.
ResourceMonitor::~ResourceMonitor() {
    for (auto& [name, key] : m_keys) ClusterRegCloseKey(key);
}

bool ResourceMonitor::load(const std::string& path, std::string& why) {
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, and not later in the middle of
    // a call. RTLD_LOCAL keeps the library's symbols from serving others loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        why = error ? error : "the library cannot be loaded";
        return false;
    }
    m_startup = reinterpret_cast<PSTARTUP_ROUTINE>(dlsym(library, "Startup"));
    if (!m_startup) {
        why = "the library has no Startup";
        return false;
    }
    return true;
}

// Journals the call before making it, so that whatever the library reports meanwhile stands after
// its "call" line, and fills in the answer on return. No lock is held during the call: the
// callbacks take the journal's mutex, and a library reporting from inside an entry point would
// otherwise block itself.
template <class Call>
auto ResourceMonitor::called(const char* entry, const std::string& name, Call call) {
    MonitorEvent event;
    event.call = entry;
    event.resource = name;
    const std::size_t at = m_journal->add(std::move(event));
    auto result = call();
    // A pointer, such as the id from Open, is journalled as its number: an id of 1 shows as "->
    // 1".
    if constexpr (std::is_pointer_v<decltype(result)>)
        m_journal->answer(at, static_cast<int64_t>(reinterpret_cast<intptr_t>(result)));
    else
        m_journal->answer(at, static_cast<int64_t>(result));
    return result;
}

uint32_t ResourceMonitor::startup(std::u16string_view type, uint32_t minVersion, uint32_t maxVersion) {
    if (!m_startup) return CLUSTER_ERROR_MOD_NOT_FOUND;
    // A string_view need not end in a zero, which the library's Startup expects.
    const std::u16string typeText(type);
    CLRES_FUNCTION_TABLE* table = nullptr;
    const uint32_t rc = called("Startup", "", [&] {
        return m_startup(typeText.c_str(), minVersion, maxVersion, setResourceStatus, logEvent, &table);
    });
    // After a refusal the table of an earlier successful Startup stays in use.
    if (rc == CLUSTER_ERROR_SUCCESS) m_table = table;
    return rc;
}

// Adds a record at each call, also for a name opened before, so earlier handles remain valid.
RESOURCE_HANDLE ResourceMonitor::handleOf(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_recordsMutex);
    records().push_back(HandleRecord{name, m_journal});
    return &records().back();
}

RESID ResourceMonitor::open(const std::string& name) {
    if (!m_table) return nullptr;
    HKEY cluster = nullptr, key = nullptr;
    if (ClusterRegOpenClusterKey(&cluster) != 0) return nullptr;
    const std::u16string path = u"Resources\\" + rw::utf8ToUtf16(name);
    const uint32_t rc = ClusterRegCreateKey(cluster, path.c_str(), 0, CLUSTER_KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The sub-key carries its full path and does not depend on this one.
    ClusterRegCloseKey(cluster);
    if (rc != 0) return nullptr;
    // Kept until the destructor and not released by close(). Opening a name twice therefore holds
    // two keys.
    m_keys.emplace_back(name, key);
    const std::u16string wide = rw::utf8ToUtf16(name);
    RESOURCE_HANDLE handle = handleOf(name);
    RESID id = called("Open", name, [&] { return m_table->V1Functions.Open(wide.c_str(), key, handle); });
    // A null id is stored too, so a failed Open replaces the id of an earlier one.
    setId(name, id);
    return id;
}

RESID ResourceMonitor::idOf(const std::string& name) const {
    for (const auto& [n, id] : m_ids)
        if (n == name) return id;
    return nullptr;
}

// Replaces in place, which keeps one entry per name, so the first match in idOf is the only one.
void ResourceMonitor::setId(const std::string& name, RESID id) {
    for (auto& [n, known] : m_ids)
        if (n == name) {
            known = id;
            return;
        }
    m_ids.emplace_back(name, id);
}

void ResourceMonitor::close(const std::string& name) {
    if (!m_table) return;
    // Close answers nothing, so the 0 gives called() a value to journal. The id stays known
    // afterwards, and later calls still pass it.
    called("Close", name, [&] {
        m_table->V1Functions.Close(idOf(name));
        return 0;
    });
}

uint32_t ResourceMonitor::online(const std::string& name) {
    if (!m_table) return CLUSTER_ERROR_MOD_NOT_FOUND;
    void* event = nullptr;
    // For a name never opened idOf gives null, and the library gets to answer for that itself.
    return called("Online", name, [&] { return m_table->V1Functions.Online(idOf(name), &event); });
}

uint32_t ResourceMonitor::offline(const std::string& name) {
    if (!m_table) return CLUSTER_ERROR_MOD_NOT_FOUND;
    return called("Offline", name, [&] { return m_table->V1Functions.Offline(idOf(name)); });
}

void ResourceMonitor::terminate(const std::string& name) {
    if (!m_table) return;
    called("Terminate", name, [&] {
        m_table->V1Functions.Terminate(idOf(name));
        return 0;
    });
}

bool ResourceMonitor::looksAlive(const std::string& name) {
    if (!m_table) return false;
    return called("LooksAlive", name, [&] { return m_table->V1Functions.LooksAlive(idOf(name)); }) != 0;
}

bool ResourceMonitor::isAlive(const std::string& name) {
    if (!m_table) return false;
    return called("IsAlive", name, [&] { return m_table->V1Functions.IsAlive(idOf(name)); }) != 0;
}

long ResourceMonitor::waitForState(const std::string& name, const std::vector<uint32_t>& states,
                                   std::chrono::milliseconds bound, std::size_t from) const {
    std::unique_lock<std::mutex> lock(m_journal->mutex);
    long found = -1;
    // The condition is checked before the first wait, so a report already journalled is found at
    // once, then again after each change and at the bound. To skip older reports, a caller passes
    // as `from` the size() taken before the call that causes the new one.
    m_journal->changed.wait_for(lock, bound, [&] {
        for (std::size_t i = from; i < m_journal->events.size(); ++i) {
            const MonitorEvent& e = m_journal->events[i];
            if (e.kind == MonitorEvent::Kind::Status && e.resource == name &&
                std::find(states.begin(), states.end(), e.status.ResourceState) != states.end()) {
                found = static_cast<long>(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<MonitorEvent> ResourceMonitor::events() const {
    std::lock_guard<std::mutex> lock(m_journal->mutex);
    return m_journal->events;
}

std::size_t ResourceMonitor::size() const {
    std::lock_guard<std::mutex> lock(m_journal->mutex);
    return m_journal->events.size();
}

std::string ResourceMonitor::journalText() const {
    std::string text;
    // events() returns a copy, so the lines are built without the lock and library threads can go
    // on reporting.
    for (const MonitorEvent& e : events()) text += describe(e) + "\n";
    return text;
}

}  // namespace win::cluster
