// The executor's entries: one statement in its transaction or savepoint,
// the catalog-write check of client statements, and the seeding of a new
// store's catalog.
#include "storeexecutor.h"

#include <algorithm>
#include <cctype>

#include "ddltokens.h"
#include "ddltypes.h"
#include "executor.h"
#include "sqlfront.h"
#include "sqlidentifier.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// One fixed name is enough, because inOneUnit releases the savepoint on success and on failure
// alike before it returns.
constexpr const char* kSavepoint = "KVT_STATEMENT";

// Turns a parser error into the outcome that a refusal by the executor would give, so that callers
// handle one form only.
StoreOutcome parseFailure(const ParseError& e) {
    StoreOutcome o = StoreOutcome::failure(e.sqlCode);
    // The tokens fill the places of the code's message, so their number and order depend on the
    // code: a name that is too long takes the name and the bound, the others the offending token,
    // the text about it and what was expected.
    if (e.sqlCode == KVT_PARSE_NAME_TOO_LONG) o.tokens = {e.token, "128"};
    else o.tokens = {e.token, e.following, e.expected};
    o.message = "at offset " + std::to_string(e.offset) + " of the statement";
    return o;
}

// Joins the call operators of several lambdas in one object, so that std::visit picks the lambda
// by the type the variant holds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the braces in run deduce the lambdas' types, which have no names that could be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The names are dropped one by one in the order given. When the second is refused, the exception
// leaves the loop and the rollback in inOneUnit brings the first one back.
void drop(Executor& ex, const Drop& d) {
    for (const ObjectName& n : d.names) {
        // Table spaces, buffer pools and schemas belong to no schema, so only the bare name is
        // handed on for them; the other kinds get the qualified name.
        switch (d.kind) {
            case ObjectKind::Table: dropTable(ex, n); break;
            case ObjectKind::View: dropView(ex, n); break;
            case ObjectKind::Index: dropIndex(ex, n); break;
            case ObjectKind::TableSpace: dropTableSpace(ex, n.name); break;
            case ObjectKind::BufferPool: dropBufferPool(ex, n.name); break;
            case ObjectKind::Package: dropPackage(ex, n); break;
            case ObjectKind::Trigger: dropTrigger(ex, n); break;
            case ObjectKind::Schema: dropSchema(ex, n.name); break;
            case ObjectKind::PartitionGroup:
                notSupported("DROP DATABASE PARTITION GROUP", ex.dialect().storeName());
                break;
            default: notSupported("DROP of this kind of object", ex.dialect().storeName());
        }
    }
}

// The new name comes without a schema, so a renamed object stays in the schema it had.
void rename(Executor& ex, const Rename& r) {
    switch (r.kind) {
        case ObjectKind::TableSpace: renameTableSpace(ex, r.from.name, r.to); break;
        case ObjectKind::Table: renameTable(ex, r.from, r.to); break;
        case ObjectKind::Index: renameIndex(ex, r.from, r.to); break;
        default: notSupported("RENAME of this kind of object", ex.dialect().storeName());
    }
}

// Picks the handler by the statement's type. The last lambda is a template and loses against an
// exact match, so it takes only types without a handler: a new statement type compiles and is
// refused until a lambda is added for it. A handler reports failure by throwing Refusal, so run
// must be called inside inOneUnit.
void run(Executor& ex, const Statement& statement) {
    const char* store = ex.dialect().storeName();
    std::visit(Overloaded{
                   [&](const CreateTable& s) { createTable(ex, s); },
                   [&](const AlterTable& s) { alterTable(ex, s); },
                   [&](const CreateSchema& s) { createSchema(ex, s); },
                   [&](const CreateView& s) { createView(ex, s); },
                   [&](const CreateIndex& s) { createIndex(ex, s); },
                   [&](const CreateTrigger& s) { createTrigger(ex, s); },
                   [&](const CreateTableSpace& s) { createTableSpace(ex, s); },
                   [&](const AlterTableSpace& s) { alterTableSpace(ex, s); },
                   [&](const CreateBufferPool& s) { createBufferPool(ex, s); },
                   [&](const AlterBufferPool& s) { alterBufferPool(ex, s); },
                   [&](const Rename& s) { rename(ex, s); },
                   [&](const GrantRevoke& s) { grantRevoke(ex, s); },
                   [&](const SetIntegrity& s) { setIntegrity(ex, s); },
                   [&](const CommentOn& s) { commentOn(ex, s); },
                   [&](const Drop& s) { drop(ex, s); },
                   [&](const CreateRoutine& s) { createRoutine(ex, s); },
                   [&](const RecreateView& s) { recreateView(ex, s); },
                   [&](const CreateSummaryTable&) { notSupported("CREATE SUMMARY TABLE", store); },
                   [&](const CreateType&) { notSupported("CREATE TYPE", store); },
                   [&](const CreatePartitionGroup&) { notSupported("CREATE DATABASE PARTITION GROUP", store); },
                   [&](const auto&) { notSupported("this statement", store); },
               },
               statement);
}

