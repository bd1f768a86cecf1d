#include "instancedirectories.h"

#include <sys/stat.h>

#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloinst.h"

namespace kvt::cfg {

namespace {

using inst::DirectoryKind;

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

int32_t missing(sqlca* ca, const Directory& directory) {
    return sqlFailure(ca, directory.missing, {directory.where});
}

// The code of a store's answer for an entry of `name`.
int32_t fromStore(sqlca* ca, const Directory& directory, int32_t rc, const std::string& name) {
    switch (rc) {
    case 0: return 0;
    case SQLO_NOT_FOUND:
    case SQLO_PATH_NOT_FOUND: return missing(ca, directory);
    case SQLE_DIR_ENTRY_EXISTS:
        sqlFailure(ca, directory.duplicate, {name});
        return SQLE_DIR_ENTRY_EXISTS;
    case SQLE_DIR_ENTRY_NOT_FOUND:
        return fileExists(directory.path) ? sqlFailure(ca, directory.absent, {name}) : missing(ca, directory);
    default: return reasonFailure(ca, rc);
    }
}

}  // namespace

int32_t currentLayout(sqlca* ca, std::optional<inst::InstanceLayout>& layout) {
    if (inst::InstanceLayout::named("", layout) != 0) return sqlFailure(ca, SQLE_RC_NO_INSTANCE);
    return 0;
}

int32_t currentDirectory(sqlca* ca, const DirectoryOf& which, std::optional<Directory>& directory) {
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(ca, layout)) return rc;
    directory = which(*layout);
    return 0;
}

int32_t catalogEntry(sqlca* ca, const DirectoryOf& which, const inst::DirEntry& entry) {
    std::optional<Directory> directory;
    if (int32_t rc = currentDirectory(ca, which, directory)) return rc;
    return addEntry(ca, *directory, entry);
}

int32_t uncatalogName(sqlca* ca, const DirectoryOf& which, const std::string& name) {
    std::optional<Directory> directory;
    if (int32_t rc = currentDirectory(ca, which, directory)) return rc;
    return removeEntry(ca, *directory, name);
}

int32_t resetCurrent(sqlca* ca, const DirectoryOf& which, const std::function<bool(const inst::DirEntry&)>& keep) {
    std::optional<Directory> directory;
    if (int32_t rc = currentDirectory(ca, which, directory)) return rc;
    return resetDirectory(ca, *directory, keep);
}

Directory nodeDirectory(const inst::InstanceLayout& layout, bool admin) {
    return {admin ? layout.adminNodeDirectory() : layout.nodeDirectory(),
            admin ? DirectoryKind::AdminNode : DirectoryKind::Node,
            SQLE_RC_NODE_DIR_MISSING, kNodeNotFound, SQLE_RC_DUPLICATE_NODE, {}};
}

Directory systemDatabaseDirectory(const inst::InstanceLayout& layout) {
    return {layout.databaseDirectory(), DirectoryKind::Database, SQLE_RC_DB_DIR_MISSING, SQLE_RC_ALIAS_NOT_FOUND,
            SQLE_RC_DUPLICATE_ALIAS, {}};
}

int currentNode() {
    int node = 0;
    return sqloGetEnvNodeNum(&node) == 0 ? node : 0;
}

std::optional<Directory> localDatabaseDirectory(const inst::InstanceLayout& layout, const std::string& path) {
    const std::optional<inst::InstanceLayout> there = inst::InstanceLayout::make(path, layout.name());
    if (!there) return std::nullopt;
    return Directory{there->localDatabaseDirectoryFile(currentNode()), DirectoryKind::LocalDatabase,
                     SQLE_RC_DB_DIR_MISSING, SQLE_RC_ALIAS_NOT_FOUND, SQLE_RC_DUPLICATE_ALIAS, path};
}

Directory dcsDirectory(const inst::InstanceLayout& layout) {
    return {layout.dcsDirectory(), DirectoryKind::Dcs, SQLE_RC_DCS_DIR_MISSING, SQLE_RC_DCS_NOT_FOUND,
            SQLE_RC_DUPLICATE_DCS, {}};
}

int32_t readEntries(sqlca* ca, const Directory& directory, std::vector<inst::DirEntry>& entries) {
    return fromStore(ca, directory, inst::scanDirectory(directory.path, directory.kind, entries), {});
}

int32_t addEntry(sqlca* ca, const Directory& directory, const inst::DirEntry& entry) {
    std::string field;
    if (inst::checkEntry(directory.kind, entry, &field) != 0) return badParameter(ca, field);
    const std::string name = entry.get(inst::keyField(directory.kind));
    return fromStore(ca, directory, inst::addEntry(directory.path, directory.kind, entry), name);
}

int32_t removeEntry(sqlca* ca, const Directory& directory, const std::string& name) {
    return fromStore(ca, directory, inst::removeEntry(directory.path, directory.kind, name), name);
}

int32_t resetDirectory(sqlca* ca, const Directory& directory, const std::function<bool(const inst::DirEntry&)>& keep) {
    const int32_t rc = inst::removeEntries(directory.path, directory.kind,
                                           [&](const inst::DirEntry& entry) { return !keep(entry); });
    return fromStore(ca, directory, rc, {});
}

int32_t findEntry(sqlca* ca, const Directory& directory, const std::string& name, inst::DirEntry& entry) {
    return fromStore(ca, directory, inst::findEntry(directory.path, directory.kind, name, entry), name);
}

}  // namespace kvt::cfg
