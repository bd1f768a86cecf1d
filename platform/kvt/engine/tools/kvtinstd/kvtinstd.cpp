// kvtinstd: the process of one node of an instance, run as a service of the
// service manager ("<INSTANCE>", or "<INSTANCE>-<node>" for an instance whose
// node file has several lines).
//
//   kvtinstd --root <instance root> --instance <name> --node <n>
//
// The start parameters "NOMSG" and "SN" are accepted and ignored. A start
// outside the service manager ends with 1063. The process sets its instance
// from its arguments, takes the node's lock run/node%04d.lck (a second
// process for the node ends with a diagnostic entry), fills its kernel
// control block from the node file, listens on the node's channel and only
// then reports running.
//
// Controls: 1 stops when no attachment is open and otherwise keeps running;
// 145 and 151 (forced stops) and 5 (system shutdown) end every attachment
// with FORCED and stop; 131 ends the process at once after one diagnostic
// entry. A stop removes the socket, releases the lock and reports stopped.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "exitline.h"
#include "instancecontrol.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "nodefile.h"
#include "nodelistener.h"
#include "nodeserver.h"
#include "sqleagent.h"
#include "servicecontrol.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "sqlzkrcb.h"

namespace {

constexpr uint32_t kComponent = 1;
constexpr uint32_t kMainFunction = 1;
constexpr const char* kProgram = "kvtinstd";

struct Arguments {
    std::string root;
    std::string instance;
    int node = -1;
};

// What the service's thread and the control thread share.
struct Node {
    Arguments arguments;
    std::string serviceName;
    win::ServiceStatusHandle handle = nullptr;
    std::mutex serverMutex;                   // the server stays while a control uses it
    kvtinstd::NodeServer* server = nullptr;   // set while the node serves, under serverMutex
    std::atomic<int> failure{0};             // the code the process ends with
};
Node g_node;

// Starts and stops are written at the warning level, so that the default
// diagnostic level (3) keeps them.
void logEntry(const std::string& text, int level) {
    sqlt_logerr_str(kComponent, kMainFunction, 1, text.c_str(), nullptr, 0, level);
}

void report(uint32_t state) {
    win::ServiceStatus status;
    status.currentState = state;
    status.controlsAccepted = state == win::kServiceRunning ? win::kAcceptStop | win::kAcceptShutdown : 0;
    int error = 0;
    win::setServiceStatus(g_node.handle, status, error);
}

// A node number of the command line; -1 when it is none.
int nodeNumber(const std::string& text) {
    char* end = nullptr;
    const long node = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && node >= 0 && node <= kvt::inst::kMaxNode ? static_cast<int>(node) : -1;
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--root") a.root = value;
        else if (option == "--instance") a.instance = value;
        else if (option == "--node") a.node = nodeNumber(value);
        else return std::nullopt;
    }
    if (argc % 2 == 0 || a.root.empty() || a.instance.empty() || a.node < 0) return std::nullopt;
    return a;
}

void setServer(kvtinstd::NodeServer* server) {
    std::lock_guard<std::mutex> lock(g_node.serverMutex);
    g_node.server = server;
}

void handler(uint32_t control) {
    if (control == kvt::inst::kControlEndNow) {
        logEntry("Node ends at once on control 131", SQLT_LEVEL_WARNING);
        _exit(kvt::kStatusFailure);
    }
    std::lock_guard<std::mutex> lock(g_node.serverMutex);
    kvtinstd::NodeServer* server = g_node.server;
    if (!server) return;
    if (control == win::kControlStop) server->requestStop(false);
    else if (control == win::kControlShutdown || control == kvt::inst::kControlForcedStop ||
             control == kvt::inst::kControlForcedNodeStop)
        server->requestStop(true);
    else if (control == win::kControlInterrogate) report(win::kServiceRunning);
}

