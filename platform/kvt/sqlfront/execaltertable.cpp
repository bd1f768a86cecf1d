// ALTER TABLE. The table is read back from the catalog, changed as the
// statement says and checked as a new table would be; the back end gets
// its own ALTER TABLE statements (PostgreSQL; SQLite for ADD COLUMN) or, on
// SQLite, which alters little, the table rebuilt inside the statement's
// transaction: the new table made, the rows copied, the old one dropped,
// the new one renamed, its indexes and triggers made again. The catalog rows of its
// columns and constraints are written again from the changed table;
// TABLEID, privileges, indexes and comments stay. The engine-only options
// (DATA CAPTURE, VOLATILE, APPEND, PCTFREE) are catalog state.
#include <algorithm>
#include <map>

#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

std::vector<Constraint> constraintsOf(const PlannedTable& t) {
    std::vector<Constraint> out;
    for (const PlannedConstraint& p : t.constraints) out.push_back(p.constraint);
    return out;
}

ColumnDefinition& columnNamed(PlannedTable& t, const std::string& name) {
    for (ColumnDefinition& c : t.columns)
        if (c.name == name) return c;
    refuse(KVT_STORE_COLUMN_NOT_FOUND, {name, t.schema + "." + t.name});
}

// The constraint DROP names: PRIMARY KEY, or a constraint of the kind.
size_t constraintToDrop(const PlannedTable& t, const DropConstraint& d) {
    for (size_t i = 0; i < t.constraints.size(); ++i) {
        const Constraint& c = t.constraints[i].constraint;
        const bool kindMatches = d.kind == DropKind::Constraint ||
                                 (d.kind == DropKind::PrimaryKey && c.kind == ConstraintKind::PrimaryKey) ||
                                 (d.kind == DropKind::ForeignKey && c.kind == ConstraintKind::ForeignKey) ||
                                 (d.kind == DropKind::Unique && c.kind == ConstraintKind::Unique) ||
                                 (d.kind == DropKind::Check && c.kind == ConstraintKind::Check);
        if (kindMatches && (d.kind == DropKind::PrimaryKey || c.name == d.name)) return i;
    }
    refuse(KVT_STORE_NOT_FOUND, {d.kind == DropKind::PrimaryKey ? t.name + " PRIMARY KEY" : d.name, "CONSTRAINT"});
}

// The foreign keys of other tables that a dropped key is the parent key of.
void requireNoChildren(Executor& ex, const PlannedTable& t, const std::string& key) {
    constexpr std::string_view kColumns[] = {"TABSCHEMA", "TABNAME", "CONSTNAME"};
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_REFERENCES, kColumns,
                                                 {{"REFTABSCHEMA", t.schema}, {"REFTABNAME", t.name}, {"REFKEYNAME", key}}))
        notSupported("DROP of key " + key + ", the parent key of foreign key " + textOf(r[2]) + " of " + textOf(r[0]) +
                         "." + textOf(r[1]),
                     ex.dialect().storeName());
}

// What the statement asks of the back end, beside the changed table.
struct Change {
    std::vector<std::string> native;  // PostgreSQL's statements, or SQLite's ADD COLUMNs
    bool rebuild = false;             // SQLite: the table is made again
    bool emptyTable = false;          // ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE
    bool typeChanged = false;         // SET DATA TYPE
};

struct Alteration {
    Executor& ex;
    PlannedTable& next;
    Change& change;
    CatalogValues& options;  // TABLES columns the statement sets
    bool checkPending;