// Runs `body` as one unit: a transaction of its own with automatic commit,
// else a savepoint of the caller's unit of work, which a failure rolls
// back to, so that the unit of work stays as it was.
template <class Body>
StoreOutcome inOneUnit(Executor& ex, Body&& body) {
    StoreSession& session = ex.session();
    // Asked once, before anything begins, and kept: the end must close the same thing that the
    // start opened, a savepoint or a transaction.
    const bool nested = session.inUnitOfWork();
    // If the start fails, there is no savepoint or transaction to roll back yet, so its outcome is
    // returned before the try.
    if (StoreOutcome o = nested ? session.savepoint(kSavepoint) : session.begin(); o.failed()) return o;
    try {
        body();
        // A commit can fail as well. Throwing its outcome sends it down the same path as a refusal
        // in the body, with rollback and undo.
        if (StoreOutcome o = nested ? session.release(kSavepoint) : session.commit(); o.failed()) throw Refusal{o};
    } catch (const Refusal& r) {
        // Rolling back to a savepoint leaves it in place, so it is released afterwards. The
        // outcomes of these calls are dropped on purpose: the caller is to see the first failure,
        // not one from clearing up.
        if (nested) {
            (void)session.rollbackTo(kSavepoint);
            (void)session.release(kSavepoint);
        } else {
            (void)session.rollback();
        }
        // Runs what was registered with onFailure, for effects that the database's rollback does
        // not reach, such as the schema files of createStoreCatalog.
        ex.undo();
        return r.outcome;
    }
    // The executor is told which kind of unit ended: after a released savepoint the caller can
    // still roll back the whole unit of work, after a commit nobody can.
    ex.committed(nested);
    return {};
}

