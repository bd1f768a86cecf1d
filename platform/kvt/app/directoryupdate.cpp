// The update of a database's entry in the local database directory on its
// path that the end of a database restore makes: the database checked, the
// directory read, an update opened, the entry fetched and changed, and the
// close that writes it (or cancels). An update holds the entries it fetched
// under a handle of its own table; nothing reaches the file before the
// close, and each entry then replaces its old self under the directory's
// lock, so that a catalogue call of another process at the same time lands
// as well.
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "databaserecords.h"
#include "directories.h"
#include "kvtexport.h"
#include "recordtext.h"
#include "scantable.h"
#include "sqle.h"
#include "storedatabases.h"

namespace kvt::app {

namespace {

// One open update: its directory and the entries fetched, with the ones
// that an update changed.
struct EntryUpdate {
    inst::DirEntry entry;
    bool changed = false;
};
struct DirectoryUpdate {
    Directory directory;
    std::vector<EntryUpdate> entries;
};

// The open updates; each handle's one element is its update.
ScanTable<DirectoryUpdate>& updates() {
    static ScanTable<DirectoryUpdate> table;
    return table;
}

Outcome updateOf(uint16_t handle, DirectoryUpdate*& update) {
    return scanOutcome(updates().search(handle, [](const DirectoryUpdate&) { return true; }, update), handle);
}

Outcome localDirectoryOn(const char* path, std::optional<Directory>& directory) {
    if (!path || !*path) return badParameter("path");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    directory = localDatabaseDirectory(*layout, path);
    return directory ? Outcome() : badParameter("path");
}

Outcome checkDatabase(const char* name, const char* path) {
    std::optional<std::string> database = directoryName(name);
    if (!database) return Outcome(SQLE_RC_INVALID_NAME, {name ? name : ""});
    if (!path || !*path) return badParameter("path");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    // The local entry as an indirect entry of the system directory names it.
    const inst::DirEntry indirect{
        {"alias", *database}, {"database", *database}, {"type", std::string(1, SQLE_INDIRECT)}, {"path", path}};
    std::optional<LocalDatabase> found;
    if (Outcome outcome = localDatabaseOf(*layout, indirect, found); outcome.failed()) return outcome;
    struct stat st {};
    if (stat(found->dbCfg().c_str(), &st) != 0) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {*database});
    return Outcome();
}

Outcome readLocalDirectory(const char* path, char mode, uint16_t* count) {
    if (mode != SQLE_DIRREAD_SHARED) return badParameter("mode");
    if (!count) return badParameter("count");
    std::optional<Directory> directory;
    if (Outcome outcome = localDirectoryOn(path, directory); outcome.failed()) return outcome;
    std::vector<inst::DirEntry> entries;
    if (Outcome outcome = readDirectory(*directory, entries); outcome.failed()) return outcome;
    *count = static_cast<uint16_t>(entries.size());
    return Outcome();
}

Outcome openUpdate(const char* path, char mode, uint16_t* handle) {
    if (mode != SQLE_DIROPEN_UPDATE && mode != SQLE_DIROPEN_SECOND) return badParameter("mode");
    if (!handle) return badParameter("handle");
    std::optional<Directory> directory;
    if (Outcome outcome = localDirectoryOn(path, directory); outcome.failed()) return outcome;
    // The directory must be there to be updated.
    std::vector<inst::DirEntry> entries;
    if (Outcome outcome = readDirectory(*directory, entries); outcome.failed()) return outcome;
    std::vector<DirectoryUpdate> one(1);
    one[0].directory = *directory;
    return Outcome(updates().open(std::move(one), *handle));
}

EntryUpdate* fetched(DirectoryUpdate& update, const std::string& name) {
    for (EntryUpdate& e : update.entries)
        if (strcasecmp(e.entry.get("alias").c_str(), name.c_str()) == 0) return &e;
    return nullptr;
}

Outcome fetchEntry(DirectoryUpdate& update, const std::string& name, sqledinfo* entry) {
    inst::DirEntry found;
    if (Outcome outcome = findInDirectory(update.directory, name, found); outcome.failed()) return outcome;
    if (EntryUpdate* known = fetched(update, name)) *known = EntryUpdate{found, false};
    else update.entries.push_back({found, false});
    sqledinfo_dx info;
    fillDatabaseInfo(found, info);
    *entry = info.entry;
    return Outcome();
}

// The entry with the fields of a scan entry that a restore changes.
inst::DirEntry withGiven(inst::DirEntry entry, const sqledinfo& given) {
    entry.set("comment", paddedText(given.comment, sizeof given.comment));
    entry.set("codepage", std::to_string(int16_t(given.com_codepage)));
    entry.set("dbType", paddedText(given.dbtype, sizeof given.dbtype));
    entry.set("authentication", std::to_string(given.authentication));
    entry.set("catalogNode", std::to_string(given.cat_nodenum));
    entry.set("nodeNumber", std::to_string(given.nodenum));
    return entry;
}

// The fields of a scan entry that a restore changes, into the fetched entry
// of its name; the names that identify it must be those fetched.
Outcome takeEntry(DirectoryUpdate& update, const std::string& name, const sqledinfo& given) {
    EntryUpdate* known = fetched(update, name);
    if (!known) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {name});
    const auto same = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; };
    const inst::DirEntry& entry = known->entry;
    if (!same(paddedText(given.alias, sizeof given.alias), entry.get("alias")) ||
        !same(paddedText(given.dbname, sizeof given.dbname), entry.get("database")) ||
        !same(paddedText(given.intname, sizeof given.intname), entry.get("internalName")))
        return badParameter("entry");
    inst::DirEntry changed = withGiven(entry, given);
    std::string field;
    if (inst::checkEntry(update.directory.kind, changed, &field) != 0) return badParameter(field.c_str());
    // An entry given back as it was fetched costs the close no write.
    sqledinfo_dx asFetched;
    fillDatabaseInfo(entry, asFetched);
    const bool differs = known->changed || changed.fields() != withGiven(entry, asFetched.entry).fields();
    *known = EntryUpdate{std::move(changed), differs};
    return Outcome();
}

