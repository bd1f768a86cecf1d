// What the entry sets in a request before its operation: the switches of
// the profile exports, and the LDAP mark of node entries.
#include "cfgaops.h"
#include "cfgica.h"

namespace cfga {

void presetFullExport(void* data) {
    auto& request = *static_cast<cfgExportRequest*>(data);
    for (uint8_t* on : {&request.extraSwitch1, &request.dbmConfig, &request.dataSources, &request.databases,
                        &request.databaseNodes, &request.nodes, &request.adminNodes, &request.extraSwitch2,
                        &request.registryLocal, &request.registryGlobal})
        *on = 1;
    request.localAppc = 0;
    request.localNetbios = 0;
    request.aliasList = nullptr;
    request.dbmParms = nullptr;
}

void presetSelectedExport(void* data) {
    auto& request = *static_cast<cfgExportRequest*>(data);
    request.extraSwitch1 = 1;
    request.instance = 1;
    // What the selected sections need besides themselves.
    if (request.databases) request.databaseNodes = request.dataSources = 1;
    if (request.nodes) request.databaseNodes = 1;
    if (request.adminNodes) request.extraSwitch2 = 1;
    if (request.registryLocal) request.registryGlobal = 1;
    else if (request.registryGlobal) request.registryLocal = 1;
}

void markLdapNode(void* data) { static_cast<cfgNode*>(data)->ldap = 1; }

void markLdapAdminNode(void* data) {
    static_cast<cfgNode*>(data)->setNodeType(CFG_ADMIN_NODE_TYPE);
    markLdapNode(data);
}

}  // namespace cfga
