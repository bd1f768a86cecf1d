// GRANT and REVOKE: the authority rows of SYSCAT are the truth on both
// stores. A table privilege whose grantee is a role of the PostgreSQL
// server is granted (revoked) natively as well; SQLite keeps the rows and
// enforces nothing.
#include <algorithm>

#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// Ties the word used in a statement to the catalog column that records it and, for tables, to the
// back end's own privilege.
struct PrivilegeColumn {
    std::string_view privilege;
    std::string_view column;
    std::string_view native;  // PostgreSQL's privilege of a table, "" none
};

// Database authorities have no native counterpart here; they exist as catalog rows only.
constexpr PrivilegeColumn kDatabase[] = {
    {"DBADM", "DBADMAUTH", ""},   {"CREATETAB", "CREATETABAUTH", ""},         {"BINDADD", "BINDADDAUTH", ""},
    {"CONNECT", "CONNECTAUTH", ""}, {"CREATE_NOT_FENCED", "NOFENCEAUTH", ""}, {"IMPLICIT_SCHEMA", "IMPLSCHEMAAUTH", ""},
    {"LOAD", "LOADAUTH", ""},
};
// The order matters twice: a position here is the index into the vector that heldOf returns, and
// native privileges are listed in this order for ALL. CONTROL, ALTER and INDEX have an empty
// native name and so are recorded in the catalog without a native grant.
constexpr PrivilegeColumn kTable[] = {
    {"CONTROL", "CONTROLAUTH", ""},      {"ALTER", "ALTERAUTH", ""},        {"DELETE", "DELETEAUTH", "DELETE"},
    {"INDEX", "INDEXAUTH", ""},          {"INSERT", "INSERTAUTH", "INSERT"}, {"SELECT", "SELECTAUTH", "SELECT"},
    {"REFERENCES", "REFAUTH", "REFERENCES"}, {"UPDATE", "UPDATEAUTH", "UPDATE"},
};
constexpr PrivilegeColumn kIndex[] = {{"CONTROL", "CONTROLAUTH", ""}};
constexpr PrivilegeColumn kTableSpace[] = {{"USE", "USEAUTH", ""}};
constexpr PrivilegeColumn kSchema[] = {
    {"ALTERIN", "ALTERINAUTH", ""}, {"CREATEIN", "CREATEINAUTH", ""}, {"DROPIN", "DROPINAUTH", ""}};
constexpr PrivilegeColumn kPackage[] = {
    {"CONTROL", "CONTROLAUTH", ""}, {"BIND", "BINDAUTH", ""}, {"EXECUTE", "EXECUTEAUTH", ""}};
constexpr PrivilegeColumn kRoutine[] = {{"EXECUTE", "EXECUTEAUTH", ""}};

// The authority table of a kind of object: its privileges, and whether a
// privilege can be held with the grant option ('G') or only held ('Y').
struct AuthorityTable {
    ObjectKind kind;
    Id table;
    // A view of one of the constant arrays above. Pointers to its elements stay valid for the
    // whole run, which columnsNamed and grantRevoke depend on.
    std::span<const PrivilegeColumn> privileges;
    bool grantOption;
};
// One entry per kind of object that can be granted on. The three specific routine kinds share a
// table and a privilege list; ROUTINETYPE in the key keeps their rows apart.
constexpr AuthorityTable kAuthorities[] = {
    {.kind = ObjectKind::Database, .table = Id::CATALOG_DBAUTH, .privileges = kDatabase, .grantOption = false},
    {.kind = ObjectKind::Table, .table = Id::CATALOG_TABAUTH, .privileges = kTable, .grantOption = true},
    {.kind = ObjectKind::Index, .table = Id::CATALOG_INDEXAUTH, .privileges = kIndex, .grantOption = false},
    {.kind = ObjectKind::TableSpace, .table = Id::CATALOG_TBSPACEAUTH, .privileges = kTableSpace, .grantOption = true},
    {.kind = ObjectKind::Schema, .table = Id::CATALOG_SCHEMAAUTH, .privileges = kSchema, .grantOption = true},
    {.kind = ObjectKind::Package, .table = Id::CATALOG_PACKAGEAUTH, .privileges = kPackage, .grantOption = true},
    {.kind = ObjectKind::SpecificFunction, .table = Id::CATALOG_ROUTINEAUTH, .privileges = kRoutine, .grantOption = true},
    {.kind = ObjectKind::SpecificMethod, .table = Id::CATALOG_ROUTINEAUTH, .privileges = kRoutine, .grantOption = true},
    {.kind = ObjectKind::SpecificProcedure, .table = Id::CATALOG_ROUTINEAUTH, .privileges = kRoutine, .grantOption = true},
};

