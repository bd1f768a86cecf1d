// resmon: the resource-monitor harness. It loads a cluster resource library
// as the cluster service does, calls its Startup, then runs the steps of its
// command line in order and writes the journal of what happened: each call
// with its answer, each status report and each log line (resourcemonitor.h,
// one line each).
//
//   resmon <library> [--record <file>] <step>...
//
// Steps:
//   startup [<type> [<lowest> <highest>]]   Startup (type KVT, versions 0x100)
//   open <name> | close <name> | online <name> | offline <name>
//   terminate <name> | looksalive <name> | isalive <name>
//   wait <name> <state>[,<state>...] <seconds>
//                     waits until the resource reports one of the states
//                     (numbers, or online, offline, failed) after the
//                     step before it
//   sleep <milliseconds>
// Without a startup step, Startup is called first with the defaults.
//
// The journal goes to the record file (made anew), else to standard output.
// Ends with 0 when every step ran and every wait was met, 1 for a usage
// error, 2 when the library cannot be loaded or a wait was not met (the
// reason on standard error).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "clusterapi.h"
#include "resourcemonitor.h"
#include "utf8.h"

namespace {

constexpr int kUsage = 1;
constexpr int kFailure = 2;

[[noreturn]] void usage() {
    std::fputs("Usage: resmon <library> [--record <file>] <step>...\n"
               "  steps: startup [<type> [<lowest> <highest>]] | open|close|online|offline|terminate|"
               "looksalive|isalive <name>\n"
               "         | wait <name> <state>[,<state>...] <seconds> | sleep <milliseconds>\n",
               stderr);
    std::exit(kUsage);
}

uint32_t stateOf(const std::string& word) {
    if (word == "online") return CLUSTER_RESOURCE_ONLINE;
    if (word == "offline") return CLUSTER_RESOURCE_OFFLINE;
    if (word == "failed") return CLUSTER_RESOURCE_FAILED;
    char* end = nullptr;
    const unsigned long state = std::strtoul(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0') usage();
    return static_cast<uint32_t>(state);
}

std::vector<uint32_t> statesOf(const std::string& list) {
    std::vector<uint32_t> states;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        states.push_back(stateOf(list.substr(at, comma - at)));
        at = comma + 1;
    }
    return states;
}

unsigned long numberOf(const char* text) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 0);
    if (*text == '\0' || *end != '\0') usage();
    return n;
}

class Harness {
public:
    explicit Harness(win::cluster::ResourceMonitor& monitor) : m_monitor(monitor) {}

    // Runs the step at argv[i]; the index past it.
    int step(int argc, char** argv, int i) {
        const std::string verb = argv[i];
        auto argument = [&](int k) -> std::string {
            if (i + k >= argc) usage();
            return argv[i + k];
        };
        if (verb == "startup") return startup(argc, argv, i);
        if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(numberOf(argument(1).c_str())));
            return i + 2;
        }
        if (verb == "wait") return wait(argument(1), argument(2), argument(3), i + 4);
        startOnce();
        const std::string name = argument(1);
        m_mark = m_monitor.size();
        if (verb == "open") m_monitor.open(name);
        else if (verb == "close") m_monitor.close(name);
        else if (verb == "online") m_monitor.online(name);
        else if (verb == "offline") m_monitor.offline(name);
        else if (verb == "terminate") m_monitor.terminate(name);
        else if (verb == "looksalive") m_monitor.looksAlive(name);
        else if (verb == "isalive") m_monitor.isAlive(name);
        else usage();
        return i + 2;
    }
    bool failed() const { return m_failed; }

private:
    void startOnce() {
        if (!m_started) m_monitor.startup();
        m_started = true;
    }
    int startup(int argc, char** argv, int i) {
        m_started = true;
        std::u16string type = u"KVT";
        uint32_t lowest = CLRES_VERSION_V1_00, highest = CLRES_VERSION_V1_00;
        int next = i + 1;
        if (next < argc && !isVerb(argv[next])) type = rw::utf8ToUtf16(argv[next++]);
        if (next + 1 < argc && !isVerb(argv[next])) {
            lowest = static_cast<uint32_t>(numberOf(argv[next]));
            highest = static_cast<uint32_t>(numberOf(argv[next + 1]));
            next += 2;
        }
        m_monitor.startup(type, lowest, highest);
        return next;
    }
    int wait(const std::string& name, const std::string& states, const std::string& seconds, int next) {
        const auto bound = std::chrono::seconds(numberOf(seconds.c_str()));
        if (m_monitor.waitForState(name, statesOf(states), bound, m_mark) < 0) {
            std::fprintf(stderr, "resmon: %s reported none of the states %s within %s s\n", name.c_str(),
                         states.c_str(), seconds.c_str());
            m_failed = true;
        }
        return next;
    }
    static bool isVerb(const char* word) {
        for (const char* verb : {"startup", "open", "close", "online", "offline", "terminate", "looksalive",
                                 "isalive", "wait", "sleep"})
            if (std::strcmp(word, verb) == 0) return true;
        return false;
    }

    win::cluster::ResourceMonitor& m_monitor;
    bool m_started = false;
    bool m_failed = false;
    std::size_t m_mark = 0;  // the journal's length before the last call
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    int first = 2;
    std::string recordPath;
    if (argc > 3 && std::strcmp(argv[2], "--record") == 0) {
        recordPath = argv[3];
        first = 4;
    }
    win::cluster::ResourceMonitor monitor;
    std::string why;
    if (!monitor.load(argv[1], why)) {
        std::fprintf(stderr, "resmon: %s: %s\n", argv[1], why.c_str());
        return kFailure;
    }
    Harness harness(monitor);
    for (int i = first; i < argc && !harness.failed();) i = harness.step(argc, argv, i);
    const std::string journal = monitor.journalText();
    if (recordPath.empty()) {
        std::fwrite(journal.data(), 1, journal.size(), stdout);
    } else {
        std::ofstream out(recordPath, std::ios::binary | std::ios::trunc);
        out << journal;
    }
    std::fflush(stdout);
    // Library threads may still run (a post-online batch file's wait, say):
    // the process ends without waiting for them.
    std::_Exit(harness.failed() ? kFailure : 0);
}
