#include "instancecontrol.h"

#include <strings.h>

#include <cstdio>
#include <sstream>

#include "kvtnumbers.h"
#include "nodefile.h"
#include "servicetool.h"
#include "sqlo.h"
#include "sqloinst.h"
#include "sqlopdb.h"
#include "sqlz.h"

namespace kvt::inst {

namespace {

// The service manager's answers the control tells apart (its Windows error
// numbers) and its state numbers.
constexpr int kToolAlreadyRunning = 1056;
constexpr int kToolNotRunning = 1062;
constexpr int kToolTimedOut = 1053;
constexpr int kToolStopRefused = 1061;
constexpr uint32_t kStateStopped = 1;
constexpr uint32_t kStateRunning = 4;

// The run's code, or -1 when zqservice could not be run at all.
int toolCode(const std::vector<std::string>& arguments) {
    ServiceToolRun run;
    return runServiceTool(arguments, run) == 0 ? run.code : -1;
}

int installNode(const InstanceLayout& layout, const NodeService& service) {
    char install[SQLO_PATH_SIZE];
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) != 0) return -1;
    return toolCode({"install", service.name, std::string(install) + "/bin/kvtinstd", "--root", layout.root(),
                     "--instance", layout.name(), "--node", std::to_string(service.node)});
}

// Fills the sqlca with the SQL code and, for -1042, the service manager's
// error as its token.
void setResult(struct sqlca& ca, int32_t sqlcode, int toolError = 0) {
    sqloinca(&ca);
    if (sqlcode == kSqlServiceFailed) {
        const std::string token = std::to_string(toolError);
        const char* tokens[] = {token.c_str()};
        sqlegsca(sqlcode, 1, nullptr, tokens, &ca);
    } else {
        sqlegsca(sqlcode, 0, nullptr, nullptr, &ca);
    }
    sqlofica(&ca);
}

// The services the options pick; the sqlca holds the failure when none can.
bool pickServices(const InstanceLayout& layout, const InstanceOptions& options, std::vector<NodeService>& picked,
                  struct sqlca& ca) {
    std::vector<NodeService> services;
    if (const int32_t rc = nodeServices(layout, services)) {
        sqloinca(&ca);
        sqlzRcToSqlca(rc, &ca);
        sqlofica(&ca);
        return false;
    }
    for (const NodeService& s : services)
        if (options.partition == kAllNodes || s.node == options.partition) picked.push_back(s);
    return true;
}

// Starts one node: 0 when it runs now, kToolAlreadyRunning when it ran, else
// the service manager's error.
int startNode(const InstanceLayout& layout, const NodeService& service, bool partitioned) {
    ServiceToolState state;
    int code = 0;
    if (queryServiceTool(service.name, state, code) != 0) return -1;
    if (code != 0) return code;
    if (state.state == kStateRunning) return kToolAlreadyRunning;
    if (!state.installed) {
        if (const int installed = installNode(layout, service); installed != 0) return installed;
    }
    std::vector<std::string> arguments = {"start", service.name};
    if (partitioned) arguments.insert(arguments.end(), {"NOMSG", "SN"});
    return toolCode(arguments);
}

// Stops one node: 0, kToolNotRunning when it did not run, kToolStopRefused,
// else the service manager's error. A forced stop that does not end the
// service in the manager's time ends it at once.
int stopNode(const NodeService& service, bool force, bool partitioned) {
    if (!force) return toolCode({"stop", service.name});
    const uint32_t control = partitioned ? kControlForcedNodeStop : kControlForcedStop;
    const int code = toolCode({"stop", service.name, std::to_string(control)});
    if (code != kToolTimedOut) return code;
    return toolCode({"control", service.name, std::to_string(kControlEndNow)});
}

bool isPartitioned(const InstanceLayout& layout) {
    std::vector<KvtNodeLine> lines;
    uint32_t badLine = 0;
    return readKvtnodes(layout.nodesCfg(), lines, badLine) == 0 && lines.size() > 1;
}

}  // namespace

