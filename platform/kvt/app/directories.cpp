#include "directories.h"

#include <sys/stat.h>

#include "kvtnumbers.h"
#include "sqle.h"

namespace kvt::app {

namespace {

using inst::DirectoryKind;

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The outcome of a store's reason code for an entry of `name`.
Outcome fromStore(const Directory& directory, int32_t rc, const std::string& name, const std::string& field = {}) {
    switch (rc) {
    case 0: return Outcome();
    case SQLO_NOT_FOUND:
    case SQLO_PATH_NOT_FOUND: return directory.missing;
    case SQLE_DIR_ENTRY_EXISTS: return Outcome(directory.duplicate, {name});
    case SQLE_DIR_ENTRY_NOT_FOUND:
        return fileExists(directory.path) ? Outcome(directory.absent, {name}) : directory.missing;
    case SQLO_CALL_FAILED: return badParameter(field.empty() ? "entry" : field.c_str());
    default: return fromReason(rc);
    }
}

}  // namespace

int32_t currentLayout(std::optional<inst::InstanceLayout>& layout) {
    return inst::InstanceLayout::named("", layout) == 0 ? 0 : SQLE_RC_NO_INSTANCE;
}

Directory nodeDirectory(const inst::InstanceLayout& layout, bool admin) {
    return {admin ? layout.adminNodeDirectory() : layout.nodeDirectory(), admin ? DirectoryKind::AdminNode : DirectoryKind::Node,
            Outcome(SQLE_RC_NODE_DIR_MISSING), SQLE_RC_DUPLICATE_NODE, SQLE_RC_NODE_NOT_FOUND};
}

Directory systemDatabaseDirectory(const inst::InstanceLayout& layout) {
    return {layout.databaseDirectory(), DirectoryKind::Database, Outcome(SQLE_RC_DB_DIR_MISSING, {""}),
            SQLE_RC_DUPLICATE_ALIAS, SQLE_RC_ALIAS_NOT_FOUND};
}

std::optional<Directory> localDatabaseDirectory(const inst::InstanceLayout& layout, const std::string& path) {
    const std::optional<inst::InstanceLayout> there = inst::InstanceLayout::make(path, layout.name());
    if (!there) return std::nullopt;
    return Directory{there->localDatabaseDirectoryFile(0), DirectoryKind::LocalDatabase,
                     Outcome(SQLE_RC_DB_DIR_MISSING, {path}), SQLE_RC_DUPLICATE_ALIAS, SQLE_RC_ALIAS_NOT_FOUND};
}

Directory dcsDirectory(const inst::InstanceLayout& layout) {
    return {layout.dcsDirectory(), DirectoryKind::Dcs, Outcome(SQLE_RC_DCS_DIR_MISSING), SQLE_RC_DUPLICATE_DCS,
            SQLE_RC_DCS_NOT_FOUND};
}

Outcome readDirectory(const Directory& directory, std::vector<inst::DirEntry>& entries) {
    return fromStore(directory, inst::scanDirectory(directory.path, directory.kind, entries), {});
}

Outcome addToDirectory(const Directory& directory, const inst::DirEntry& entry) {
    std::string field;
    const std::string name = entry.get(inst::keyField(directory.kind));
    if (inst::checkEntry(directory.kind, entry, &field) != 0) return badParameter(field.c_str());
    return fromStore(directory, inst::addEntry(directory.path, directory.kind, entry), name);
}

Outcome removeFromDirectory(const Directory& directory, const std::string& name) {
    return fromStore(directory, inst::removeEntry(directory.path, directory.kind, name), name);
}

Outcome findInDirectory(const Directory& directory, const std::string& name, inst::DirEntry& entry) {
    return fromStore(directory, inst::findEntry(directory.path, directory.kind, name, entry), name);
}

Outcome replaceInDirectory(const Directory& directory, const inst::DirEntry& entry) {
    std::string field;
    const std::string name = entry.get(inst::keyField(directory.kind));
    if (inst::checkEntry(directory.kind, entry, &field) != 0) return badParameter(field.c_str());
    return fromStore(directory, inst::replaceEntry(directory.path, directory.kind, entry), name);
}

}  // namespace kvt::app