bool sameAsciiUpper(std::string_view a, std::string_view b) {
    // The size comes first because std::equal with three iterators reads as many characters of b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Compared without case, because a delimited name in a WriteTarget stands as the client typed it,
// and SQLite would take "syscat" for SYSCAT.
bool namesCatalogSchema(std::string_view schema) {
    for (std::string_view s : {"SYSCAT", "SYSJQZ", "SYSSTAT"})
        if (sameAsciiUpper(schema, s)) return true;
    return false;
}

// Looks at the table name alone, for names written without a schema; nullptr when no catalog table
// is called that.
const CatalogTable* catalogTableCalled(std::string_view name) {
    for (const CatalogTable& t : catalogTables())
        if (sameAsciiUpper(t.name, name)) return &t;
    return nullptr;
}

// The three table spaces of a new database and the containers they get
// when the creator describes none: a path of the engine's naming under the
// database folder.
struct SeedTableSpace {
    // Also the name that a text given by the creator must carry, in this spelling.
    std::string_view name;
    std::string_view kind;  // the words before TABLESPACE
    // Used only when the creator gives no text for this table space.
    std::string_view container;
};
// The order is part of the interface: seed pairs entry i with the creator's text i, so the first
// text is for SYSCATSPACE, the second for TEMPSPACE1 and the third for USERSPACE1.
constexpr SeedTableSpace kSeedTableSpaces[] = {
    {.name = "SYSCATSPACE", .kind = "REGULAR", .container = "SQLT0000.0"},
    {.name = "TEMPSPACE1", .kind = "SYSTEM TEMPORARY", .container = "SQLT0001.0"},
    {.name = "USERSPACE1", .kind = "REGULAR", .container = "SQLT0002.0"},
};

// Without a given text the first entry becomes CREATE REGULAR TABLESPACE SYSCATSPACE MANAGED BY
// SYSTEM USING ('SQLT0000.0'). Both kinds of text go through the parser, so a default is checked
// like a given one.
CreateTableSpace seedTableSpace(const SeedTableSpace& seed, const std::string& given) {
    const std::string text = given.empty() ? "CREATE " + std::string(seed.kind) + " TABLESPACE " + std::string(seed.name) +
                                                 " MANAGED BY SYSTEM USING ('" + std::string(seed.container) + "')"
                                           : given;
    ParseResult r = parseStatement(text);
    if (!r) throw Refusal{parseFailure(r.error)};
    const CreateTableSpace* s = std::get_if<CreateTableSpace>(&*r.statement);
    // A given text must create exactly the table space of its place. Another statement or another
    // name is refused, since the catalog rows already written say that the catalog tables lie in
    // SYSCATSPACE.
    if (!s || s->name != seed.name) refuse(KVT_PARSE_SYNTAX, {std::string(seed.name), "", "CREATE TABLESPACE"});
    // Returned as a copy: s points into the parse result, which ends with this function.
    return *s;
}

// Gives the engine's type names, which clients read in the catalog, not the types that the back
// end was told; those come from the dialect.
std::string columnTypeName(const CatalogColumn& c) {
    switch (c.kind) {
        case CatalogKind::NAME:
        case CatalogKind::VARCHAR: return "VARCHAR";
        case CatalogKind::CODE: return "CHAR";
        case CatalogKind::SMALLINT: return "SMALLINT";
        case CatalogKind::INTEGER: return "INTEGER";
        case CatalogKind::BIGINT: return "BIGINT";
        case CatalogKind::DOUBLE: return "DOUBLE";
        case CatalogKind::TIMESTAMP: return "TIMESTAMP";
        case CatalogKind::TEXT: return "CLOB";
    }
    return "VARCHAR";
}

// Numbers have their size in bytes whatever the column description says; names, codes and VARCHAR
// have the length described, and a CLOB the largest 32-bit signed value.
int64_t columnLength(const CatalogColumn& c) {
    switch (c.kind) {
        case CatalogKind::SMALLINT: return 2;
        case CatalogKind::INTEGER: return 4;
        case CatalogKind::BIGINT:
        case CatalogKind::DOUBLE: return 8;
        case CatalogKind::TIMESTAMP: return 10;
        case CatalogKind::TEXT: return 2147483647;
        default: return c.length;
    }
}

// The rows of the catalog's own tables, as of any table's.
void recordCatalogTables(Executor& ex) {
    CatalogRows& catalog = ex.catalog();
    // Only real tables use up a number: a table, a view and a table get 2, 0 and 3.
    int64_t tableId = 2;
    for (const CatalogTable& t : catalogTables()) {
        // A mirror shows the columns of another catalog table. It is a view on PostgreSQL and a
        // table on SQLite, so the same entry is recorded as V or T, and a view gets no table
        // space.
        const bool view = t.mirror && !ex.onSqlite();
        catalog.insert(Id::CATALOG_TABLES, {{"TABSCHEMA", std::string(t.schema)},
                                            {"TABNAME", std::string(t.name)},
                                            {"DEFINER", std::string(kStoreDefiner)},
                                            {"TYPE", std::string(view ? "V" : "T")},
                                            {"STATUS", std::string("N")},
                                            {"COLCOUNT", int64_t(t.columns.size())},
                                            {"TABLEID", view ? int64_t{0} : tableId++},
                                            {"TBSPACEID", view ? int64_t{-1} : int64_t{0}},
                                            {"TBSPACE", view ? StoreValue{} : StoreValue{std::string("SYSCATSPACE")}},
                                            {"KEYUNIQUE", int64_t{0}},
                                            {"DATACAPTURE", std::string("N")},
                                            {"CONST_CHECKED", std::string(32, 'Y')},
                                            {"LOG_ATTRIBUTE", std::string("0")},
                                            {"PCTFREE", int64_t{-1}},
                                            {"APPEND_MODE", std::string("N")},
                                            {"LOCKSIZE", std::string("R")},
                                            {"ACCESS_MODE", std::string("F")},
                                            {"REMARKS", std::string()}});
        // A mirror's columns carry only the names of their sources, so type, length and
        // nullability are looked up in the source table, while the name and the position remain
        // the mirror's.
        const CatalogTable& typed = t.mirror ? catalogTable(t.source) : t;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const std::string_view source = t.mirror ? t.columns[i].source : t.columns[i].name;
            // The source must name a column of that table, as the result of the search is
            // dereferenced at once; keep this in mind when adding a mirror column.
            const CatalogColumn& c = *std::find_if(typed.columns.begin(), typed.columns.end(),
                                                   [&](const CatalogColumn& x) { return x.name == source; });
            // COLNO counts from 0, and CODEPAGE is 0 for a column that holds no text.
            catalog.insert(Id::CATALOG_COLUMNS, {{"TABSCHEMA", std::string(t.schema)},
                                                 {"TABNAME", std::string(t.name)},
                                                 {"COLNAME", std::string(t.columns[i].name)},
                                                 {"COLNO", int64_t(i)},
                                                 {"TYPESCHEMA", std::string(kStoreDefiner)},
                                                 {"TYPENAME", columnTypeName(c)},
                                                 {"LENGTH", columnLength(c)},
                                                 {"NULLS", std::string(c.nullable ? "Y" : "N")},
                                                 {"CODEPAGE", int64_t{c.kind == CatalogKind::NAME || c.kind == CatalogKind::CODE ||
                                                                              c.kind == CatalogKind::VARCHAR || c.kind == CatalogKind::TEXT
                                                                          ? 1208
                                                                          : 0}},
                                                 {"IDENTITY", std::string("N")}});
        }
    }
}

