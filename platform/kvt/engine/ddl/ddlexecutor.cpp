/*
 * Carries one DDL statement from its text to an SQL code. execute decides whether the statement
 * runs here or goes to the catalog node, executeWith parses it, and runBody chooses between a
 * logged unit of work (inUnit) and an unlogged run (alone). Both build a Unit, which the handlers
 * called from run use to read the snapshot and change catalog rows. A handler stops by throwing a
 * Refusal; inUnit and alone catch it, take back the inserted rows and let answer turn it into the
 * sqlca.
 */
#include "ddlexecutor.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "sqlfront.h"
#include "sqleagent.h"
#include "sqlidentifier.h"
#include "sqlp.h"
#include "sqlz.h"

namespace kvt::ddl {

namespace {

using namespace sqlfront;
using catalog::CatalogTableId;
using catalog::Value;

// What the page store does not do, by the clause a user reads in the message.
[[noreturn]] void notSupported(const std::string& clause) { refuse(KVT_STORE_NOT_SUPPORTED, {clause}); }

std::string dropClause(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::View: return "DROP VIEW";
        case ObjectKind::Index: return "DROP INDEX";
        case ObjectKind::Trigger: return "DROP TRIGGER";
        case ObjectKind::Package: return "DROP PACKAGE";
        case ObjectKind::BufferPool: return "DROP BUFFERPOOL";
        default: return "DROP";
    }
}

// Names are handled in the order given, and a refusal leaves the loop by exception, so the names
// after it are not touched.
void drop(Unit& u, const Drop& s) {
    for (const ObjectName& n : s.names) switch (s.kind) {
            case ObjectKind::Table: dropTable(u, n); break;
            case ObjectKind::TableSpace: dropTableSpace(u, n.name); break;
            case ObjectKind::Schema: dropSchema(u, n.name); break;
            case ObjectKind::BufferPool: dropBufferPool(u, n.name); break;
            case ObjectKind::Index: dropIndex(u, n); break;
            case ObjectKind::PartitionGroup: dropPartitionGroup(u, n.name); break;
            default: notSupported(dropClause(s.kind));
        }
}

void run(Unit& u, const Statement& statement) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            // if constexpr compiles only the branch that fits T, which is needed because members
            // such as s.kind and s.revoke exist only on some of the types. The final assert
            // depends on T, so it fires only for a type that reaches it.
            if constexpr (std::is_same_v<T, CreateTable>) createTable(u, s);
            else if constexpr (std::is_same_v<T, CreateTableSpace>) createTableSpace(u, s);
            else if constexpr (std::is_same_v<T, CreateBufferPool>) createBufferPool(u, s);
            else if constexpr (std::is_same_v<T, CreatePartitionGroup>) createPartitionGroup(u, s);
            else if constexpr (std::is_same_v<T, CommentOn>) commentOn(u, s);
            else if constexpr (std::is_same_v<T, CreateSchema>) createSchema(u, s);
            else if constexpr (std::is_same_v<T, Drop>) drop(u, s);
            else if constexpr (std::is_same_v<T, Rename>) {
                if (s.kind != ObjectKind::Table) notSupported("RENAME " + std::string(s.kind == ObjectKind::Index ? "INDEX" : "TABLESPACE"));
                renameTable(u, s);
            } else if constexpr (std::is_same_v<T, EndUnitOfWork>) {
                // Every statement is its own unit of work: nothing waits for a COMMIT.
            } else if constexpr (std::is_same_v<T, CreateView>) notSupported("CREATE VIEW");
            else if constexpr (std::is_same_v<T, CreateTrigger>) notSupported("CREATE TRIGGER");
            else if constexpr (std::is_same_v<T, CreateType>) notSupported("CREATE TYPE");
            else if constexpr (std::is_same_v<T, CreateSummaryTable>) notSupported("CREATE SUMMARY TABLE");
            else if constexpr (std::is_same_v<T, CreateIndex>) createIndex(u, s);
            else if constexpr (std::is_same_v<T, GrantRevoke>) notSupported(s.revoke ? "REVOKE" : "GRANT");
            else if constexpr (std::is_same_v<T, AlterTable>) notSupported("ALTER TABLE");
            else if constexpr (std::is_same_v<T, AlterTableSpace>) notSupported("ALTER TABLESPACE");
            else if constexpr (std::is_same_v<T, AlterBufferPool>) notSupported("ALTER BUFFERPOOL");
            else if constexpr (std::is_same_v<T, SetIntegrity>) notSupported("SET INTEGRITY");
            else if constexpr (std::is_same_v<T, CreateRoutine>)
                notSupported(s.kind == RoutineKind::Procedure ? "CREATE PROCEDURE" : "CREATE FUNCTION");
            else if constexpr (std::is_same_v<T, RecreateView>) notSupported("RECREATE VIEW");
            // A statement kind without a branch would do nothing and report success.
            else static_assert(sizeof(T) == 0, "every statement kind needs a branch here");
        },
        statement);
}

