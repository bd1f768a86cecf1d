// The node and administration node directories of the current instance.
#include "cfgcalls.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "noderecord.h"

namespace kvt::cfg {

namespace {

bool validKind(int kind) { return kind == CFG_NODE_DIRECTORY || kind == CFG_ADMIN_NODE_DIRECTORY; }

// The directory of the kind in the current instance: 0 or its code.
int32_t directoryOf(sqlca* ca, int kind, std::optional<Directory>& directory) {
    if (!validKind(kind)) return badParameter(ca, "kind");
    return currentDirectory(
        ca, [kind](const inst::InstanceLayout& layout) { return nodeDirectory(layout, kind == CFG_ADMIN_NODE_DIRECTORY); },
        directory);
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int cfgReadNodeDirectory(int kind, cfgList<cfgNode>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (list) *list = nullptr;
        std::optional<Directory> directory;
        if (int32_t rc = directoryOf(ca, kind, directory)) return rc;
        const int32_t rc = readList(ca, *directory, list, &fillNode);
        // A directory without entries is told apart from a missing one.
        if (rc == 0 && (*list)->count == 0) return sqlFailure(ca, kNodeDirectoryEmpty);
        return rc;
    });
}

extern "C" KVT_EXPORT int cfgResetNodeDirectory(int kind, sqlca* ca) {
    return guarded(ca, [&] {
        std::optional<Directory> directory;
        if (int32_t rc = directoryOf(ca, kind, directory)) return rc;
        return resetDirectory(ca, *directory, [](const kvt::inst::DirEntry& entry) { return entry.get("ldap") == "1"; });
    });
}

KVT_EXPORT int cfgNode::catalog(int kind, sqlca* ca) const {
    return guarded(ca, [&] {
        std::optional<Directory> directory;
        if (int32_t rc = directoryOf(ca, kind, directory)) return rc;
        kvt::inst::DirEntry entry;
        nodeEntryOf(*this, entry);
        return addEntry(ca, *directory, entry);
    });
}

KVT_EXPORT int cfgNode::uncatalog(sqlca* ca) const {
    return guarded(ca, [&] {
        const int kind = nodeType == CFG_ADMIN_NODE_TYPE ? CFG_ADMIN_NODE_DIRECTORY : CFG_NODE_DIRECTORY;
        std::optional<Directory> directory;
        if (int32_t rc = directoryOf(ca, kind, directory)) return rc;
        return removeEntry(ca, *directory, name);
    });
}
