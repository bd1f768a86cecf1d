// LDAP registration of node and database entries through the class
// library's requests (cfgbLDAP), with the session's bind name and password,
// and the session's caches kept in step: a registered node enters the node
// cache, or the administration node cache when its node type is '7'; a
// registered database enters the database cache with type '4'. The entry
// gate lets these codes through in local mode only.
#include <string>

#include "cfgacache.h"
#include "cfgatrace.h"

namespace cfga {

namespace {

constexpr const char* kAddNodeTag = "cfgldaNd";
constexpr const char* kDeleteNodeTag = "cfglddNd";
constexpr const char* kAddDbTag = "cfgldaDb";
constexpr const char* kDeleteDbTag = "cfglddDb";
// The protocol value of a TCP/IP node reached through SOCKS.
constexpr uint8_t kSocksProtocol = 8;
constexpr char kLdapType = '4';

cfgList<cfgNode>*& cacheOfNode(cfgSession& session, const cfgNode& node) {
    return node.nodeType == CFG_ADMIN_NODE_TYPE ? session.adminNodeDirList : session.nodeDirList;
}

uint16_t nodeTypeValue(char type) {
    switch (type) {
    case '4': return 4;
    case '6': return 6;
    case '7': return 7;
    default: return 1;
    }
}

void bindAs(cfgbLDAP& request, const cfgSession& session) {
    request.setBindDN(session.ldapBindName);
    request.setPassword(session.ldapPassword);
}

// A request's status: the code its sqlca holds afterwards.
int statusOf(const sqlca& ca) { return ca.sqlcode; }

}  // namespace

void fillNodeRequest(cfgbLDAP& request, const cfgNode& node, const char* name, const cfgSession& session) {
    request.protocol = node.protocol;
    request.setNodeName(name);
    request.setComment(node.comment);
    request.setInstance(node.remInstName);
    request.setComputer(node.wkstnName);
    request.platform = node.platform;
    request.nodeType = nodeTypeValue(node.nodeType);
    switch (node.protocol) {
    case CFG_PROTOCOL_TCPIP:
        if (const cfgTCPIP* tcpip = node.tcpip) {
            request.setPHostName(tcpip->hostName);
            request.setPServiceName(tcpip->serviceName);
            request.security = tcpip->security;
            if (tcpip->security != 0) request.protocol = kSocksProtocol;
        }
        break;
    case CFG_PROTOCOL_IPXSPX:
        if (node.ipxspx) request.setPIPXAddress(node.ipxspx->objectName);
        break;
    case CFG_PROTOCOL_NETBIOS:
        if (node.netbios) request.setPNetBiosName(node.netbios->nname);
        break;
    case CFG_PROTOCOL_NPIPE:
        if (const cfgNPIPE* npipe = node.npipe) {
            request.setInstance(npipe->instanceName);
            request.setComputer(npipe->computerName);
        }
        break;
    case CFG_PROTOCOL_LU:
        if (const cfgLU* lu = node.lu) {
            request.setPPartnerLU(lu->partnerLuName);
            request.setPMode(lu->mode);
        }
        break;
    case CFG_PROTOCOL_APPN:
        if (const cfgAPPN* appn = node.appn) {
            request.setPNetworkID(appn->networkId);
            request.setPPartnerLU(appn->partnerLuName);
            request.setPTPName(appn->tpName);
            request.setPMode(appn->mode);
            request.security = appn->security;
            request.setPLanAdapterAddress(appn->lanAddress);
        }
        break;
    default: break;
    }
    bindAs(request, session);
}

int ldapRegisterNode(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLdapAddNode);
    auto& node = *static_cast<cfgNode*>(data);
    cfgList<cfgNode>* cache = cacheOfNode(session, node);
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kAddNodeTag, kNoCache));
    const int32_t code = session.currentCode;
    if (!node.name[0] && (code == 199 || code == 200)) {
        std::string name;
        if (const int rc = generateName(cache, code == 199 ? "NDE" : "DAS", kAddNodeTag, name, ca))
            return trace.result(rc);
        node.setName(name.c_str());
    }
    cfgbLDAP request;
    fillNodeRequest(request, node, node.name, session);
    request.node_register(&ca);
    const int rc = statusOf(ca);
    if (rc < 0) return trace.result(rc);
    if (const int failed = cacheCopy(*cache, node, kAddNodeTag, ca)) return trace.result(failed);
    return trace.result(rc);
}

