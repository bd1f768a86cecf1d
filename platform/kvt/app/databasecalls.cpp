// The database directory calls: catalogue, uncatalogue, comment and scans
// of the system database directory and of the local ones on a path.
#include "databaserecords.h"
#include "datasources.h"
#include "directories.h"
#include "recordtext.h"
#include "kvtexport.h"
#include "scantable.h"
#include "sqle.h"

namespace kvt::app {

namespace {

// One table, built at the first call, serves every scan call of the process. It holds extended
// records only; the calls for the short form hand out the part inside them.
ScanTable<sqledinfo_dx>& databaseScans() {
    static ScanTable<sqledinfo_dx> scans;
    return scans;
}

// The system directory (path null or ""), or the local one on the path.
Outcome directoryOn(const char* path, std::optional<Directory>& directory) {
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    if (!path || !*path) {
        directory = systemDatabaseDirectory(*layout);
        return Outcome();
    }
    directory = localDatabaseDirectory(*layout, path);
    return directory ? Outcome() : badParameter("path");
}

// An indirect entry takes what its database's entry in the local database
// directory on its path (default: the instance root) says of it.
Outcome takeLocalEntry(const inst::InstanceLayout& layout, inst::DirEntry& entry) {
    // The default is set in the entry itself, so the root is also what the system directory stores
    // as the path of this alias.
    if (entry.get("path").empty()) entry.set("path", layout.root());
    std::optional<Directory> local = localDatabaseDirectory(layout, entry.get("path"));
    if (!local) return badParameter("path");
    inst::DirEntry there;
    // The local directory is searched by database name, not by alias: with SALES catalogued as S1,
    // the lookup is for SALES.
    if (findInDirectory(*local, entry.get("database"), there).failed())
        return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {entry.get("database")});
    // Fields the local entry lacks stay unset rather than becoming empty, and fillDatabaseInfo
    // later gives its own defaults for the numbers, such as -1 for catalogNode.
    for (const char* field : {"internalName", "dbType", "longName", "catalogNode", "nodeNumber"})
        if (there.has(field)) entry.set(field, there.get(field));
    return Outcome();
}

// The data source of an alias that names a database of the instance's SQL
// store; nothing for other aliases.
Outcome writeStoreDataSource(const inst::InstanceLayout& layout, const inst::DirEntry& entry) {
    std::optional<LocalDatabase> database;
    // A failed lookup counts as success here: the alias then names no database of this instance,
    // which is no reason to refuse the catalogue call.
    if (localDatabaseOf(layout, entry, database).failed() || !database->store) return Outcome();
    StoreSettings settings;
    readStoreSettings(settings);  // only the server's settings count here
    return writeDataSource(layout, entry.get("alias"), *database, settings);
}

// Builds the entry, completes it from the local directory where it names a local database, adds it
// to the system directory and last writes the data source. The steps before the add change neither
// the directory nor the data-source file, so their failures need no undoing.
Outcome catalogDatabase(const CatalogRequest& request) {
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    inst::DirEntry entry;
    if (Outcome outcome = databaseEntryOf(request, entry); outcome.failed()) return outcome;
    // databaseEntryOf sets "node" only when one was given. A SQLE_REMOTE request with a null node
    // therefore counts as local, and fails with SQLE_RC_ALIAS_NOT_FOUND unless the local directory
    // knows the database.
    const bool local = request.type == SQLE_INDIRECT || (request.type == SQLE_REMOTE && !entry.has("node"));
    if (local)
        if (Outcome outcome = takeLocalEntry(*layout, entry); outcome.failed()) return outcome;
    const Directory system = systemDatabaseDirectory(*layout);
    if (Outcome outcome = addToDirectory(system, entry); outcome.failed()) return outcome;
    Outcome written = writeStoreDataSource(*layout, entry);
    // Takes the new entry back, so that no alias stays catalogued without its data source. The
    // caller gets the outcome of the failed write; that of the removal is dropped.
    if (written.failed()) removeFromDirectory(system, entry.get("alias"));
    return written;
}

// Removes an alias with the data source of a store database.
Outcome uncatalogDatabase(const char* alias) {
    std::optional<std::string> name = directoryName(alias);
    if (!name) return Outcome(SQLE_RC_INVALID_NAME, {alias ? alias : ""});
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    const Directory system = systemDatabaseDirectory(*layout);
    inst::DirEntry entry;
    std::optional<LocalDatabase> database;
    // This must be settled before the removal, because the entry is what tells which database the
    // alias stands for. If either lookup fails, only the directory entry is removed and the data
    // sources are left alone.
    const bool store = !findInDirectory(system, *name, entry).failed() &&
                       !localDatabaseOf(*layout, entry, database).failed() && database->store;
    if (Outcome outcome = removeFromDirectory(system, *name); outcome.failed()) return outcome;
    return store ? removeDataSource(*name) : Outcome();
}

// Takes a snapshot: all records are built here and moved into the scan table, so a later catalogue
// or comment call does not change what an open scan returns.
Outcome openDatabaseScan(const char* path, uint16_t* handle, uint16_t* count) {
    if (!handle || !count) return badParameter(handle ? "count" : "handle");
    std::optional<Directory> directory;
    if (Outcome outcome = directoryOn(path, directory); outcome.failed()) return outcome;
    std::vector<inst::DirEntry> entries;
    if (Outcome outcome = readDirectory(*directory, entries); outcome.failed()) return outcome;
    std::vector<sqledinfo_dx> infos(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) fillDatabaseInfo(entries[i], infos[i]);
    // The records are moved away here, which is why the count below is taken from entries and not
    // from infos.
    if (int32_t rc = databaseScans().open(std::move(infos), *handle)) return Outcome(rc);
    *count = static_cast<uint16_t>(entries.size());
    return Outcome();
}

// Serves both record forms: view picks the part of the extended record whose address the caller
// gets. The caller's pointer is written only when rc is 0 and otherwise keeps its old value.
template <typename Entry>
Outcome nextDatabase(uint16_t handle, Entry** entry, Entry* (*view)(sqledinfo_dx*)) {
    // Checked before the table is asked, so a call without a place for the result leaves the scan
    // where it was.
    if (!entry) return badParameter("entry");
    sqledinfo_dx* info = nullptr;
    const int32_t rc = databaseScans().next(handle, info);
    if (rc == 0) *entry = view(info);
    return scanOutcome(rc, handle);
}

// The short record is the one embedded in the extended record, so its address is handed out
// without building a second copy.
sqledinfo* shortEntry(sqledinfo_dx* info) { return &info->entry; }
sqledinfo_dx* wholeEntry(sqledinfo_dx* info) { return info; }

Outcome entryOfAlias(uint16_t handle, const char* alias, sqledinfo** entry) {
    if (!entry) return badParameter("entry");
    std::optional<std::string> name = directoryName(alias);
    // A name that cannot be an alias is reported as not found, unlike in the uncatalogue and
    // comment calls, which report it as invalid.
    if (!name) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias ? alias : ""});
    sqledinfo_dx* info = nullptr;
    // The records hold blank-padded aliases while name is unpadded, so paddedText has to turn the
    // field back into plain text before the two are compared.
    const int32_t rc = databaseScans().search(
        handle, [&](const sqledinfo_dx& e) { return paddedText(e.entry.alias, sizeof e.entry.alias) == *name; }, info);
    // Code 1 is answered here because this outcome should carry the alias; the other codes go
    // through scanOutcome, which is given just the handle.
    if (rc == 1) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {*name});
    if (rc == 0) *entry = &info->entry;
    return scanOutcome(rc, handle);
}