// The built-in types, one row for each named value type.
void recordDataTypes(Executor& ex) {
    // Several spellings can stand for one value type. The first one met makes the row and later
    // ones are skipped; the name in the row is the one typeWriting gives, not the spelling.
    std::vector<int32_t> seen;
    for (const TypeSpelling& s : typeSpellings()) {
        const TypeWriting w = typeWriting(s.valueType);
        if (w.name.empty() || std::find(seen.begin(), seen.end(), s.valueType) != seen.end()) continue;
        seen.push_back(s.valueType);
        ex.catalog().insert(Id::CATALOG_DATATYPES, {{"TYPESCHEMA", std::string(kStoreDefiner)},
                                                    {"TYPENAME", std::string(w.name)},
                                                    {"DEFINER", std::string(kStoreDefiner)},
                                                    {"METATYPE", std::string("S")},
                                                    {"TYPEID", int64_t{s.valueType}}});
    }
}

// Fills an empty store. The order matters: the DDL makes the catalog tables before any row goes
// into them, and the rows that describe the database come before the table spaces, which are
// created like a client's.
void seed(Executor& ex, std::span<const std::string> tableSpaces) {
    for (const std::string& statement : catalogDdl(ex.dialect())) ex.backend(statement);
    CatalogRows& catalog = ex.catalog();
    recordCatalogTables(ex);
    recordDataTypes(ex);
    for (const char* schema : {"SYSCAT", "SYSJQZ", "SYSSTAT", "SYSFUN", "SYSPROC", "NULLID"})
        catalog.insert(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", std::string(schema)},
                                              {"OWNER", std::string(kStoreDefiner)},
                                              {"DEFINER", std::string(kStoreDefiner)}});
    const std::string& creator = ex.authorizationId();
    // The creator gets a schema of the same name, except when the creator is the store's own
    // definer.
    if (creator != kStoreDefiner)
        catalog.insert(Id::CATALOG_SCHEMATA,
                       {{"SCHEMANAME", creator}, {"OWNER", creator}, {"DEFINER", std::string(kStoreDefiner)}});
    // One row gives the creator the database authorities, so that the new database has an
    // administrator from the start.
    catalog.insert(Id::CATALOG_DBAUTH, {{"GRANTOR", std::string(kStoreDefiner)},
                                        {"GRANTEE", creator},
                                        {"GRANTEETYPE", std::string("U")},
                                        {"DBADMAUTH", std::string("Y")},
                                        {"CREATETABAUTH", std::string("Y")},
                                        {"BINDADDAUTH", std::string("Y")},
                                        {"CONNECTAUTH", std::string("Y")},
                                        {"NOFENCEAUTH", std::string("Y")},
                                        {"IMPLSCHEMAAUTH", std::string("Y")},
                                        {"LOADAUTH", std::string("Y")}});
    // The default buffer pool is written as a row directly, without going through
    // createBufferPool.
    catalog.insert(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", std::string("KVTDEFAULTBP")},
                                             {"BUFFERPOOLID", int64_t{1}},
                                             {"NPAGES", int64_t{1000}},
                                             {"PAGESIZE", int64_t{4096}},
                                             {"ESTORE", std::string("N")}});
    // A missing or empty text means the default description, so a creator who describes only the
    // first table space gets the other two as usual. Texts beyond the third are not looked at.
    for (size_t i = 0; i < std::size(kSeedTableSpaces); ++i)
        createTableSpace(ex, seedTableSpace(kSeedTableSpaces[i], i < tableSpaces.size() ? tableSpaces[i] : ""));
}

}  // namespace

