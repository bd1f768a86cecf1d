// The system database directory of the current instance, and the local
// database directory of the instance under a folder.
#include "cfgcalls.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "recordfields.h"
#include "sqle.h"

namespace kvt::cfg {

namespace {

const RecordField kDatabaseFields[] = {
    CFG_RECORD_FIELD(cfgDB, dbname, "database", Text),
    CFG_RECORD_FIELD(cfgDB, name, "alias", Text),
    CFG_RECORD_FIELD(cfgDB, path, "path", Text),
    CFG_RECORD_FIELD(cfgDB, intname, "internalName", Text),
    CFG_RECORD_FIELD(cfgDB, comment, "comment", Text),
    CFG_RECORD_FIELD(cfgDB, codepage, "codepage", S16),
    CFG_RECORD_FIELD(cfgDB, nodename, "node", Text),
    CFG_RECORD_FIELD(cfgDB, gwNodename, "gatewayNode", Text),
    CFG_RECORD_FIELD(cfgDB, type, "type", Char),
    CFG_RECORD_FIELD(cfgDB, dbtype, "dbType", Text),
    CFG_RECORD_FIELD(cfgDB, authentication, "authentication", U16),
    CFG_RECORD_FIELD(cfgDB, principalname, "principal", Text),
    CFG_RECORD_FIELD(cfgDB, catalogNodenum, "catalogNode", S16),
    CFG_RECORD_FIELD(cfgDB, nodenum, "nodeNumber", S16),
    CFG_RECORD_FIELD(cfgDB, glbdbname, "globalName", Text),
    CFG_RECORD_FIELD(cfgDB, ar, "ar", Text),
    CFG_RECORD_FIELD(cfgDB, tdb, "targetDatabase", Text),
    CFG_RECORD_FIELD(cfgDB, parm, "parameters", Text),
    CFG_RECORD_FIELD(cfgDB, dcscomment, "dcsComment", Text),
};

void fillDatabase(const inst::DirEntry& entry, cfgDB& database) { takeFields(kDatabaseFields, entry, &database); }

// The system directory (no path), or the local one under the path.
int32_t directoryOn(sqlca* ca, const char* path, std::optional<Directory>& directory) {
    if (!path || !*path) return currentDirectory(ca, &systemDatabaseDirectory, directory);
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(ca, layout)) return rc;
    directory = localDatabaseDirectory(*layout, path);
    return directory ? 0 : badParameter(ca, "path");
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int cfgReadDbDirectory(const char* path, cfgList<cfgDB>** list, int /*flag*/, sqlca* ca) {
    return guarded(ca, [&] {
        if (list) *list = nullptr;
        std::optional<Directory> directory;
        if (int32_t rc = directoryOn(ca, path, directory)) return rc;
        return readList(ca, *directory, list, &fillDatabase);
    });
}

extern "C" KVT_EXPORT int cfgResetDbDirectory(sqlca* ca) {
    return guarded(ca, [&] {
        // Entries registered through LDAP live outside the directory's own.
        return resetCurrent(ca, &systemDatabaseDirectory,
                            [](const kvt::inst::DirEntry& entry) { return entry.get("type") == "4"; });
    });
}

KVT_EXPORT int cfgDB::catalog(sqlca* ca) const {
    return guarded(ca, [&] {
        kvt::inst::DirEntry entry;
        putFields(kDatabaseFields, this, entry);
        return catalogEntry(ca, &systemDatabaseDirectory, entry);
    });
}

KVT_EXPORT int cfgDB::uncatalog(sqlca* ca) const {
    return guarded(ca, [&] { return uncatalogName(ca, &systemDatabaseDirectory, name); });
}