// Only pointers into `tokens` are gathered, so the strings must live until sqlegsca returns; a
// temporary list in the caller's argument does.
void fill(sqlca& ca, int32_t code, const std::vector<std::string>& tokens) {
    std::vector<uint16_t> lengths;
    std::vector<const char*> texts;
    for (const std::string& t : tokens) {
        lengths.push_back(uint16_t(t.size()));
        texts.push_back(t.c_str());
    }
    sqlegsca(code, int(tokens.size()), lengths.data(), texts.data(), &ca);
}

// All pairs must hold. An empty list therefore matches every row, and removeWhere with one would
// clear the whole table.
bool matches(const catalog::PageTable& t, const catalog::Row& r,
             std::initializer_list<std::pair<std::string_view, Value>> where) {
    // A column the table does not have matches no row: never a read past the row.
    return std::all_of(where.begin(), where.end(), [&](const auto& w) {
        const int column = t.column(w.first);
        return column >= 0 && size_t(column) < r.size() && r[size_t(column)] == w.second;
    });
}

std::string upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Never returns, so a handler can refuse in the middle of its work without passing a code upward.
void refuse(int32_t sqlCode, std::vector<std::string> tokens) { throw Refusal{sqlCode, std::move(tokens), 0}; }

// Leaves sqlCode at 0 and sets only the reason, which is how answer tells an engine failure from a
// refusal that has its own code and tokens.
void check(int reason) {
    if (reason) throw Refusal{0, {}, reason};
}

// An ordinary name is checked as it stands, any other as the delimited identifier a user would
// have to write: a"b is checked as "a""b". The empty name is refused before either check.
void checkName(const std::string& name) {
    std::string delimited = "\"";
    for (char c : name) delimited += c == '"' ? std::string("\"\"") : std::string(1, c);
    delimited += '"';
    if (name.empty() || !values::checkedIdentifier(values::isOrdinaryIdentifier(name) ? name : delimited))
        refuse(KVT_PARSE_BAD_NAME, {name});
}

void requireUserSchema(const std::string& schema) {
    // The compare is exact, so only the upper-case spellings are refused.
    if (schema == "SYSCAT" || schema == "SYSJQZ" || schema == "SYSSTAT") refuse(KVT_STORE_CATALOG_READ_ONLY, {schema});
}

// Columns that are not named keep a default Value. The names must be columns of the table, since
// the position from t.column is used directly as an index.
catalog::Row Unit::row(CatalogTableId table, std::initializer_list<std::pair<std::string_view, Value>> values) const {
    const catalog::PageTable& t = catalog::pageTable(table);
    catalog::Row r(t.columns.size());
    for (const auto& [column, value] : values) r[size_t(t.column(column))] = value;
    return r;
}

uint32_t Unit::insert(CatalogTableId table, const catalog::Row& row) {
    uint32_t rid = 0;
    // A failed insert throws before the row is noted, so the undo in inUnit and alone removes only
    // rows that really went in.
    check(catalog.insert(table, row, &rid));
    inserted.emplace_back(table, rid);
    return rid;
}

