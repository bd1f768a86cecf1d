// Discovery: the systems that the class library knows (77, copied out by
// 17), one system discovered through its administration node or host with
// the database entries of the profile it answers with (146), and the
// entries of one instance picked from such a list (148).
#include <cstring>
#include <string>

#include "cfgacache.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "cfgprofile.h"

namespace cfga {

namespace {

constexpr const char* kCopyTag = "cfgDscvS";
constexpr const char* kInstanceTag = "cfgqDscv";
// A class library call that failed in its sqlca but answered 0.
constexpr int kReadFailedQuietly = 80;
constexpr int kDiscoveryFailedQuietly = 81;
constexpr int kDiscoverRequest = 1;  // CFG_DSCV_REQUEST_T
constexpr size_t kResultWidth = 255;

}  // namespace

int readDiscoveredSystems(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadDiscovered);
    replaceSlot<cfgSys>(session.systemList, nullptr);
    if (session.connectMode == CFGICA_MODE_REMOTE) return trace.result(0);
    cfgList<cfgSys>* list = nullptr;
    const int rc = cfgReadDiscoveredSystems(&list, &ca);
    if (ca.sqlcode != 0) {
        cfgList<cfgSys>::release(list);
        return trace.result(rc != 0 ? rc : kReadFailedQuietly);
    }
    session.systemList = list ? list : cfgList<cfgSys>::create();
    return trace.result(rc);
}

int copyDiscoveredSystems(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCopyDiscovered);
    return trace.result(copyOutNullWhenEmpty(session.systemList, data, kCopyTag, ca));
}

int discoverSystem(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceDiscoverSystem);
    auto& request = *static_cast<cfgDscvSysReq*>(data);
    request.result = nullptr;
    const std::string system = nameText(request.system.name, sizeof request.system.name);
    trace.data(1, system.size(), system.data());
    char node[sizeof cfgNode::name] = {};
    char host[sizeof cfgTCPIP::hostName] = {};
    // An administration node of the same system name says how to reach it.
    const cfgNode* match = nullptr;
    if (session.adminNodeDirList && session.adminNodeDirList->count > 0)
        match = session.adminNodeDirList->find(
            [&](const cfgNode& n) { return sameName(n.wkstnName, system.c_str()); });
    if (match) {
        if (session.connectMode == CFGICA_MODE_SYSTEM) {
            if (match->tcpip) cfgSetText(host, sizeof host, match->tcpip->hostName);
        } else {
            cfgSetText(node, sizeof node, match->name);
        }
    }
    if (!node[0] && !host[0])
        cfgSetText(host, sizeof host, nameText(request.system.hostName, sizeof request.system.hostName).c_str());
    char file[kResultWidth] = {};
    const int rc = cfgDiscoverSystem(kDiscoverRequest, node, host, file, &ca);
    if (ca.sqlcode != 0) return trace.result(rc != 0 ? rc : kDiscoveryFailedQuietly);
    cfgProfile profile;
    profile.setName(file);
    const int read = readProfileFile(session, profile, ca);
    cfgProfileContents contents{};
    (void)profileContents(session, &contents, 0, ca);
    cfgList<cfgNode>::release(contents.instanceNodes);
    // A profile that could not be read has nothing to hand out: its failure
    // is the answer.
    if (read != 0) {
        cfgList<cfgAlias>::release(contents.dbEntries);
        return trace.result(read);
    }
    request.result = contents.dbEntries;
    return trace.result(0);
}

int discoveredInstance(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceDiscoveredInstance);
    auto& request = *static_cast<cfgDscvInstReq*>(data);
    const std::string instance = nameText(request.instance, sizeof request.instance);
    trace.data(1, instance.size(), instance.data());
    request.result = cfgList<cfgAlias>::create();
    if (!request.result || !request.source) return trace.result(0);
    for (const cfgAlias* entry = request.source->first(); entry; entry = request.source->next()) {
        if (!sameName(entry->instance.text(), instance.c_str())) continue;
        if (!request.result->append(*entry)) return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kInstanceTag));
    }
    return trace.result(0);
}

}  // namespace cfga
