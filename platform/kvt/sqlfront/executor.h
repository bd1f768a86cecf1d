// Inside the SQL store's executor: the state of one statement's run (the
// session, the dialect, the catalog, the files it made) and the helpers
// that the statement families share. Each family lives in its own exec*.cpp
// and is entered through the functions at the end. Every failing step
// throws Refusal (storerefusal.h); the entry (storeexecutor.cpp) rolls the
// statement back and undoes its files.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalogrows.h"
#include "ddlast.h"
#include "storedialect.h"
#include "storeexecutor.h"
#include "storerefusal.h"

namespace kvt::sqlfront {

// The page sizes of table spaces and buffer pools, and the default one.
inline constexpr int64_t kDefaultPageSize = 4096;
inline bool isPageSize(int64_t bytes) { return bytes == 4096 || bytes == 8192 || bytes == 16384 || bytes == 32768; }

// The table space of a table whose statement names none.
inline constexpr const char* kDefaultTableSpace = "USERSPACE1";

// Who the store itself is, as DEFINER and OWNER of what it makes by itself.
inline constexpr const char* kStoreDefiner = "SYSJQZ";

// What a query read of a schema: whether SCHEMATA holds it, and on
// PostgreSQL whether the server has it.
struct SchemaKnown {
    bool inCatalog = false;
    bool onServer = false;
};

// A table's, view's or alias's row of SYSCAT.TABLES.
struct TableRow {
    std::string schema;
    std::string name;
    char type = 'T';
    char status = 'N';
    int64_t tableSpaceId = 0;
    int64_t tableId = 0;
    int64_t columns = 0;
    std::string tableSpace;
};

// A table space's row of SYSCAT.TABLESPACES.
struct TableSpaceRow {
    std::string name;
    int64_t id = 0;
    char managedBy = 'S';  // TBSPACETYPE
    char dataType = 'A';
    int64_t pageSize = 4096;
    int64_t extentSize = 32;
    int64_t bufferPoolId = 1;
    std::string definer;
};

class Executor {
public:
    Executor(const StoreContext& context, bool storeItself = false);

    StoreSession& session() { return m_session; }
    StoreFiles& files() { return m_files; }
    const StoreDialect& dialect() const { return m_dialect; }
    CatalogRows& catalog() { return m_catalog; }
    bool onSqlite() const { return m_dialect.kind() == StoreKind::SQLite; }

    // The statement's whole text, as the catalog keeps a view's.
    void setText(std::string_view text) { m_text = text; }
    std::string_view text() const { return m_text; }

    // The DEFINER of what this statement makes: the authorization id, or
    // SYSJQZ while the store makes its own catalog.
    const std::string& definer() const { return m_storeItself ? m_store : m_authorizationId; }
    const std::string& authorizationId() const { return m_authorizationId; }

    // The schema of a name: as given, else the default schema.
    std::string schemaOf(const ObjectName& name) const;
    // The statement may not make or change objects in a catalog schema.
    void requireUserSchema(const std::string& schema) const;
    // Makes a schema that a new object names and that does not exist yet,
    // as the engine makes schemas implicitly (owner SYSJQZ); on SQLite its
    // file attached first.
    // `known`: what the caller has read of it already.
    void ensureSchema(const std::string& schema, std::optional<SchemaKnown> known = std::nullopt);
    // Makes a schema: the back end's (SQLite: its file), its catalog row.
    void makeSchema(const std::string& schema, const std::string& owner, const std::string& definer);

    std::optional<TableRow> table(const std::string& schema, const std::string& name);
    // The table, view or alias, else -204.
    TableRow requireTable(const std::string& schema, const std::string& name);
    // A name for a new table or view: -601 when one of its schema has it,
    // or one whose back-end name it meets. Answers what the same query
    // read of the schema; `tableSpace` (when given) is read in it too, for
    // the statement's next look-up of that table space.
    SchemaKnown requireNewTableName(const std::string& schema, const std::string& name,
                                    const std::string& tableSpace = {});

    std::optional<TableSpaceRow> tableSpace(const std::string& name);
    TableSpaceRow requireTableSpace(const std::string& name);

    // Runs back-end DDL that the executor wrote.
    void backend(const std::string& sql);

    // A step to undo when the statement fails (files it made), run in
    // reverse after the rollback.
    void onFailure(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }
    void undo();
    // A file change for once the statement has committed (what a drop
    // frees; SQLite detaches files only outside a transaction); inside the
    // caller's unit of work it waits for the unit's COMMIT, and a ROLLBACK
    // keeps the files.
    void onCommit(FileChange change) { m_done.push_back(std::move(change)); }
    // A container the statement made: removed when the statement fails and,
    // inside the caller's unit of work, when the unit rolls back.
    void madeContainer(const std::string& path, ContainerType type);
    // The statement has committed (`inUnitOfWork`: its savepoint released).
    void committed(bool inUnitOfWork);