// Walks the Unit's snapshot and changes the catalog itself, so the list being walked is not the
// one being changed.
void Unit::removeWhere(CatalogTableId table, std::initializer_list<std::pair<std::string_view, Value>> where) {
    const catalog::PageTable& t = catalog::pageTable(table);
    for (const catalog::StoredRow& r : snap().rows(table))
        if (matches(t, r.values, where)) check(catalog.remove(table, r.rid));
}

void Unit::updateWhere(CatalogTableId table, std::initializer_list<std::pair<std::string_view, Value>> set,
                       std::initializer_list<std::pair<std::string_view, Value>> where) {
    const catalog::PageTable& t = catalog::pageTable(table);
    for (const catalog::StoredRow& r : snap().rows(table)) {
        if (!matches(t, r.values, where)) continue;
        // Works on a full copy of the row, so columns outside `set` keep their values. The match
        // was made on the old values, which lets one call both search for a column and change it.
        catalog::Row changed = r.values;
        for (const auto& [column, value] : set) changed[size_t(t.column(column))] = value;
        check(catalog.update(table, r.rid, changed));
    }
}

void logObject(Unit& u, txn::DdlAction action, uint16_t pool, uint16_t object) {
    // A failure to log throws, so a handler that calls this before making its object never has the
    // object without the record.
    if (u.logged) check(txn::logDdl(u.agent, action, pool, object));
}

namespace {

// The reason is looked at first. For an engine failure the SQL code is known only after the
// translation, so it is read back from the sqlca.
int answer(const Refusal& r, sqlca& ca) {
    if (r.reason) {
        sqlzRcToSqlca(r.reason, &ca);
        return ca.sqlcode;
    }
    fill(ca, r.sqlCode, r.tokens);
    return r.sqlCode;
}

// The statement as part of the agent's unit: its rows are the unit's, its
// snapshot the unit's until the commit publishes it.
using Body = std::function<void(Unit&)>;

int inUnit(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid, const Body& body,
           sqlca& ca) {
    // Fails before the Unit exists, so there is nothing to take back yet.
    if (int rc = catalog.beginDdl(agent)) {
        sqlzRcToSqlca(rc, &ca);
        return ca.sqlcode;
    }
    Unit u{catalog, catalog.ddlSnapshot(), upper(authid)};
    u.agent = agent;
    u.logged = true;
    try {
        body(u);
        // Inside the try on purpose: if the catalog refuses here, the rows are taken back like
        // those of any other refusal. The steps for after the publish are handed over, not run,
        // because the snapshot is published only at the unit's commit.
        check(catalog.ddlDone(std::move(u.afterPublish)));
    } catch (const Refusal& r) {
        // The statement's rows go again; the unit goes on.
        for (auto it = u.inserted.rbegin(); it != u.inserted.rend(); ++it) catalog.remove(it->first, it->second);
        return answer(r, ca);
    }
    return 0;
}

// The statement alone, without a log: rows flushed and the snapshot published at once.
int alone(catalog::Catalog& catalog, const std::string& authid, const Body& body, sqlca& ca) {
    // With no commit to release the locks, each way out of this function ends the lock unit
    // itself.
    Unit u{catalog, catalog.snapshot(), upper(authid)};
    u.agent = catalog.agent();
    try {
        body(u);
        // The order counts: the new snapshot is loaded from the flushed rows, and only once it is
        // published may the afterPublish steps take objects away. Run earlier, a step could remove
        // an object that a new reader's snapshot still names.
        check(catalog.flush());
        std::shared_ptr<const catalog::Snapshot> next;
        check(catalog.load(next));
        catalog.publish(std::move(next));
        // A step that fails returns its error without running the later ones, and the published
        // snapshot stays.
        for (const auto& step : u.afterPublish) {
            // The catalog names the object no more: a failure here leaves an
            // object that the check lists, never a row without its object.
            if (int rc = step()) {
                kvtLockEndUnitOfWork(catalog.agent());
                sqlzRcToSqlca(rc, &ca);
                return ca.sqlcode;
            }
        }
        kvtLockEndUnitOfWork(catalog.agent());
    } catch (const Refusal& r) {
        kvtLockEndUnitOfWork(catalog.agent());
        for (auto it = u.inserted.rbegin(); it != u.inserted.rend(); ++it) catalog.remove(it->first, it->second);
        std::shared_ptr<const catalog::Snapshot> next;
        // The snapshot is replaced only if both the flush and the load work; otherwise readers
        // keep the one they have.
        if (catalog.flush() == 0 && catalog.load(next) == 0) catalog.publish(std::move(next));
        return answer(r, ca);
    }
    return 0;
}

}  // namespace