std::string serviceNameOf(const std::string& instance, int node, bool singleLine) {
    std::string name;
    for (char c : instance) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return singleLine ? name : name + "-" + std::to_string(node);
}

bool isThisHost(const std::string& host) {
    if (strcasecmp(host.c_str(), "localhost") == 0) return true;
    char full[SQLO_PDB_HOSTNAME_SIZE] = {};
    if (sqloPdbTcpIpGetFullHostName(full, 5) != 0) return false;
    const std::string name = full;
    const std::string shortName = name.substr(0, name.find('.'));
    return strcasecmp(host.c_str(), name.c_str()) == 0 || strcasecmp(host.c_str(), shortName.c_str()) == 0;
}

int32_t nodeServices(const InstanceLayout& layout, std::vector<NodeService>& services) {
    std::vector<KvtNodeLine> lines;
    uint32_t badLine = 0;
    if (const int32_t rc = readKvtnodes(layout.nodesCfg(), lines, badLine)) return rc;
    services.clear();
    for (const KvtNodeLine& line : lines)
        if (isThisHost(line.host))
            services.push_back({line.node, serviceNameOf(layout.name(), line.node, lines.size() == 1)});
    return 0;
}

void startInstance(const InstanceLayout& layout, const InstanceOptions& options, struct sqlca& ca) {
    std::vector<NodeService> services;
    if (!pickServices(layout, options, services, ca)) return;
    const bool partitioned = isPartitioned(layout);
    size_t ranAlready = 0;
    int firstFailure = 0;
    for (const NodeService& s : services) {
        const int code = startNode(layout, s, partitioned);
        if (code == kToolAlreadyRunning) ++ranAlready;
        else if (code != 0 && firstFailure == 0) firstFailure = code;
    }
    if (services.empty()) setResult(ca, kSqlServiceFailed, kToolNotRunning);
    else if (firstFailure != 0) setResult(ca, kSqlServiceFailed, firstFailure);
    else setResult(ca, ranAlready == services.size() ? kSqlAlreadyStarted : 0);
}

void stopInstance(const InstanceLayout& layout, const InstanceOptions& options, struct sqlca& ca) {
    std::vector<NodeService> services;
    if (!pickServices(layout, options, services, ca)) return;
    const bool partitioned = isPartitioned(layout);
    size_t notRunning = 0;
    bool refused = false;
    int firstFailure = 0;
    for (const NodeService& s : services) {
        const int code = stopNode(s, options.force, partitioned);
        if (code == kToolNotRunning) ++notRunning;
        else if (code == kToolStopRefused) refused = true;
        else if (code != 0 && firstFailure == 0) firstFailure = code;
    }
    if (firstFailure != 0) setResult(ca, kSqlServiceFailed, firstFailure);
    else if (refused) setResult(ca, kSqlStopRefused);
    else setResult(ca, notRunning == services.size() ? kSqlNotStarted : 0);
}

int32_t instanceState(const InstanceLayout& layout, uint32_t& state) {
    std::vector<NodeService> services;
    if (const int32_t rc = nodeServices(layout, services)) return rc;
    state = kStateStopped;
    bool first = true;
    for (const NodeService& s : services) {
        ServiceToolState node;
        int code = 0;
        if (const int32_t rc = queryServiceTool(s.name, node, code)) return rc;
        if (code != 0) return SQLO_CALL_FAILED;
        const bool mixed = !first && node.state != state &&
                           (node.state == kStateRunning || node.state == kStateStopped) &&
                           (state == kStateRunning || state == kStateStopped);
        state = mixed ? kInstancePartlyRunning : node.state;
        first = false;
        if (mixed || (state != kStateRunning && state != kStateStopped)) break;
    }
    return 0;
}

}  // namespace kvt::inst
