// Creating and dropping the databases of the instance: the folder and
// db.cfg, the local and system directory entries, the store and the data
// source, made in that order and undone in reverse when a step fails. A
// page-store database's folder, with its store inside, is made and let go
// by the instance's node 0.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "cfgfile.h"
#include "datasources.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "pagestores.h"
#include "recordtext.h"
#include "sqle.h"
#include "sqlstores.h"
#include "sqlt.h"
#include "storecatalogs.h"
#include "tablespacerecords.h"

namespace kvt::app {

namespace {

constexpr uint32_t kComponent = 0x1B;
constexpr uint32_t kCreateFunction = 1;
constexpr size_t kPathLimit = 255;
constexpr int32_t kSqlNotSupported = -270;

// The steps done so far, undone in reverse unless the whole call succeeds.
class UndoList {
public:
    ~UndoList() {
        if (m_kept) return;
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) (*step)();
    }
    void add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void keep() { m_kept = true; }

private:
    std::vector<std::function<void()>> m_steps;
    bool m_kept = false;
};

struct CreateRequest {
    std::string name;
    std::string alias;
    std::string path;  // empty: the instance's root
    std::string comment;
    std::string codeSet = "UTF-8";
    std::string territory = "US";
    SeedTableSpaces tableSpaces;  // the descriptor's, as statements
};

Outcome readTerritory(const sqledbterritoryinfo* territory, CreateRequest& request) {
    if (!territory) return Outcome();
    // A text that fills its field has no end: it is refused, never cut.
    std::optional<std::string> codeSet = fieldText(territory->sqldbcodeset, sizeof territory->sqldbcodeset);
    std::optional<std::string> locale = fieldText(territory->sqldblocale, sizeof territory->sqldblocale);
    if (!codeSet) return badParameter("sqldbcodeset");
    if (!locale) return badParameter("sqldblocale");
    if (!codeSet->empty()) request.codeSet = *codeSet;
    if (!locale->empty()) request.territory = *locale;
    return Outcome();
}

// The descriptor's comment and its table-space records; a collating
// sequence, which the store cannot use, is noted as a warning in the
// diagnostic log, which keeps warnings at its default level.
Outcome readDescriptor(const sqledbdesc* descriptor, CreateRequest& request) {
    if (!descriptor) return Outcome();
    if (std::string(descriptor->sqldbdid, sizeof descriptor->sqldbdid) != SQLE_DBDESC_EYECATCHER)
        return badParameter("sqldbdid");
    std::optional<std::string> comment = fieldText(descriptor->sqldbcmt, sizeof descriptor->sqldbcmt);
    if (!comment) return badParameter("sqldbcmt");
    request.comment = *comment;
    const struct {
        const void* record;
        const char* name;
        const char* kind;
        const char* parameter;
    } records[] = {
        {descriptor->sqlcatts, "SYSCATSPACE", "REGULAR", "sqlcatts"},
        {descriptor->sqltmpts, "TEMPSPACE1", "SYSTEM TEMPORARY", "sqltmpts"},
        {descriptor->sqlusrts, "USERSPACE1", "REGULAR", "sqlusrts"},
    };
    for (size_t i = 0; i < std::size(records); ++i)
        if (Outcome o = tableSpaceStatement(records[i].record, records[i].name, records[i].kind, records[i].parameter,
                                            request.tableSpaces[i]);
            o.failed())
            return o;
    if (descriptor->sqldbcss == 0) return Outcome();
    const std::string text = "database " + request.name + ": collating sequence source " +
                             std::to_string(descriptor->sqldbcss) + "; the SQL store keeps its own collation";
    sqlt_logerr_str(kComponent, kCreateFunction, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
    return Outcome();
}

Outcome readRequest(const char* name, const char* alias, const char* path, const sqledbdesc* descriptor,
                    const sqledbterritoryinfo* territory, CreateRequest& request) {
    std::optional<std::string> database = directoryName(name);
    if (!database) return Outcome(SQLE_RC_INVALID_NAME, {name ? name : ""});
    std::optional<std::string> aliasName = alias && *alias ? directoryName(alias) : database;
    if (!aliasName) return Outcome(SQLE_RC_INVALID_NAME, {alias});
    std::optional<std::string> root = boundedText(path, kPathLimit);
    if (!root) return Outcome(SQLE_RC_BAD_DB_PATH, {std::string(path, kPathLimit)});
    request.name = *database;
    request.alias = *aliasName;
    request.path = *root;
    if (Outcome outcome = readTerritory(territory, request); outcome.failed()) return outcome;
    return readDescriptor(descriptor, request);
}

bool isWritableFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

Outcome writeTerritory(const LocalDatabase& database, const CreateRequest& request) {
    const int32_t rc = inst::updateConfig(database.dbCfg(), inst::ConfigScope::Database, [&](inst::ConfigBlock& block) {
        const int32_t set = block.set("CODESET", request.codeSet, true);
        return set ? set : block.set("TERRITORY", request.territory, true);
    });
    if (rc == SQLF_PARM_VALUE_NOT_VALID) return badParameter("territory");
    return rc ? fromReason(rc) : Outcome();
}

// The local database directory's entry of the new database.
inst::DirEntry localEntryOf(const CreateRequest& request, int number, StoreKind store) {
    return {{"alias", request.name},           {"database", request.name},
            {"internalName", internalNameOf(number)}, {"type", std::string(1, SQLE_INDIRECT)},
            {"dbType", storeTypeOf(store)},     {"comment", request.comment},
            {"catalogNode", "0"},               {"nodeNumber", "0"}};
}

inst::DirEntry systemEntryOf(const CreateRequest& request, const LocalDatabase& database) {
    inst::DirEntry entry{{"alias", request.alias},  {"database", request.name}, {"path", database.path},
                         {"type", std::string(1, SQLE_INDIRECT)}, {"comment", request.comment}};
    entry.set("internalName", internalNameOf(database.number));
    entry.set("dbType", storeTypeOf(*database.store));
    entry.set("catalogNode", "0");
    entry.set("nodeNumber", "0");
    return entry;
}

// The entries and the data source of a database whose folder the node made.
Outcome createPageDatabase(const CreateRequest& request, const inst::InstanceLayout& current, const std::string& path,
                           const inst::InstanceLayout& there, const Directory& local, const Directory& system) {
    UndoList undo;
    int number = 0;
    const PageCreate create{request.name, request.alias, path == current.root() ? "" : path, request.codeSet,
                            request.territory};
    if (Outcome outcome = createOnNode(current, create, number); outcome.failed()) return outcome;
    undo.add([layout = there, number] { inst::removeDatabaseFolder(layout, 0, number); });
    const LocalDatabase database{request.name, path, there, number, StoreKind::Page};
    if (Outcome outcome = addToDirectory(local, localEntryOf(request, number, StoreKind::Page)); outcome.failed())
        return outcome;
    undo.add([directory = local, name = request.name] { removeFromDirectory(directory, name); });
    if (Outcome outcome = addToDirectory(system, systemEntryOf(request, database)); outcome.failed()) return outcome;
    undo.add([system, alias = request.alias] { removeFromDirectory(system, alias); });
    if (Outcome outcome = writeDataSource(current, request.alias, database, StoreSettings{}); outcome.failed())
        return outcome;
    undo.keep();
    return Outcome();
}

// A page-store database makes its default table spaces only: a record of
// the descriptor is refused by its field, never ignored.
Outcome pageStoreRefusal(const CreateRequest& request) {
    if (!defaultStoreIsPage()) return Outcome();
    const char* const fields[] = {"sqlcatts", "sqltmpts", "sqlusrts"};
    for (size_t i = 0; i < request.tableSpaces.size(); ++i)
        if (!request.tableSpaces[i].empty()) return Outcome(kSqlNotSupported, {fields[i], "PAGE"});
    return Outcome();
}

// `pageStore`: a page-store database whatever the instance's default store.
Outcome createDatabase(const CreateRequest& request, bool pageStore = false) {
    if (Outcome outcome = pageStoreRefusal(request); outcome.failed()) return outcome;
    std::optional<inst::InstanceLayout> current;
    if (int32_t rc = currentLayout(current)) return Outcome(rc);
    StoreSettings settings;
    if (Outcome outcome = readStoreSettings(settings); outcome.failed()) return outcome;
    const std::string path = request.path.empty() ? current->root() : request.path;
    if (!isWritableFolder(path)) return Outcome(SQLE_RC_BAD_DB_PATH, {path});
    std::optional<inst::InstanceLayout> there = inst::InstanceLayout::make(path, current->name());
    std::optional<Directory> local = localDatabaseDirectory(*current, path);
    if (!there || !local) return Outcome(SQLE_RC_BAD_DB_PATH, {path});
    const Directory system = systemDatabaseDirectory(*current);
    inst::DirEntry existing;
    if (!findInDirectory(system, request.alias, existing).failed())
        return Outcome(SQLE_RC_DUPLICATE_ALIAS, {request.alias});

    if (pageStore || settings.kind == StoreKind::Page)
        return createPageDatabase(request, *current, path, *there, *local, system);

    // Each step's undo keeps copies of what it names: the undo runs after
    // the locals declared below it are gone.
    UndoList undo;
    int number = 0;
    if (int32_t rc = inst::nextDatabaseNumber(*there, 0, number)) return fromReason(rc);
    if (int32_t rc = inst::createDatabaseFolder(*there, 0, number)) return fromReason(rc);
    undo.add([layout = *there, number] { inst::removeDatabaseFolder(layout, 0, number); });
    const LocalDatabase database{request.name, path, *there, number, settings.kind};
    if (Outcome outcome = writeTerritory(database, request); outcome.failed()) return outcome;
    if (Outcome outcome = addToDirectory(*local, localEntryOf(request, number, settings.kind)); outcome.failed())
        return outcome;
    undo.add([directory = *local, name = request.name] { removeFromDirectory(directory, name); });
    if (Outcome outcome = addToDirectory(system, systemEntryOf(request, database)); outcome.failed()) return outcome;
    undo.add([system, alias = request.alias] { removeFromDirectory(system, alias); });
    if (Outcome outcome = createStore(*current, database, settings); outcome.failed()) return outcome;
    undo.add([layout = *current, database, settings] { dropStore(layout, database, settings); });
    if (Outcome outcome = writeDataSource(*current, request.alias, database, settings); outcome.failed())
        return outcome;
    undo.add([alias = request.alias] { removeDataSource(alias); });
    if (Outcome outcome = createCatalog(request.alias, request.tableSpaces); outcome.failed()) return outcome;
    undo.keep();
    return Outcome();
}

Outcome dropDatabase(const char* alias) {
    std::optional<std::string> name = directoryName(alias);
    if (!name) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias ? alias : ""});
    std::optional<inst::InstanceLayout> current;
    if (int32_t rc = currentLayout(current)) return Outcome(rc);
    std::optional<LocalDatabase> database;
    if (Outcome outcome = findLocalDatabase(*current, *name, database); outcome.failed()) return outcome;
    StoreSettings settings;
    readStoreSettings(settings);
    // A page-store database is let go by the node first (refused while
    // others use it); its folder then goes with the rest.
    const Outcome released = database->store == StoreKind::Page
                                 ? dropOnNode(*current, database->name,
                                              database->path == current->root() ? "" : database->path)
                                 : dropStore(*current, *database, settings);
    if (released.failed()) return released;
    const Directory system = systemDatabaseDirectory(*current);
    for (const std::string& each : aliasesOf(*current, *database)) {
        removeDataSource(each);
        removeFromDirectory(system, each);
    }
    if (std::optional<Directory> local = localDatabaseDirectory(*current, database->path))
        removeFromDirectory(*local, database->name);
    // A folder already gone (wiped by hand) is as good as removed.
    std::error_code error;
    if (!std::filesystem::exists(database->folder(), error) && !error) return Outcome();
    if (int32_t rc = inst::removeDatabaseFolder(database->layout, 0, database->number)) return fromReason(rc);
    return Outcome();
}

}  // namespace

Outcome createPageStoreDatabase(const char* alias) {
    CreateRequest request;
    if (Outcome outcome = readRequest(alias, alias, nullptr, nullptr, nullptr, request); outcome.failed())
        return outcome;
    return createDatabase(request, true);
}

Outcome dropPageStoreDatabase(const char* alias) { return dropDatabase(alias); }

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqlecrea(const char* name, const char* alias, const char* path,
                                   struct sqledbdesc* descriptor, struct sqledbterritoryinfo* territory, char,
                                   void*, struct sqlca* ca) {
    return report(ca, [&] {
        CreateRequest request;
        Outcome outcome = readRequest(name, alias, path, descriptor, territory, request);
        return outcome.failed() ? outcome : createDatabase(request);
    });
}

// The versioned name of the same call.
extern "C" KVT_EXPORT int sqlecrea_api(const char*, const char*, const char*, struct sqledbdesc*,
                                       struct sqledbterritoryinfo*, char, void*, struct sqlca*)
    __attribute__((alias("sqlecrea")));

extern "C" KVT_EXPORT int sqledrpd_api(const char* alias, const char*, struct sqlca* ca) {
    return report(ca, [&] { return dropDatabase(alias); });
}