// Reads the stored entry, changes its comment and puts the whole entry back, so the other fields
// survive. The path chooses the directory: the comment of a system entry and that of the local
// entry for the same database are changed separately.
Outcome changeComment(const char* alias, const char* path, const char* comment) {
    std::optional<std::string> name = directoryName(alias);
    if (!name) return Outcome(SQLE_RC_INVALID_NAME, {alias ? alias : ""});
    std::optional<std::string> text = boundedText(comment, kCommentWidth);
    if (!text) return badParameter("comment");
    std::optional<Directory> directory;
    if (Outcome outcome = directoryOn(path, directory); outcome.failed()) return outcome;
    inst::DirEntry entry;
    if (Outcome outcome = findInDirectory(*directory, *name, entry); outcome.failed()) return outcome;
    entry.set("comment", *text);
    return replaceInDirectory(*directory, entry);
}

}  // namespace

}  // namespace kvt::app

using kvt::app::report;

extern "C" KVT_EXPORT int sqlecadb_api(const char* name, const char* alias, char type, const char* node,
                                       const char* path, const char* comment, uint16_t authentication,
                                       const char* principal, struct sqlca* ca) {
    return report(ca, [&] {
        return kvt::app::catalogDatabase({name, alias, type, node, path, comment, authentication, principal});
    });
}

extern "C" KVT_EXPORT int sqlectdd_api(const char* name, const char* alias, char type, const char* node,
                                       const char* path, const char* comment, uint16_t authentication,
                                       struct sqlca* ca) {
    return report(ca, [&] {
        // The null principal is the only difference from sqlecadb_api; both calls share the same
        // checks and the same undoing.
        return kvt::app::catalogDatabase({name, alias, type, node, path, comment, authentication, nullptr});
    });
}

// The older name of the same call.
extern "C" KVT_EXPORT int sqlectdd(const char*, const char*, char, const char*, const char*, const char*, uint16_t,
                                   struct sqlca*) __attribute__((alias("sqlectdd_api")));

extern "C" KVT_EXPORT int sqleuncd_api(const char* alias, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::uncatalogDatabase(alias); });
}

extern "C" KVT_EXPORT int sqledcgd_api(const char* alias, const char* path, const char* comment, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::changeComment(alias, path, comment); });
}

extern "C" KVT_EXPORT int sqledosd(const char* path, uint16_t* handle, uint16_t* count, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::openDatabaseScan(path, handle, count); });
}

// The unnamed third argument is ignored. Both open calls fill the same kind of record, so a handle
// from either one works with sqledgne, sqledgne_dx and sqledgde.
extern "C" KVT_EXPORT int sqledosd_dx(const char* path, uint16_t* handle, uint16_t, uint16_t* count,
                                      struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::openDatabaseScan(path, handle, count); });
}

extern "C" KVT_EXPORT int sqledgne(uint16_t handle, struct sqledinfo** entry, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::nextDatabase(handle, entry, kvt::app::shortEntry); });
}

extern "C" KVT_EXPORT int sqledgne_dx(uint16_t handle, struct sqledinfo_dx** entry, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::nextDatabase(handle, entry, kvt::app::wholeEntry); });
}

extern "C" KVT_EXPORT int sqledgde(uint16_t handle, const char* alias, struct sqledinfo** entry, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::entryOfAlias(handle, alias, entry); });
}

// The code from close goes through scanOutcome, as the codes of the next and search calls do, so
// the scan calls report a handle in the same way.
extern "C" KVT_EXPORT int sqledcls(uint16_t handle, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::scanOutcome(kvt::app::databaseScans().close(handle), handle); });
}

// Both kinds of scan share one table of handles.
extern "C" KVT_EXPORT int sqledcls_dx(uint16_t handle, struct sqlca* ca) __attribute__((alias("sqledcls")));
