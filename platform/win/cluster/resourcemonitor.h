// The resource monitor, the cluster service's side of a resource library:
// it loads the library (or takes its Startup), hands it the two callbacks,
// drives its entry points by resource name, and keeps a journal of what
// happened in order: each call it made with its answer, each status report
// and each log line (its inserts rendered, as UTF-8).
//
// Each resource that Open is called for gets the cluster registry key
// "Cluster\Resources\<name>" and a resource handle of the monitor's own,
// which the library passes back to the callbacks. The callbacks are the same
// for every monitor of the process, since a library keeps the first pair it
// is given; they find the journal through the handle. A handle stays valid
// for the life of the process, so a library thread that reports after its
// monitor went away writes to a journal that nobody reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clusterapi.h"

namespace win::cluster {

struct MonitorEvent {
    enum class Kind { Call, Status, Log };
    Kind kind = Kind::Call;
    std::string resource;          // the resource's name; empty for Startup
    std::string call;              // Call: the entry point
    int64_t result = 0;            // Call: its answer (0 for those that answer nothing)
    bool answered = false;         // Call: it has returned
    RESOURCE_STATUS status{};      // Status: the report
    LOG_LEVEL level = LOG_INFORMATION;
    std::string text;              // Log: the line without its final line end
};

// One line of the journal's text form:
//   call <entry> [<resource>] -> <answer>         ("-> ..." while it runs)
//   status <resource> state=<n> checkpoint=<n> waithint=<n>
//   log <resource> <information|warning|error|severe> <text>
std::string describe(const MonitorEvent& event);
const char* levelName(LOG_LEVEL level);

class ResourceMonitor {
public:
    ResourceMonitor();
    ~ResourceMonitor();
    ResourceMonitor(const ResourceMonitor&) = delete;
    ResourceMonitor& operator=(const ResourceMonitor&) = delete;

    // Loads the library and finds its Startup; false with the reason. The
    // library stays loaded for the life of the process.
    bool load(const std::string& path, std::string& why);
    // Takes a Startup given directly (a library linked into the caller).
    void useStartup(PSTARTUP_ROUTINE startup) { m_startup = startup; }

    // Calls Startup with the monitor's callbacks.
    uint32_t startup(std::u16string_view type = u"KVT", uint32_t minVersion = CLRES_VERSION_V1_00,
                     uint32_t maxVersion = CLRES_VERSION_V1_00);
    // The table the last successful Startup handed out; null before.
    const CLRES_FUNCTION_TABLE* table() const { return m_table; }

    // The entry points, by resource name; Open remembers the id.
    RESID open(const std::string& name);
    void close(const std::string& name);
    uint32_t online(const std::string& name);
    uint32_t offline(const std::string& name);
    void terminate(const std::string& name);
    bool looksAlive(const std::string& name);
    bool isAlive(const std::string& name);
    // The id that the last Open of the name answered (0: none).
    RESID idOf(const std::string& name) const;
    // Makes a name refer to another id (a test's wrong id, say).
    void setId(const std::string& name, RESID id);

    // Waits at most `bound` until the resource has reported one of
    // `states` at journal position `from` or later; the position of that
    // report, or -1 when none came.
    long waitForState(const std::string& name, const std::vector<uint32_t>& states, std::chrono::milliseconds bound,
                      std::size_t from = 0) const;
    // The journal so far, and its text form (one line per event).
    std::vector<MonitorEvent> events() const;
    std::string journalText() const;
    std::size_t size() const;

    struct Journal;

private:
    RESOURCE_HANDLE handleOf(const std::string& name);
    template <class Call>
    auto called(const char* entry, const std::string& name, Call call);

    std::shared_ptr<Journal> m_journal;
    PSTARTUP_ROUTINE m_startup = nullptr;
    CLRES_FUNCTION_TABLE* m_table = nullptr;
    std::vector<std::pair<std::string, RESID>> m_ids;
    std::vector<std::pair<std::string, HKEY>> m_keys;
};

}  // namespace win::cluster