    // The name of an object the engine names itself (a constraint, an
    // index of a key): SQL and the time of making, unique within the run.
    std::string generatedName();

private:
    StoreSession& m_session;
    StoreFiles& m_files;
    const StoreDialect& m_dialect;
    CatalogRows m_catalog;
    std::string m_authorizationId;
    std::string_view m_text;
    const std::string m_store = kStoreDefiner;
    bool m_storeItself;
    std::vector<std::function<void()>> m_undo;
    std::vector<FileChange> m_done;
    std::vector<FileChange> m_made;
    // The table space that requireNewTableName read: its name, its row.
    std::optional<std::pair<std::string, std::optional<TableSpaceRow>>> m_readTableSpace;
};

// The statement families.
void createTable(Executor& ex, const CreateTable& s);
void dropTable(Executor& ex, const ObjectName& name);
void renameTable(Executor& ex, const ObjectName& from, const std::string& to);
// DROP PACKAGE: the rows of PACKAGES, STATEMENTS and PACKAGEAUTH (a
// package is catalog state that the bind makes).
void dropPackage(Executor& ex, const ObjectName& name);
// The bind: the package's rows replaced by the binding's.
void bindPackage(Executor& ex, const PackageBinding& package);
void createSchema(Executor& ex, const CreateSchema& s);
void dropSchema(Executor& ex, const std::string& name);
void commentOn(Executor& ex, const CommentOn& s);

void createView(Executor& ex, const CreateView& s);
void dropView(Executor& ex, const ObjectName& name);
// The views that read the table or view (and those that read them): dropped
// on the back end and kept in the catalog as inoperative (VALID 'X'), their
// text kept, as the engine keeps them.
void makeViewsInoperative(Executor& ex, const std::string& schema, const std::string& name);
// The back end's views over a table or view (and over them), dropped for a
// change that the back end makes only without them, and made again from
// their text in SYSCAT.VIEWS; the list is in the order they are made.
std::vector<std::pair<std::string, std::string>> dropBackendViewsOver(Executor& ex, const std::string& schema,
                                                                      const std::string& name);
void makeBackendViewsAgain(Executor& ex, const std::vector<std::pair<std::string, std::string>>& views);

void grantRevoke(Executor& ex, const GrantRevoke& g);

// The catalog procedure's update of the access mode (accessmodeupdate.cpp):
// the two modes of its text (to, from), or nothing for another text.
std::optional<std::pair<char, char>> accessModeUpdate(std::string_view text);
void updateAccessMode(Executor& ex, char to, char from);

// CREATE FUNCTION and CREATE PROCEDURE: the routine recorded in SYSCAT.ROUTINES
// without an object of the back end (the store runs no routines).
void createRoutine(Executor& ex, const CreateRoutine& s);
// A view of a catalog schema (SYSJQZ, SYSCAT, SYSSTAT): a catalog definition
// over base tables the store does not have, recorded without an object of
// the back end.
void createCatalogView(Executor& ex, const CreateView& s, const std::string& schema);
// RECREATE VIEW: a user view made again on the back end from its text; a
// recorded catalog view checked and kept.
void recreateView(Executor& ex, const RecreateView& s);
// Makes a view again on the back end from its CREATE VIEW text, in place of
// what the back end holds of it.
void remakeBackendView(Executor& ex, const std::string& schema, const CreateView& view, bool operative);
void setIntegrity(Executor& ex, const SetIntegrity& s);

void createIndex(Executor& ex, const CreateIndex& s);
// The back end's name of an engine index (indexes share the back ends'
// table namespace).
std::string backendIndexName(const std::string& schema, const std::string& name);
// The statistics of a table and of its indexes named: the back end's
// ANALYZE, the rows counted into CARD and the time into STATS_TIME of its
// SYSCAT.TABLES row (-204 for a table or an index of it that is not there).
void runStatistics(Executor& ex, const std::string& schema, const std::string& table,
                   std::span<const std::pair<std::string, std::string>> indexes);
// The back end's reorganisation of a table, by an index of it when one is
// named (empty: none); -204 for a table or index that is not there.
std::string reorganizationText(Executor& ex, const std::string& schema, const std::string& table,
                               const std::string& indexSchema, const std::string& index);
void dropIndex(Executor& ex, const ObjectName& name);
// Makes the back end's indexes of a table again from the catalog (after
// SQLite's table rebuild).
void recreateIndexes(Executor& ex, const std::string& schema, const std::string& table);
// One index made again on the back end from its catalog rows.
void recreateIndex(Executor& ex, const std::string& indexSchema, const std::string& index, const std::string& schema,
                   const std::string& table);
void renameIndex(Executor& ex, const ObjectName& from, const std::string& to);
void alterTable(Executor& ex, const AlterTable& s);

void createTrigger(Executor& ex, const CreateTrigger& s);
void dropTrigger(Executor& ex, const ObjectName& name);
// The triggers of a table: dropped with it (PostgreSQL's functions too),
// and made again on the back end from their text in SYSCAT.TRIGGERS after
// SQLite's table rebuild.
void dropTriggersOf(Executor& ex, const std::string& schema, const std::string& table);
void makeTriggersAgain(Executor& ex, const std::string& schema, const std::string& table);

void createTableSpace(Executor& ex, const CreateTableSpace& s);
void alterTableSpace(Executor& ex, const AlterTableSpace& s);
void renameTableSpace(Executor& ex, const std::string& from, const std::string& to);
void dropTableSpace(Executor& ex, const std::string& name);

void createBufferPool(Executor& ex, const CreateBufferPool& s);
void alterBufferPool(Executor& ex, const AlterBufferPool& s);
void dropBufferPool(Executor& ex, const std::string& name);
// Makes a group's containers for the table space and their rows.
void addContainers(Executor& ex, int64_t tableSpaceId, bool managedByDatabase, int64_t pageSize, int64_t extentSize,
                   const ContainerGroup& group);

}  // namespace kvt::sqlfront