// Parsing comes before the executor and the unit, so a syntax error returns without having touched
// the caller's unit of work.
StoreOutcome executeStoreStatement(const StoreContext& context, std::string_view text) {
    ParseResult parsed = parseStatement(text);
    if (!parsed) return parseFailure(parsed.error);
    Executor ex(context);
    ex.setText(text);
    // The flush belongs inside the body: catalog rows still waiting are then written in the same
    // unit as the DDL, and if writing them fails, both are rolled back.
    return inOneUnit(ex, [&] {
        run(ex, *parsed.statement);
        ex.catalog().flush();
    });
}

// Handles the one form of update on the catalog that accessModeUpdate recognises. Here nullopt
// means that the text is something else and nothing was done, while an outcome means that it was
// handled, well or not.
std::optional<StoreOutcome> runCatalogUpdate(const StoreContext& context, std::string_view text) {
    const std::optional<std::pair<char, char>> modes = accessModeUpdate(text);
    if (!modes) return std::nullopt;
    Executor ex(context, true);
    return inOneUnit(ex, [&] {
        updateAccessMode(ex, modes->first, modes->second);
        ex.catalog().flush();
    });
}

StoreOutcome runStoreStatistics(const StoreContext& context, const std::string& schema, const std::string& table,
                                const std::vector<std::pair<std::string, std::string>>& indexes) {
    Executor ex(context, true);
    return inOneUnit(ex, [&] {
        // A table given without a schema is looked for under the user's authorization id, as in
        // the planning of a reorganization.
        runStatistics(ex, schema.empty() ? context.authorizationId : schema, table, indexes);
        ex.catalog().flush();
    });
}

// Only works out the statement and leaves running it to the caller, so it opens no unit. On a
// refusal `statement` keeps what it held before.
StoreOutcome planStoreReorganization(const StoreContext& context, const std::string& schemaGiven,
                                     const std::string& table, const std::string& indexSchema, const std::string& index,
                                     std::string& statement) {
    try {
        // Built inside the try, so that a Refusal thrown while the executor is set up also comes
        // back as an outcome.
        Executor ex(context);
        const std::string schema = schemaGiven.empty() ? context.authorizationId : schemaGiven;
        // The index schema falls back to the table's schema after that one has been settled: with
        // APP given for the table and nothing for the index, the index is looked for in APP and
        // not under the user's id.
        statement = reorganizationText(ex, schema, table, indexSchema.empty() ? schema : indexSchema, index);
        return {};
    } catch (const Refusal& r) {
        return r.outcome;
    }
}

// Refuses a CALL only when the catalog knows the procedure. With nullopt the caller may go on,
// because the text has no name after its first word or names nothing recorded.
std::optional<StoreOutcome> refuseRoutineCall(const StoreContext& context, std::string_view text) {
    const std::vector<Token> tokens = readTokens(text);
    // Past the last token this gives an empty text, so a short statement needs no bounds checks
    // below.
    const auto word = [&](size_t i) { return i < tokens.size() ? std::string(tokenText(text, tokens[i])) : std::string(); };
    const auto isName = [&](size_t i) {
        return i < tokens.size() && (tokens[i].kind == TokenKind::Word || tokens[i].kind == TokenKind::Name);
    };
    if (!isName(1)) return std::nullopt;
    // Token 0 is the CALL itself. CALL P1 looks for P1 under the user's id; in CALL APP.P1 the
    // tokens APP, . and P1 make the first name the schema and the second the routine.
    std::string schema = context.authorizationId, name = kvt::values::identifierName(word(1));
    if (word(2) == "." && isName(3)) {
        schema = name;
        name = kvt::values::identifierName(word(3));
    }
    try {
        Executor ex(context);
        // Only rows of type P count, so a recorded function of the same name does not stop the
        // call.
        if (!ex.catalog().exists(CatalogTableId::CATALOG_ROUTINES,
                                 {{"ROUTINESCHEMA", schema}, {"ROUTINENAME", name}, {"ROUTINETYPE", std::string("P")}}))
            return std::nullopt;
        return StoreOutcome::failure(KVT_STORE_NOT_SUPPORTED,
                                     {"CALL of the routine " + schema + "." + name, ex.dialect().storeName()});
    } catch (const Refusal& r) {
        return r.outcome;
    }
}