    const StoreDialect& d() const { return ex.dialect(); }
    std::string table() const { return d().table(next.schema, next.name); }
    // A clause given twice (APPEND ON ... APPEND OFF) sets its column once,
    // the later value winning: one UPDATE may assign a column only once.
    void set(std::string_view column, StoreValue value) {
        const auto at = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == column; });
        if (at != options.end())
            at->second = std::move(value);
        else
            options.emplace_back(column, std::move(value));
    }

    void operator()(const AddColumn& a) {
        ColumnDefinition column = a.column;
        // Its own constraints join the table's.
        for (Constraint& k : column.options.constraints) {
            if (k.columns.empty() && k.kind != ConstraintKind::Check) k.columns = {column.name};
            next.constraints.push_back(PlannedConstraint{std::move(k), "", "", "", {}});
        }
        const bool constrained = !column.options.constraints.empty();
        column.options.constraints.clear();
        const bool generated = column.options.generated.has_value();
        next.columns.push_back(column);
        if (ex.onSqlite() && (constrained || generated)) change.rebuild = true;
        else change.native.push_back("ALTER TABLE " + table() + " ADD COLUMN " + columnDdl(ex, next, next.columns.back()));
    }
    void operator()(const AddConstraint& a) {
        next.constraints.push_back(PlannedConstraint{a.constraint, "", "", "", {}});
        if (ex.onSqlite()) change.rebuild = true;
        // Written once the constraint is named and resolved (finish).
    }
    void operator()(const DropConstraint& drop) {
        const size_t at = constraintToDrop(next, drop);
        const Constraint& c = next.constraints[at].constraint;
        if (c.kind == ConstraintKind::PrimaryKey || c.kind == ConstraintKind::Unique) requireNoChildren(ex, next, c.name);
        if (ex.onSqlite()) change.rebuild = true;
        else
            change.native.push_back("ALTER TABLE " + table() + " DROP CONSTRAINT " +
                                    d().quoted(constraintName(next.schema, next.name, c.name)));
        next.constraints.erase(next.constraints.begin() + static_cast<long>(at));
    }
    void operator()(const AlterColumn& a) {
        ColumnDefinition& c = columnNamed(next, a.column);
        const std::string column = "ALTER TABLE " + table() + " ALTER COLUMN " + d().name(c.name);
        switch (a.change) {
            case ColumnChange::SetDataType: {
                c.type = a.type;
                change.typeChanged = true;
                const std::string type = d().columnType(c.type);
                change.native.push_back(column + " TYPE " + type + " USING " + d().name(c.name) + "::" + type);
                break;
            }
            case ColumnChange::SetDefault:
                c.options.defaultValue = a.defaultValue;
                change.native.push_back(column + " SET DEFAULT (" +
                                        d().expression(a.defaultValue.value ? *a.defaultValue.value
                                                                            : StoreDialect::typeDefault(c.type),
                                                       nullptr) +
                                        ")");
                break;
            case ColumnChange::DropDefault:
                c.options.defaultValue.reset();
                change.native.push_back(column + " DROP DEFAULT");
                break;
            default: notSupported("ALTER COLUMN ... SET EXPRESSION or ADD SCOPE", d().storeName());
        }
        if (ex.onSqlite()) change.rebuild = true;
    }
    void operator()(const SetDataCapture& s) {
        set("DATACAPTURE", std::string(s.capture == DataCapture::Changes                  ? "Y"
                                                        : s.capture == DataCapture::ChangesIncludeLongvar ? "L"
                                                                                                           : "N"));
    }
    void operator()(const SetVolatile& s) { set("VOLATILE", std::string(s.isVolatile ? "C" : " ")); }
    void operator()(const SetPercentFree& s) { set("PCTFREE", int64_t{s.percent}); }
    void operator()(const SetAppend& s) { set("APPEND_MODE", std::string(s.on ? "Y" : "N")); }
    void operator()(const SetLockSize& s) { set("LOCKSIZE", std::string(1, lockSizeCode(s.size))); }
    void operator()(const ActivateNotLoggedInitially& a) {
        set("LOG_ATTRIBUTE", std::string("1"));
        change.emptyTable = change.emptyTable || a.withEmptyTable;
    }
    void operator()(const SetSummary&) { notSupported("SET SUMMARY", d().storeName()); }
};

// The constraints the statement added, now named and resolved: PostgreSQL
// adds them; a CHECK or foreign key of a table in check-pending state is
// not checked against its rows (NOT VALID), as the engine checks them only
// at SET INTEGRITY.
void addConstraints(Executor& ex, const PlannedTable& next, const std::vector<std::string>& before, bool checkPending,
                    Change& change) {
    if (ex.onSqlite()) return;
    for (const PlannedConstraint& p : next.constraints) {
        if (std::find(before.begin(), before.end(), p.constraint.name) != before.end()) continue;
        const bool deferred = checkPending && (p.constraint.kind == ConstraintKind::Check ||
                                               p.constraint.kind == ConstraintKind::ForeignKey);
        change.native.push_back("ALTER TABLE " + ex.dialect().table(next.schema, next.name) + " ADD " +
                                constraintDdl(ex, next, p) + (deferred ? " NOT VALID" : ""));
    }
}

// SQLite's rebuild. A table that is the parent of a foreign key is not
// rebuilt: dropping it would run its children's ON DELETE actions, and
// SQLite turns foreign keys off only outside a transaction.
void rebuild(Executor& ex, const PlannedTable& current, const PlannedTable& next) {
    constexpr std::string_view kColumns[] = {"TABSCHEMA", "TABNAME"};
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_REFERENCES, kColumns,
                                                 {{"REFTABSCHEMA", next.schema}, {"REFTABNAME", next.name}}))
        if (textOf(r[0]) != next.schema || textOf(r[1]) != next.name)
            notSupported("ALTER TABLE that rebuilds " + next.schema + "." + next.name + ", the parent of a foreign key of " +
                             textOf(r[0]) + "." + textOf(r[1]),
                         ex.dialect().storeName());
    const StoreDialect& d = ex.dialect();
    PlannedTable rebuilt = next;
    rebuilt.name = derivedName("kvtr_", next.schema, next.name, "");
    std::string columns;
    for (const ColumnDefinition& c : current.columns)
        if (std::any_of(next.columns.begin(), next.columns.end(), [&](const ColumnDefinition& n) { return n.name == c.name; }))
            columns += (columns.empty() ? "" : ", ") + d.name(c.name);
    // The new table's text names its own columns and its parents: its name
    // is the only difference, and SQLite keeps the name it is renamed to.
    std::string ddl = tableDdl(ex, next);
    const std::string head = "CREATE TABLE " + d.table(next.schema, next.name);
    ddl.replace(0, head.size(), "CREATE TABLE " + d.table(rebuilt.schema, rebuilt.name));
    ex.backend(ddl);
    ex.backend("INSERT INTO " + d.table(rebuilt.schema, rebuilt.name) + " (" + columns + ") SELECT " + columns + " FROM " +
               d.table(next.schema, next.name));
    ex.backend("DROP TABLE " + d.table(next.schema, next.name));
    // The views over the table name it while it is gone: SQLite's own
    // rename would refuse them; the legacy rename leaves them be. The
    // setting is the connection's, outside the transaction.
    ex.backend("PRAGMA legacy_alter_table = ON");
    ex.onFailure([&ex] { (void)ex.session().execute("PRAGMA legacy_alter_table = OFF"); });
    ex.backend("ALTER TABLE " + d.table(rebuilt.schema, rebuilt.name) + " RENAME TO " + d.name(next.name));
    ex.backend("PRAGMA legacy_alter_table = OFF");
    recreateIndexes(ex, next.schema, next.name);
    makeTriggersAgain(ex, next.schema, next.name);
}