Outcome entryCall(uint16_t handle, char function, const char* name, sqledinfo* entry) {
    if (function != SQLE_DIRENTRY_FETCH && function != SQLE_DIRENTRY_UPDATE) return badParameter("function");
    std::optional<std::string> alias = directoryName(name);
    if (!alias) return Outcome(SQLE_RC_INVALID_NAME, {name ? name : ""});
    if (!entry) return badParameter("entry");
    DirectoryUpdate* update = nullptr;
    if (Outcome outcome = updateOf(handle, update); outcome.failed()) return outcome;
    return function == SQLE_DIRENTRY_FETCH ? fetchEntry(*update, *alias, entry) : takeEntry(*update, *alias, *entry);
}

Outcome closeUpdate(uint16_t handle, char mode) {
    if (mode != SQLE_DIRCLOSE_NORMAL && mode != SQLE_DIRCLOSE_CANCEL) return badParameter("mode");
    DirectoryUpdate* update = nullptr;
    if (Outcome outcome = updateOf(handle, update); outcome.failed()) return outcome;
    Outcome written;
    if (mode == SQLE_DIRCLOSE_NORMAL)
        for (const EntryUpdate& e : update->entries)
            if (e.changed && (written = replaceInDirectory(update->directory, e.entry)).failed()) break;
    (void)updates().close(handle);
    return written;
}

}  // namespace

}  // namespace kvt::app

using kvt::app::report;

extern "C" KVT_EXPORT int sqleUCckdb(const char* name, const char* path, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::checkDatabase(name, path); });
}

extern "C" KVT_EXPORT int sqlederd(const char* path, char mode, uint16_t* count, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::readLocalDirectory(path, mode, count); });
}

extern "C" KVT_EXPORT int sqledeop(const char* path, char mode, uint16_t* handle, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::openUpdate(path, mode, handle); });
}

extern "C" KVT_EXPORT int sqledhsh(uint16_t handle, char function, const char* name, struct sqledinfo* entry,
                                   struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::entryCall(handle, function, name, entry); });
}

extern "C" KVT_EXPORT int sqledecl(uint16_t handle, char mode, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::closeUpdate(handle, mode); });
}