int ldapDeregisterNode(cfgSession& session, void* data, int kind, sqlca& ca) {
    Trace trace(kTraceLdapDeleteNode);
    cfgList<cfgNode>* cache = kind == CFG_ADMIN_NODE_DIRECTORY ? session.adminNodeDirList : session.nodeDirList;
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kDeleteNodeTag, kNoCache));
    const std::string name = nameText(data, sizeof cfgNode::name);
    cfgNode* node = findNamed(cache, name.c_str());
    if (!node) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kDeleteNodeTag, kNoDiagnostic, name.c_str()));
    cfgbLDAP request;
    request.setNodeName(name.c_str());
    bindAs(request, session);
    request.node_deregister(&ca);
    const int rc = statusOf(ca);
    if (rc >= 0) dropFromCache(*cache, node);
    return trace.result(rc);
}

int ldapChangeNode(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLdapChangeNode);
    auto& change = *static_cast<cfgChgNode*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    const std::string name = nameText(change.current->name, sizeof cfgNode::name);
    cfgNode* cached = findNamed(cacheOfNode(session, *change.current), name.c_str());
    // A node that the session does not hold is not changed.
    if (!cached) return trace.result(0);
    cfgbLDAP request;
    fillNodeRequest(request, change.replacement, name.c_str(), session);
    const int rc = request.node_update(&ca);
    if (rc == 0) {
        // The cached node keeps its name; the rest, LDAP mark included, is the replacement's.
        *cached = change.replacement;
        cached->setName(name.c_str());
    }
    return trace.result(rc);
}

int ldapRegisterDatabase(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLdapAddDb);
    if (!session.dbDirList) return trace.result(report(ca, CFGICA_RC_INTERNAL, kAddDbTag, kNoCache));
    auto& entry = *static_cast<cfgDB*>(data);
    cfgbLDAP request;
    request.setAlias(entry.name);
    request.setDatabaseName(entry.tdb[0] ? entry.tdb : entry.dbname);
    request.setComment(entry.comment);
    request.setNodeName(entry.nodename);
    request.setGWNodeName(entry.gwNodename);
    request.setParameters(entry.parm);
    request.setARLibrary(entry.ar);
    request.setDCEPrincipalName(entry.principalname);
    request.authentication = static_cast<uint8_t>(entry.authentication & 0xFF);
    bindAs(request, session);
    request.db_register(&ca);
    const int rc = statusOf(ca);
    if (rc < 0) return trace.result(rc);
    entry.setType(kLdapType);
    if (const int failed = cacheCopy(*session.dbDirList, entry, kAddDbTag, ca)) return trace.result(failed);
    return trace.result(rc);
}

int ldapDeregisterDatabase(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLdapDeleteDb);
    cfgList<cfgDB>* cache = session.dbDirList;
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kDeleteDbTag, kNoCache));
    const std::string alias = nameText(data, sizeof cfgDB::name);
    cfgDB* entry = findNamed(cache, alias.c_str());
    if (!entry) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kDeleteDbTag, kNoDiagnostic, alias.c_str()));
    cfgbLDAP request;
    request.setAlias(alias.c_str());
    bindAs(request, session);
    request.db_deregister(&ca);
    const int rc = statusOf(ca);
    if (rc >= 0) dropFromCache(*cache, entry);
    return trace.result(rc);
}

int ldapChangeDatabase(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceLdapChangeDb);
    auto& change = *static_cast<cfgChgDB*>(data);
    if (!change.current) return trace.result(report(ca, CFGICA_RC_INTERNAL, "CFGICA", kNoRequest));
    char alias[sizeof cfgDB::name] = {};
    cfgSetText(alias, sizeof alias, nameText(change.current->name, sizeof alias).c_str());
    int rc = ldapDeregisterDatabase(session, alias, 0, ca);
    if (rc != 0) return trace.result(rc);
    cfgDB replacement(change.replacement);
    rc = ldapRegisterDatabase(session, &replacement, 0, ca);
    if (rc < 0) {
        // The current entry goes back; the caller's sqlca keeps the failure.
        replacement = *change.current;
        sqlca scratch{};
        (void)ldapRegisterDatabase(session, &replacement, 0, scratch);
    }
    return trace.result(rc);
}

}  // namespace cfga