// The comments of the table's columns and constraints, which writing their
// rows again would lose.
struct Remarks {
    std::map<std::string, std::string> columns, constraints;
};

Remarks remarksOf(Executor& ex, const CatalogValues& table) {
    Remarks r;
    constexpr std::string_view kColumn[] = {"COLNAME", "REMARKS"};
    constexpr std::string_view kConstraint[] = {"CONSTNAME", "REMARKS"};
    for (const StoreRow& row : ex.catalog().select(Id::CATALOG_COLUMNS, kColumn, table))
        if (row[1]) r.columns[textOf(row[0])] = *row[1];
    for (const StoreRow& row : ex.catalog().select(Id::CATALOG_TABCONST, kConstraint, table))
        if (row[1]) r.constraints[textOf(row[0])] = *row[1];
    return r;
}

void restoreRemarks(Executor& ex, const CatalogValues& table, const Remarks& r) {
    for (const auto& [column, text] : r.columns) {
        CatalogValues named = table;
        named.emplace_back("COLNAME", column);
        ex.catalog().update(Id::CATALOG_COLUMNS, {{"REMARKS", text}}, named);
    }
    for (const auto& [constraint, text] : r.constraints) {
        CatalogValues named = table;
        named.emplace_back("CONSTNAME", constraint);
        ex.catalog().update(Id::CATALOG_TABCONST, {{"REMARKS", text}}, named);
    }
}

}  // namespace

void alterTable(Executor& ex, const AlterTable& s) {
    const std::string schema = ex.schemaOf(s.table);
    ex.requireUserSchema(schema);
    const TableRow row = ex.requireTable(schema, s.table.name);
    if (row.type != 'T') refuse(KVT_STORE_NOT_FOUND, {schema + "." + s.table.name, "TABLE"});
    const PlannedTable current = loadTable(ex, schema, s.table.name);
    PlannedTable next = current;
    Change change;
    CatalogValues options;
    std::vector<std::string> before;
    for (const PlannedConstraint& p : current.constraints) before.push_back(p.constraint.name);
    Alteration alteration{ex, next, change, options, row.status == 'C'};
    for (const TableAlteration& a : s.alterations) std::visit(alteration, a);
    // Checked as a new table would be; added constraints get their names.
    const bool structural = next.columns.size() != current.columns.size() || change.rebuild || !change.native.empty() ||
                            next.constraints.size() != current.constraints.size();
    if (structural) {
        next = planTable(ex, schema, current.name, next.columns, constraintsOf(next), current.options);
        next.remarks = current.remarks;
        addConstraints(ex, next, before, row.status == 'C', change);
        if (change.rebuild) {
            rebuild(ex, current, next);
        } else {
            // PostgreSQL changes no column type that a view reads.
            const std::vector<std::pair<std::string, std::string>> views =
                change.typeChanged ? dropBackendViewsOver(ex, schema, current.name)
                                   : std::vector<std::pair<std::string, std::string>>{};
            for (const std::string& sql : change.native) ex.backend(sql);
            makeBackendViewsAgain(ex, views);
        }
        const CatalogValues table = {{"TABSCHEMA", schema}, {"TABNAME", current.name}};
        const Remarks remarks = remarksOf(ex, table);
        forgetStructure(ex, schema, current.name);
        recordStructure(ex, next);
        restoreRemarks(ex, table, remarks);
    }
    if (change.emptyTable)
        ex.backend((ex.onSqlite() ? "DELETE FROM " : "TRUNCATE TABLE ") + ex.dialect().table(schema, current.name));
    if (!options.empty()) ex.catalog().update(Id::CATALOG_TABLES, options, {{"TABSCHEMA", schema}, {"TABNAME", current.name}});
}

}  // namespace kvt::sqlfront