// A routine of a specific name, of the routine type that the object kind
// names: its authority rows' columns, or -204.
CatalogValues routineOf(Executor& ex, const GrantRevoke& g, const std::string& schema) {
    // The type is part of both the lookup and the key, so a function's specific name given as a
    // procedure is not found.
    const std::string type = g.objectKind == ObjectKind::SpecificFunction ? "F"
                             : g.objectKind == ObjectKind::SpecificMethod ? "M"
                                                                          : "P";
    if (!ex.catalog().exists(Id::CATALOG_ROUTINES,
                             {{"ROUTINESCHEMA", schema}, {"SPECIFICNAME", g.object.name}, {"ROUTINETYPE", type}}))
        refuse(KVT_STORE_NOT_FOUND, {schema + "." + g.object.name, "SPECIFIC ROUTINE"});
    // The authority table calls the schema column SCHEMA, whereas ROUTINES calls it ROUTINESCHEMA,
    // so the conditions of the lookup can't be reused as the key.
    return {{"SCHEMA", schema}, {"SPECIFICNAME", g.object.name}, {"ROUTINETYPE", type}};
}

// CONTROL is never given by ALL, and always held without the grant option.
bool isControl(std::string_view privilege) { return privilege == "CONTROL"; }

// Returns a reference into kAuthorities, so the caller may keep it. A kind without an entry ends
// in notSupported, which must not return because there is no value to give back.
const AuthorityTable& authorityOf(Executor& ex, ObjectKind kind) {
    for (const AuthorityTable& a : kAuthorities)
        if (a.kind == kind) return a;
    notSupported("GRANT or REVOKE on routines", ex.dialect().storeName());
}