// The node's lock, held while the process runs; -1 when another holds it.
int takeNodeLock(const kvt::inst::InstanceLayout& layout, int node) {
    char name[32];
    std::snprintf(name, sizeof name, "/node%04d.lck", node);
    const int fd = open((layout.runFolder() + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// The kernel control block of the process: instance type, own node, nodes.
void fillKrcb(const std::vector<kvt::inst::KvtNodeLine>& lines, int node) {
    SQLZ_KRCB* block = kvtKrcbOfProcess();
    block->instanceType = lines.size() > 1 ? SQLZ_INSTANCE_PARTITIONED : SQLZ_INSTANCE_SERVER;
    (void)kvtKrcbSetNode(block, node);
    block->nodeCount = static_cast<uint16_t>(lines.size());
    block->maxNodeNumber = 0;
    std::size_t i = 0;
    for (; i < lines.size() && i < SQLZ_MAX_NODES; ++i) {
        block->nodeList[i] = static_cast<int16_t>(lines[i].node);
        if (lines[i].node > block->maxNodeNumber) block->maxNodeNumber = static_cast<uint16_t>(lines[i].node);
    }
    block->nodeList[i] = -1;
}

// Runs the node from its start to its stop; the code it fails with, else 0.
int runNode(const kvt::inst::InstanceLayout& layout, const std::vector<kvt::inst::KvtNodeLine>& lines) {
    const Arguments& a = g_node.arguments;
    const int lock = takeNodeLock(layout, a.node);
    if (lock < 0) {
        logEntry("Node " + std::to_string(a.node) + " runs already: a second process for it ends",
                 SQLT_LEVEL_ERROR);
        return SQLO_FILE_LOCKED;
    }
    fillKrcb(lines, a.node);
    kvtinstd::NodeServer server(a.instance, a.node, [] { report(win::kServiceRunning); });
    if (const int32_t rc = server.open()) {
        logEntry("Node " + std::to_string(a.node) + " cannot listen on its channel", SQLT_LEVEL_ERROR);
        close(lock);
        return rc;
    }
    // The utility library, by name from the install; without it every
    // utility request answers -901 naming its route-in.
    if (const int rc = kvtDatautilLoad())
        logEntry("The utility library could not be loaded: " + std::to_string(rc), SQLT_LEVEL_WARNING);
    kvtinstd::NodeListener listener;
    (void)listener.start(layout.dbmCfg());
    setServer(&server);
    logEntry("Node " + std::to_string(a.node) + " of instance " + a.instance + " started", SQLT_LEVEL_WARNING);
    report(win::kServiceRunning);
    const auto stop = server.serve();
    // No connection comes any more; the agents end before the server and its databases go.
    listener.stop();
    kvtAgentPoolStop();
    setServer(nullptr);
    report(win::kServiceStopPending);
    logEntry(std::string("Node ") + std::to_string(a.node) +
                 (stop == kvtinstd::NodeServer::StopKind::Forced ? " stopped (forced)" : " stopped (normal)"),
             SQLT_LEVEL_WARNING);
    close(lock);
    return 0;
}

void serviceMain(int, char** argv) {
    int error = 0;
    g_node.handle = win::registerServiceCtrlHandler(argv[0], handler, error);
    if (!g_node.handle) return;
    report(win::kServiceStartPending);
    std::optional<kvt::inst::InstanceLayout> layout =
        kvt::inst::InstanceLayout::make(g_node.arguments.root, g_node.arguments.instance);
    std::vector<kvt::inst::KvtNodeLine> lines;
    uint32_t badLine = 0;
    int32_t rc = layout ? kvt::inst::readKvtnodes(layout->nodesCfg(), lines, badLine) : SQLO_INSTANCE_NOT_VALID;
    if (rc == 0) rc = runNode(*layout, lines);
    g_node.failure = rc;
    report(win::kServiceStopped);
}

// The service this process runs as: named by the instance and, for a node
// file of several lines, the node.
std::string serviceName(const Arguments& a) {
    std::optional<kvt::inst::InstanceLayout> layout = kvt::inst::InstanceLayout::make(a.root, a.instance);
    std::vector<kvt::inst::KvtNodeLine> lines;
    uint32_t badLine = 0;
    const bool single = !layout || kvt::inst::readKvtnodes(layout->nodesCfg(), lines, badLine) != 0 ||
                        lines.size() == 1;
    return kvt::inst::serviceNameOf(a.instance, a.node, single);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fputs("Usage: kvtinstd --root <instance root> --instance <name> --node <n>\n", stderr);
        return kvt::kStatusUsage;
    }
    g_node.arguments = *arguments;
    // The instance of the arguments, so that the diagnostic log is the instance's.
    sqloputenv2(SQLO_ENV_INSTROOT, arguments->root.c_str());
    sqloputenv2(SQLO_ENV_KVTINSTANCE, arguments->instance.c_str());
    sqloputenv2(SQLO_ENV_KVTNODE, std::to_string(arguments->node).c_str());
    sqltSetDiagPath(nullptr);
    g_node.serviceName = serviceName(*arguments);
    const win::ServiceTableEntry table[] = {{g_node.serviceName.c_str(), serviceMain}, {nullptr, nullptr}};
    int error = 0;
    if (!win::startServiceCtrlDispatcher(table, error)) {
        std::fprintf(stderr, "kvtinstd: not started by the service manager (error %d)\n", error);
        kvt::writeExitCodeLine(kProgram, error);
        return kvt::kStatusFailure;
    }
    if (const int failure = g_node.failure.load(); failure != 0) {
        kvt::writeExitCodeLine(kProgram, failure);
        return kvt::kStatusFailure;
    }
    return kvt::kStatusSuccess;
}
