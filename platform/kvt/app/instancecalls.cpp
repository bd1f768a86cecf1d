// Starting and stopping the current instance's nodes on this host, and
// dropping a node from the instance.
#include <algorithm>

#include "directories.h"
#include "instancecontrol.h"
#include "kvtexport.h"
#include "nodefile.h"
#include "sqle.h"

namespace kvt::app {

namespace {

Outcome fromSqlca(const sqlca& ca) { return Outcome::of(ca); }

// A remote instance needs an administration server, which there is not.
Outcome remoteRefused(const char* instance) { return Outcome(SQLE_RC_COMM_ERROR, {"TCPIP", instance ? instance : ""}); }

Outcome start(int32_t version, const kvtStartRequest* request) {
    if (version != SQLE_API_VERSION) return badParameter("version");
    if (request && request->is_remote) return remoteRefused(request->remote_instance);
    const kvtStartOptions* options = request ? request->options : nullptr;
    if (options && options->start_option != 0) return badParameter("start_option");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    inst::InstanceOptions how;
    if (options && options->is_partition) how.partition = options->partition_num;
    sqlca ca;
    inst::startInstance(*layout, how, ca);
    return fromSqlca(ca);
}

// Removes the node's line from the node file: a parameter not valid when
// it has none.
Outcome dropNodeLine(const inst::InstanceLayout& layout, int node) {
    std::vector<inst::KvtNodeLine> lines;
    uint32_t badLine = 0;
    if (int32_t rc = inst::readKvtnodes(layout.nodesCfg(), lines, badLine)) return fromReason(rc);
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const inst::KvtNodeLine& l) { return l.node == node; });
    if (it == lines.end() || lines.size() == 1) return badParameter("partition_num");
    lines.erase(it);
    const int32_t rc = inst::writeKvtnodes(layout.nodesCfg(), lines);
    return rc ? fromReason(rc) : Outcome();
}

// A stop that drops a node: asks first, then stops the node (a node that
// does not run is dropped as well) and removes its line, or does nothing.
Outcome dropNode(const inst::InstanceLayout& layout, const kvtStopOptions& options) {
    if (!options.is_partition) return badParameter("partition_num");
    switch (options.caller_action) {
    case SQLE_DROP_ASK: return Outcome(SQLE_RC_DROP_NODE_WARNING, {std::to_string(options.partition_num)});
    case SQLE_DROP_DECLINED: return Outcome();
    case SQLE_DROP_CONFIRMED: break;
    default: return badParameter("caller_action");
    }
    sqlca ca;
    inst::stopInstance(layout, inst::InstanceOptions{.partition = options.partition_num, .force = false}, ca);
    if (ca.sqlcode != 0 && ca.sqlcode != SQLE_RC_NOT_STARTED) return fromSqlca(ca);
    return dropNodeLine(layout, options.partition_num);
}

Outcome stop(int32_t version, const kvtStopRequest* request) {
    if (version != SQLE_API_VERSION) return badParameter("version");
    if (request && request->is_remote) return remoteRefused(request->remote_instance);
    const kvtStopOptions none{};
    const kvtStopOptions& options = request && request->options ? *request->options : none;
    if (options.stop_option > SQLE_STOP_DROP) return badParameter("stop_option");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    if (options.stop_option == SQLE_STOP_DROP) return dropNode(*layout, options);
    inst::InstanceOptions how;
    if (options.is_partition) how.partition = options.partition_num;
    how.force = options.stop_option == SQLE_STOP_FORCE;
    sqlca ca;
    inst::stopInstance(*layout, how, ca);
    return fromSqlca(ca);
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int kvtInstanceStart(int32_t version, struct kvtStartRequest* request, struct sqlca* ca) {
    return kvt::app::report(ca, [&] { return kvt::app::start(version, request); });
}

extern "C" KVT_EXPORT int kvtInstanceStop(int32_t version, struct kvtStopRequest* request, struct sqlca* ca) {
    return kvt::app::report(ca, [&] { return kvt::app::stop(version, request); });
}