// The catalog columns that name the object, for its authority rows; the
// object checked to exist (-204).
CatalogValues objectOf(Executor& ex, const GrantRevoke& g) {
    const std::string schema = ex.schemaOf(g.object);
    std::string shown = schema + "." + g.object.name;
    switch (g.objectKind) {
        // The database has no name columns: grantee and grantee type alone make up the key of its
        // authority row.
        case ObjectKind::Database: return {};
        case ObjectKind::Table:
            ex.requireTable(schema, g.object.name);
            // Schema first, table second: columnPrivileges reads these two by position for its
            // error message.
            return {{"TABSCHEMA", schema}, {"TABNAME", g.object.name}};
        case ObjectKind::Index:
            if (!ex.catalog().exists(Id::CATALOG_INDEXES, {{"INDSCHEMA", schema}, {"INDNAME", g.object.name}}))
                refuse(KVT_STORE_NOT_FOUND, {shown, "INDEX"});
            return {{"INDSCHEMA", schema}, {"INDNAME", g.object.name}};
        case ObjectKind::Package:
            if (!ex.catalog().exists(Id::CATALOG_PACKAGES, {{"PKGSCHEMA", schema}, {"PKGNAME", g.object.name}}))
                refuse(KVT_STORE_NOT_FOUND, {shown, "PACKAGE"});
            return {{"PKGSCHEMA", schema}, {"PKGNAME", g.object.name}};
        case ObjectKind::TableSpace:
            shown = g.object.name;
            ex.requireTableSpace(g.object.name);
            return {{"TBSPACE", g.object.name}};
        case ObjectKind::Schema:
            shown = g.object.name;
            if (!ex.catalog().exists(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", g.object.name}}))
                refuse(KVT_STORE_NOT_FOUND, {shown, "SCHEMA"});
            return {{"SCHEMANAME", g.object.name}};
        case ObjectKind::SpecificFunction:
        case ObjectKind::SpecificMethod:
        case ObjectKind::SpecificProcedure: return routineOf(ex, g, schema);
        default: notSupported("GRANT or REVOKE on routines by name", ex.dialect().storeName());
    }
}

// The privileges a statement names, as authority columns; ALL is every one
// but CONTROL. A privilege the kind of object has not is refused (-104).
std::vector<const PrivilegeColumn*> columnsNamed(const AuthorityTable& a, const GrantRevoke& g) {
    // Pointers rather than copies, because grantRevoke computes a privilege's position from its
    // address.
    std::vector<const PrivilegeColumn*> out;
    const auto add = [&](const PrivilegeColumn* p) {
        // Drops duplicates. In REVOKE SELECT, SELECT the second pass would otherwise find the
        // privilege already set to N and refuse it as not held.
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    for (const Privilege& p : g.privileges) {
        // A privilege with a column list doesn't touch the table-wide column, so UPDATE (a) leaves
        // UPDATEAUTH alone. When a statement has only such privileges, the result is empty.
        if (!p.columns.empty()) continue;  // column privileges: COLAUTH
        if (p.name == "ALL") {
            for (const PrivilegeColumn& c : a.privileges)
                if (!isControl(c.privilege)) add(&c);
            continue;
        }
        const auto found = std::find_if(a.privileges.begin(), a.privileges.end(),
                                        [&](const PrivilegeColumn& c) { return c.privilege == p.name; });
        if (found == a.privileges.end()) refuse(KVT_PARSE_SYNTAX, {p.name, "GRANT", "a privilege of the object"});
        add(&*found);
    }
    return out;
}

// A grantee in the form in which the authority tables store it.
struct Holder {
    std::string name;
    std::string type;  // U or G
};

Holder holderOf(const Grantee& e) {
    // PUBLIC is stored as a group of that name, whatever name the grantee carries.
    if (e.kind == GranteeKind::Public) return {"PUBLIC", "G"};
    return {e.name, e.kind == GranteeKind::Group ? "G" : "U"};
}

// Identifies one authority row: who holds, then on what. For SELECT on S.T to user X the key is
// GRANTEE X, GRANTEETYPE U, TABSCHEMA S, TABNAME T.
CatalogValues keyOf(const Holder& h, const CatalogValues& object) {
    CatalogValues key = {{"GRANTEE", h.name}, {"GRANTEETYPE", h.type}};
    key.insert(key.end(), object.begin(), object.end());
    return key;
}

// The row's privilege columns as held now (a missing row holds none).
std::vector<std::string> heldOf(Executor& ex, const AuthorityTable& a, const CatalogValues& key, bool& exists) {
    // Built in the order of a.privileges, so that held[i] belongs to a.privileges[i]; writeHeld
    // and grantRevoke rely on that match.
    std::vector<std::string_view> columns;
    for (const PrivilegeColumn& c : a.privileges) columns.push_back(c.column);
    const std::optional<StoreRow> row = ex.catalog().first(a.table, columns, key);
    exists = row.has_value();
    std::vector<std::string> held;
    // Without a row each privilege starts as N, so a first grant and a later one take the same
    // path in grantRevoke.
    for (size_t i = 0; i < columns.size(); ++i) held.push_back(row ? textOf((*row)[i]) : "N");
    return held;
}

void writeHeld(Executor& ex, const AuthorityTable& a, const CatalogValues& key, const std::vector<std::string>& held,
               bool exists) {
    // An empty value counts as not held, just like N.
    const bool any = std::any_of(held.begin(), held.end(), [](const std::string& h) { return !h.empty() && h != "N"; });
    if (!any) {
        // A row in which nothing is held any more is deleted rather than kept full of N. If there
        // was no row either, nothing is written.
        if (exists) ex.catalog().remove(a.table, key);
        return;
    }
    CatalogValues values;
    // Writes the full set of privilege columns, not just the changed ones; empty values become N
    // on the way.
    for (size_t i = 0; i < held.size(); ++i) values.emplace_back(a.privileges[i].column, held[i].empty() ? "N" : held[i]);
    if (exists) {
        // An update leaves the key columns out, since they already select the row, and sets the
        // grantor to whoever runs this statement.
        values.emplace_back("GRANTOR", ex.authorizationId());
        ex.catalog().update(a.table, values, key);
        return;
    }
    // A new row also needs the key columns, which say who holds what.
    values.insert(values.end(), key.begin(), key.end());
    values.emplace_back("GRANTOR", ex.authorizationId());
    ex.catalog().insert(a.table, values);
}

// The column privileges of UPDATE (a, b) and REFERENCES (a) on a table.
void columnPrivileges(Executor& ex, const GrantRevoke& g, const Holder& h, const CatalogValues& object) {
    for (const Privilege& p : g.privileges) {
        // The counterpart of the skip in columnsNamed: table-wide privileges are handled there,
        // those with columns here.
        if (p.columns.empty()) continue;
        const std::string type = p.name == "UPDATE" ? "U" : "R";
        for (const std::string& column : p.columns) {
            constexpr std::string_view kColumns[] = {"COLNO"};
            // The object's conditions plus the column name. They select the column in COLUMNS and
            // also serve as the object part of the COLAUTH key, as both tables use the same column
            // names.
            CatalogValues named = object;
            named.emplace_back("COLNAME", column);
            const std::optional<StoreRow> c = ex.catalog().first(Id::CATALOG_COLUMNS, kColumns, named);
            if (!c)
                refuse(KVT_STORE_COLUMN_NOT_FOUND,
                       {column, std::get<std::string>(object[0].second) + "." + std::get<std::string>(object[1].second)});
            CatalogValues key = keyOf(h, named);
            key.emplace_back("PRIVTYPE", type);
            // Looked up with the bare key, before COLNO, GRANTABLE and GRANTOR are added to it
            // below.
            const bool held = ex.catalog().exists(Id::CATALOG_COLAUTH, key);
            if (g.revoke) {
                if (!held) refuse(KVT_STORE_NOT_HELD, {h.name, p.name + " (" + column + ")"});
                ex.catalog().remove(Id::CATALOG_COLAUTH, key);
                continue;
            }
            // A repeated grant replaces the row, so its grant option and grantor are those of the
            // latest statement and no second row appears.
            if (held) ex.catalog().remove(Id::CATALOG_COLAUTH, key);
            // From here on the key grows into the complete row to insert.
            key.emplace_back("COLNO", numberOf((*c)[0]));
            key.emplace_back("GRANTABLE", std::string(g.withGrantOption ? "G" : "N"));
            key.emplace_back("GRANTOR", ex.authorizationId());
            ex.catalog().insert(Id::CATALOG_COLAUTH, key);
        }
    }
}

// PostgreSQL's own GRANT or REVOKE of the table privileges it has, for a
// grantee that is PUBLIC or a role of the server.
void nativeTablePrivileges(Executor& ex, const GrantRevoke& g, const Grantee& e,
                           const std::vector<const PrivilegeColumn*>& named) {
    // A view of a catalog schema is a catalog definition without an object
    // of the back end.
    if (ex.onSqlite() || isCatalogSchema(ex.schemaOf(g.object))) return;
    // The grantee and the privilege list are worked out first; if either comes to nothing, no
    // statement is sent.
    const StoreDialect& d = ex.dialect();
    std::string grantee = "PUBLIC";
    if (e.kind != GranteeKind::Public) {
        const std::string role = d.backendName(e.name);
        // The lookup takes the role name as the server stores it, without quotes; it is quoted
        // only when it goes into the statement. A grantee without a role keeps its catalog row and
        // gets nothing natively.
        if (ex.catalog().query("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?", std::vector<StoreValue>{role}).empty())
            return;
        grantee = d.quoted(role);
    }
    std::string privileges;
    const auto add = [&](const std::string& p) { privileges += (privileges.empty() ? "" : ", ") + p; };
    // ALL on a table names seven privileges, of which five have a native name: the list becomes
    // DELETE, INSERT, SELECT, REFERENCES, UPDATE.
    for (const PrivilegeColumn* c : named)
        if (!c->native.empty()) add(std::string(c->native));
    // Adds those with columns, which are not in named; UPDATE on a and b becomes one entry with
    // both columns in parentheses.
    for (const Privilege& p : g.privileges) {
        if (p.columns.empty()) continue;
        std::string list;
        for (const std::string& column : p.columns) list += (list.empty() ? "" : ", ") + d.name(column);
        add(p.name + " (" + list + ")");
    }
    // Reached with nothing to send when, for instance, only CONTROL or INDEX is granted.
    if (privileges.empty()) return;
    const std::string table = d.table(ex.schemaOf(g.object), g.object.name);
    if (g.revoke) ex.backend("REVOKE " + privileges + " ON TABLE " + table + " FROM " + grantee);
    else ex.backend("GRANT " + privileges + " ON TABLE " + table + " TO " + grantee +
                    (g.withGrantOption ? " WITH GRANT OPTION" : ""));
}

}  // namespace

// Reads the grantee's row, changes it in memory, writes it back once, and for tables goes on to
// the column rows and the native statement. The native step comes last, so a refusal over a
// privilege that isn't held stops the work for that grantee before the server is asked.
void grantRevoke(Executor& ex, const GrantRevoke& g) {
    const AuthorityTable& a = authorityOf(ex, g.objectKind);
    const CatalogValues object = objectOf(ex, g);
    // The kind, the object and the privilege names are all checked before the loop, so a mistake
    // in them is refused before any row is written.
    const std::vector<const PrivilegeColumn*> named = columnsNamed(a, g);
    // Where the kind has no grant option, as for indexes and the database, WITH GRANT OPTION still
    // yields Y.
    const std::string given = g.withGrantOption && a.grantOption ? "G" : "Y";
    for (const Grantee& e : g.grantees) {
        const Holder h = holderOf(e);
        const CatalogValues key = keyOf(h, object);
        bool exists = false;
        std::vector<std::string> held = heldOf(ex, a, key, exists);
        for (const PrivilegeColumn* c : named) {
            // The pointer's distance from the start of the array is the index into held. SELECT is
            // the sixth entry of kTable, so c - data() is 5 and now refers to held[5].
            std::string& now = held[static_cast<size_t>(c - a.privileges.data())];
            if (g.revoke) {
                // REVOKE ALL takes what is held; a privilege named alone must be held.
                const bool all = std::any_of(g.privileges.begin(), g.privileges.end(),
                                             [](const Privilege& p) { return p.name == "ALL"; });
                if (now == "N" && !all) refuse(KVT_STORE_NOT_HELD, {h.name, std::string(c->privilege)});
                // Changes only the vector; the row is written after the loop, so a later refusal
                // for the same grantee leaves its row as it was.
                now = "N";
            } else if (now != "G") {
                now = isControl(c->privilege) ? "Y" : given;
            }
        }
        writeHeld(ex, a, key, held, exists);
        // Only tables have column privileges and native grants here; for other kinds the authority
        // row is the whole effect.
        if (g.objectKind == ObjectKind::Table) {
            columnPrivileges(ex, g, h, object);
            nativeTablePrivileges(ex, g, e, named);
        }
    }
}

}  // namespace kvt::sqlfront
