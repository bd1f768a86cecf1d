// Kill points: KVT_KILLPOINT(name) ends the process at the pass that
// KVT_KILLPOINT=name:n or kvtKillPointSet names, through the exit_group
// system call itself, so that no exit handler, no buffered output and no
// sanitizer's end-of-process check (which _exit runs, and which may change
// the status) runs: what is on disk is what a crash there leaves.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "killpoints.h"
#include "kvtexport.h"
#include "kvtfault.h"

namespace {

struct KillPoint {
    std::mutex mutex;
    std::string name;  // empty: none set
    unsigned n = 0;
    unsigned seen = 0;
    // KVT_KILLPOINT_TRACE=<file>: every pass of every point appends
    // "name count", so a test learns each (point, pass) a run goes through.
    int trace = -1;
    std::map<std::string, unsigned, std::less<>> passes;
};

KillPoint& point() {
    static KillPoint* p = new KillPoint;  // never destroyed: passes may come from exit handlers
    return *p;
}

// "name:n" from the environment; a text without a count (or a bad one) sets nothing.
void setFromEnvironment() {
    const char* text = std::getenv("KVT_KILLPOINT");
    if (!text) return;
    std::string_view spec(text);
    size_t colon = spec.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return;
    unsigned long n = std::strtoul(std::string(spec.substr(colon + 1)).c_str(), nullptr, 10);
    if (n > 0 && n <= 1000000000ul) kvtKillPointSet(std::string(spec.substr(0, colon)).c_str(), static_cast<unsigned>(n));
}

// The trace file, opened once; its writes are the system's own, outside
// the fault hooks, so that tracing a run changes no count of it.
void openTrace(const char* path) {
    KillPoint& p = point();
    if (p.trace >= 0) ::close(p.trace);
    p.trace = path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640) : -1;
    p.passes.clear();
}

void tracePass(KillPoint& p, const char* name) {
    auto it = p.passes.find(std::string_view(name));
    if (it == p.passes.end()) it = p.passes.emplace(name, 0).first;
    const std::string line = it->first + " " + std::to_string(++it->second) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(p.trace, line.data(), line.size());
}

[[maybe_unused]] const bool environmentRead = (setFromEnvironment(), openTrace(std::getenv("KVT_KILLPOINT_TRACE")), true);

}  // namespace

namespace kvt {

void resetKillPoints() { kvtKillPointSet("", 0); }

}  // namespace kvt

extern "C" KVT_EXPORT void kvtKillPointSet(const char* name, unsigned n) {
    KillPoint& p = point();
    std::lock_guard lock(p.mutex);
    p.name = (name && n) ? name : "";
    p.n = p.name.empty() ? 0 : n;
    p.seen = 0;
}

extern "C" KVT_EXPORT void kvtKillPointTrace(const char* path) {
    std::lock_guard lock(point().mutex);
    openTrace(path);
}

extern "C" KVT_EXPORT void kvtKillPoint(const char* name) {
    KillPoint& p = point();
    std::lock_guard lock(p.mutex);
    if (p.trace >= 0 && name) tracePass(p, name);
    if (p.n == 0 || !name || p.name != name) return;
    if (++p.seen == p.n) ::syscall(SYS_exit_group, KVT_KILLPOINT_STATUS);
}
