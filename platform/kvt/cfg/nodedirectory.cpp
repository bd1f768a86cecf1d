// The node and administration node directories of the current instance.
#include <string>

#include "cfgcalls.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "noderecord.h"

namespace kvt::cfg {

namespace {

// The node directory of a kind; null for a kind that is none.
DirectoryOf nodesOf(int kind) {
    if (kind != CFG_NODE_DIRECTORY && kind != CFG_ADMIN_NODE_DIRECTORY) return nullptr;
    return [admin = kind == CFG_ADMIN_NODE_DIRECTORY](const inst::InstanceLayout& layout) {
        return nodeDirectory(layout, admin);
    };
}

// Every entry of the administration node directory is an administration
// node, whoever catalogued it: its node type says so, and its uncatalogue
// goes back to that directory.
void fillAdminNode(const inst::DirEntry& entry, cfgNode& node) {
    fillNode(entry, node);
    node.setNodeType(CFG_ADMIN_NODE_TYPE);
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int cfgReadNodeDirectory(int kind, cfgList<cfgNode>** list, sqlca* ca) {
    return guarded(ca, [&] {
        const DirectoryOf nodes = nodesOf(kind);
        if (!nodes) return badParameter(ca, "kind");
        const int32_t rc =
            readCurrent(ca, nodes, list, kind == CFG_ADMIN_NODE_DIRECTORY ? &fillAdminNode : &fillNode);
        // A directory without entries is told apart from a missing one.
        if (rc == 0 && (*list)->count == 0) return sqlFailure(ca, kNodeDirectoryEmpty);
        return rc;
    });
}

extern "C" KVT_EXPORT int cfgResetNodeDirectory(int kind, sqlca* ca) {
    return guarded(ca, [&] {
        const DirectoryOf nodes = nodesOf(kind);
        if (!nodes) return badParameter(ca, "kind");
        return resetCurrent(ca, nodes, [](const kvt::inst::DirEntry& entry) { return entry.get("ldap") == "1"; });
    });
}

KVT_EXPORT int cfgNode::catalog(int kind, sqlca* ca) const {
    return guarded(ca, [&] {
        const DirectoryOf nodes = nodesOf(kind);
        if (!nodes) return badParameter(ca, "kind");
        // An entry without a protocol names no way to reach its node, and
        // nothing that reads the directory later could write it out again.
        if (protocol == CFG_PROTOCOL_NONE) return badParameter(ca, "protocol");
        // Nor does a TCP/IP entry without a host.
        if (protocol == CFG_PROTOCOL_TCPIP && (!tcpip || !*tcpip->hostName)) return badParameter(ca, "hostName");
        kvt::inst::DirEntry entry;
        nodeEntryOf(*this, entry);
        if (kind == CFG_ADMIN_NODE_DIRECTORY) entry.set("nodeType", std::string(1, CFG_ADMIN_NODE_TYPE));
        return catalogEntry(ca, nodes, entry);
    });
}

KVT_EXPORT int cfgNode::uncatalog(sqlca* ca) const {
    return guarded(ca, [&] {
        const int kind = nodeType == CFG_ADMIN_NODE_TYPE ? CFG_ADMIN_NODE_DIRECTORY : CFG_NODE_DIRECTORY;
        return uncatalogName(ca, nodesOf(kind), name);
    });
}