namespace {

// The body as one statement: of the agent's unit, else a unit of the
// catalog's own agent ended here (or alone without a log).
int runBody(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid, const Body& body,
            sqlca& ca) {
    // An agent with its log open keeps its unit open here, because its own later commit or
    // rollback decides.
    if (agent && txn::logging(agent)) return inUnit(catalog, agent, authid, body, ca);
    // The catalog's own agent is shared by all callers that come this way, so the latch is held
    // until the function returns, past the commit or rollback.
    std::lock_guard<std::mutex> latch(catalog.ddlLatch());
    sqle_agent_privatecb* own = catalog.agent();
    if (!txn::logging(own)) return alone(catalog, authid, body, ca);
    const int code = inUnit(catalog, own, authid, body, ca);
    // Only a negative code is an error; 0 or a positive code commits.
    const int rc = code < 0 ? sqlrr_rollback(own, nullptr) : sqlrr_commit(own, nullptr);
    // A failed commit replaces the outcome, but a failed rollback does not: after -204 the caller
    // still sees -204, the cause, in both the code and the sqlca.
    if (rc && code >= 0) {
        sqlzRcToSqlca(rc, &ca);
        return ca.sqlcode;
    }
    return code;
}

}  // namespace

int executeWith(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid,
                std::string_view text, const UnitStep& before, const UnitStep& after, sqlca& ca) {
    ca = sqlca{};
    // Parsed before a unit is begun or the latch taken, so a syntax error costs neither.
    const ParseResult parsed = parseStatement(text);
    if (!parsed) {
        fill(ca, parsed.error.sqlCode, {parsed.error.token, parsed.error.following});
        return parsed.error.sqlCode;
    }
    const Statement& statement = *parsed.statement;
    return runBody(
        catalog, agent, authid,
        [&](Unit& u) {
            // All three steps share one Unit, so a refusal in `after` takes the statement's rows
            // back too. An empty UnitStep tests false and is skipped.
            if (before) before(u);
            run(u, statement);
            if (after) after(u);
        },
        ca);
}

int execute(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid, std::string_view text,
            sqlca& ca) {
    // The agent's own view of the catalog is asked, not simply the latest snapshot.
    if (spansNodes(*catalog.snapshotFor(agent))) {
        // A database over several nodes: its DDL goes through the catalog node.
        if (!onCatalogNode()) return forwardToCatalogNode(catalog, agent, authid, text, ca);
        const std::string alias = agent && agent->database ? aliasOf(*agent->database) : std::string();
        // Recording has to come after run, because Unit::assign fills u.ids while the objects are
        // being made.
        return executeWith(catalog, agent, authid, text, {}, [&](Unit& u) { recordForNodes(u, text, alias); }, ca);
    }
    return executeWith(catalog, agent, authid, text, {}, {}, ca);
}

// On replay `computed` is ignored and the recorded ids are given out in order. With 7 and 8
// recorded, the first call gets 7, the second 8 and a third is refused. A handler must therefore
// ask for its ids in the same order on every node.
int64_t Unit::assign(int64_t computed) {
    if (!replay) {
        ids.push_back(computed);
        return computed;
    }
    if (nextId >= ids.size()) refuse(kSqlSystemError, {"the recorded DDL holds fewer ids than its statement gives"});
    return ids[nextId++];
}

int setMap(catalog::Catalog& catalog, const std::string& authid, const std::string& group,
           const std::vector<uint16_t>& map, sqlca& ca) {
    ca = sqlca{};
    // The null agent makes runBody use the catalog's own agent, so the new map does not wait for a
    // caller's commit.
    return runBody(catalog, nullptr, authid, [&](Unit& u) { setGroupMap(u, group, map); }, ca);
}

}  // namespace kvt::ddl
