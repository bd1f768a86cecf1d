// kvtfakesvc: a test peer in place of an instance's node process, run as a
// service by the service manager under the name it is installed as.
//
//   kvtfakesvc --root <instance root> --instance <name> [--node <n>] --record <file>
//              [--start-delay <ms>] [--start-fail <code>] [--ignore-stop]
//
// It reports start pending (for the delay, with a growing checkpoint), then
// running; with --start-fail it reports stopped with that exit code instead.
// Running, it holds the instance's engine queue ("_QUE_SQLEDBMQUE", or
// "_QUE_SQLEDBMQUE.<n>" for a node) and, when the cluster-level value of
// the instance's shutdown events is set, the marker of its shutdown event
// "run/KVTSHUTDOWNSEM<8 hex digits>" (empty until the event is set).
//
// It ends on the controls 1, 5, 131, 145 and 151, on the termination
// request 596/101 of its queue, and when its shutdown event is set; with
// --ignore-stop it answers the controls by reporting running (a refused
// stop) and passes over the request, but still ends on its shutdown event.
// A stop control during the start delay ends the start: stopped.
//
// Every step is one line of the record file: "start <parameters>",
// "running", "control <n>", "request <w0> <w1>", "shutdown event", "stopped".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kvtnumbers.h"
#include "servicecontrol.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlopreg.h"
#include "sqloque.h"

namespace {

struct Options {
    std::string root, instance, record;
    int node = -1;
    int startDelayMs = 0;
    int startFail = 0;
    bool ignoreStop = false;
};

Options g_options;
win::ServiceStatusHandle g_handle = nullptr;
std::atomic<uint32_t> g_state{win::kServiceStopped};
std::atomic<bool> g_stop{false};

void record(const std::string& line) {
    const int fd = open(g_options.record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

void report(uint32_t state, uint32_t checkpoint = 0, uint32_t exitCode = 0) {
    g_state = state;
    win::ServiceStatus status;
    status.currentState = state;
    status.controlsAccepted = state == win::kServiceRunning ? win::kAcceptStop | win::kAcceptShutdown : 0;
    status.checkPoint = checkpoint;
    status.waitHint = state == win::kServiceStartPending ? 2000 : 0;
    status.win32ExitCode = exitCode;
    int error = 0;
    win::setServiceStatus(g_handle, status, error);
}

bool isStopControl(uint32_t control) {
    return control == win::kControlStop || control == win::kControlShutdown || control == 131 || control == 145 ||
           control == 151;
}

void handler(uint32_t control) {
    record("control " + std::to_string(control));
    if (!isStopControl(control)) {
        report(g_state);
        return;
    }
    if (g_options.ignoreStop && g_state == win::kServiceRunning) {
        report(win::kServiceRunning);  // the answer of a service that stays
        return;
    }
    g_stop = true;
}

std::string queueName() {
    std::string name = "_QUE_SQLEDBMQUE";
    if (g_options.node >= 0) name += "." + std::to_string(g_options.node);
    return name;
}

// The marker of the instance's shutdown event, made empty; empty when the
// cluster level holds no shutdown events for the instance.
std::string makeShutdownMarker() {
    SQLO_PREG_HANDLE registry = nullptr;
    if (sqloPRegClusterOpen(0, &registry) != 0) return {};
    char value[SQLO_PREG_VALUE_SIZE] = {};
    const int rc = sqloPRegClusterValuePE(SQLO_PREG_INSTANCE, registry, g_options.instance.c_str(), g_options.node,
                                          SQLO_ENV_SHUTDOWN_EVENTS, value);
    sqloPRegClusterClose(registry);
    unsigned long first = 0;
    if (rc != 0 || std::sscanf(value, "%lu", &first) != 1) return {};
    char name[32];
    std::snprintf(name, sizeof name, "KVTSHUTDOWNSEM%8.8lx", first);
    const std::string path = g_options.root + "/" + g_options.instance + "/run/" + name;
    mkdir((g_options.root + "/" + g_options.instance + "/run").c_str(), 0700);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {};
    close(fd);
    record(std::string("event ") + name);
    return path;
}

bool markerSet(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The termination request of the queue, when one waits: true when it asks
// the process to end.
bool terminationRequested(SQLO_QUE_DESC& queue) {
    uint32_t area[16] = {sizeof area};
    if (sqlorque2(&queue, area, 0, 0) != 0) return false;
    record("request " + std::to_string(area[0]) + " " + std::to_string(area[1]));
    return area[0] == 596 && area[1] == 101 && !g_options.ignoreStop;
}

void serviceMain(int argc, char** argv) {
    int error = 0;
    g_handle = win::registerServiceCtrlHandler(argv[0], handler, error);
    if (!g_handle) return;
    std::string started = "start";
    for (int i = 1; i < argc; ++i) started += std::string(" ") + argv[i];
    record(started);
    uint32_t checkpoint = 1;
    report(win::kServiceStartPending, checkpoint);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_options.startDelayMs);
    while (std::chrono::steady_clock::now() < until && !g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        report(win::kServiceStartPending, ++checkpoint);
    }
    if (g_stop || g_options.startFail != 0) {
        record(g_stop ? "stopped while starting" : "start failed");
        report(win::kServiceStopped, 0, static_cast<uint32_t>(g_options.startFail));
        return;
    }
    SQLO_QUE_DESC queue{};
    char name[SQLO_QUEUE_NAME_SIZE + 8] = {};
    std::snprintf(name, sizeof name, "%s", queueName().c_str());
    const bool haveQueue = sqloique(&queue, name, SQLO_QUE_CREATE_DEFAULT) == 0;
    const std::string marker = makeShutdownMarker();
    record("running");
    report(win::kServiceRunning);
    for (;;) {
        if (g_stop) break;
        if (markerSet(marker)) {
            record("shutdown event");
            break;
        }
        if (haveQueue && terminationRequested(queue)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    report(win::kServiceStopPending);
    if (haveQueue) sqlodque(&queue);
    if (!marker.empty()) unlink(marker.c_str());
    record("stopped");
    report(win::kServiceStopped);
}

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--ignore-stop") {
            g_options.ignoreStop = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (option == "--root") g_options.root = value;
        else if (option == "--instance") g_options.instance = value;
        else if (option == "--node") g_options.node = std::atoi(value.c_str());
        else if (option == "--record") g_options.record = value;
        else if (option == "--start-delay") g_options.startDelayMs = std::atoi(value.c_str());
        else if (option == "--start-fail") g_options.startFail = std::atoi(value.c_str());
        else return false;
    }
    return !g_options.root.empty() && !g_options.instance.empty() && !g_options.record.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv)) {
        std::fputs("Usage: kvtfakesvc --root <root> --instance <name> [--node <n>] --record <file> "
                   "[--start-delay <ms>] [--start-fail <code>] [--ignore-stop]\n",
                   stderr);
        return 1;
    }
    sqloputenv2(SQLO_ENV_INSTROOT, g_options.root.c_str());
    sqloputenv2(SQLO_ENV_KVTINSTANCE, g_options.instance.c_str());
    // The service runs under the name the manager started it as.
    const char* service = std::getenv("ZQ_SERVICE_NAME");
    const std::string name = service ? service : "";
    const win::ServiceTableEntry table[] = {{name.c_str(), serviceMain}, {nullptr, nullptr}};
    int error = 0;
    if (!win::startServiceCtrlDispatcher(table, error)) {
        std::fprintf(stderr, "kvtfakesvc: not started by the service manager (error %d)\n", error);
        return 2;
    }
    return 0;
}