StoreOutcome bindStorePackage(const StoreContext& context, const PackageBinding& package) {
    // The texts are tried before the unit begins: a failed prepare would
    // end PostgreSQL's transaction.
    std::string unprepared;
    // Collects the numbers of the sections that the back end cannot prepare, parted by spaces, as
    // in 3 7. A section without a text is passed over, and a failed describe does not end the
    // loop, so one bind reports them all.
    for (const PackageSection& s : package.sections) {
        std::vector<StoreColumn> columns;
        if (s.text && context.session.describe(*s.text, columns).failed())
            unprepared += (unprepared.empty() ? "" : " ") + std::to_string(s.number);
    }
    Executor ex(context);
    StoreOutcome o = inOneUnit(ex, [&] {
        bindPackage(ex, package);
        ex.catalog().flush();
    });
    // Sections that cannot be prepared give only a warning, SQLSTATE class 01, and the package
    // stays bound. It is set only after success, as it would otherwise hide why the bind failed.
    if (!o.failed() && !unprepared.empty()) o = StoreOutcome{SQLA_BIND_NOT_PREPARED, {unprepared}, "01000", ""};
    return o;
}

// Looks at the targets in the order they stand and returns the outcome for the first one that is a
// catalog table; a statement that writes nothing passes at once.
StoreOutcome refuseCatalogWrites(const StoreContext& context, const ClassifiedStatement& statement) {
    for (const WriteTarget& w : statement.writes) {
        if (!w.schema.empty()) {
            // A schema that the client wrote decides the matter alone, in both stores, without a
            // look at the catalog.
            if (namesCatalogSchema(w.schema)) return StoreOutcome::failure(KVT_STORE_CATALOG_READ_ONLY, {w.schema + "." + w.name});
            continue;
        }
        // SQLite finds an unqualified name in any attached file; the
        // default schema's own table of that name is no catalog table.
        if (context.session.kind() != StoreKind::SQLite) continue;
        const CatalogTable* t = catalogTableCalled(w.name);
        // Most names end here, so an executor and a catalog lookup are spent only on a name that a
        // catalog table also has.
        if (!t) continue;
        try {
            Executor ex(context);
            // If the user's schema has a table of that name, the write is meant for it and goes
            // on. If not, SQLite would find the catalog's table, and the refusal names that
            // table's schema although the client wrote none.
            if (!ex.table(context.authorizationId, w.name))
                return StoreOutcome::failure(KVT_STORE_CATALOG_READ_ONLY, {std::string(t->schema) + "." + w.name});
        } catch (const Refusal& r) {
            return r.outcome;
        }
    }
    return {};
}

StoreOutcome createStoreCatalog(const StoreContext& context, std::span<const std::string> tableSpaces) {
    Executor ex(context, true);
    try {
        // On SQLite these two schemas are files of their own. They are made before the unit
        // begins, and the database's rollback would not remove them.
        if (ex.onSqlite())
            for (const char* schema : {"SYSCAT", "SYSJQZ"}) {
                check(ex.files().makeSchemaFile(schema));
                // Registered straight after each file is made, so if the second fails, the first
                // is removed. The name is captured as a copy because the action runs after this
                // loop has ended.
                ex.onFailure([&ex, name = std::string(schema)] { ex.files().removeSchemaFile(name, false); });
            }
    } catch (const Refusal& r) {
        // No unit has begun here, so undo is called directly; a refusal during the seeding reaches
        // it through inOneUnit.
        ex.undo();
        return r.outcome;
    }
    return inOneUnit(ex, [&] {
        seed(ex, tableSpaces);
        ex.catalog().flush();
    });
}

}  // namespace kvt::sqlfront
