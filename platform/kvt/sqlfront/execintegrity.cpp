// SET INTEGRITY: the check-pending state of a table is catalog state
// (TABLES STATUS 'C', CONST_CHECKED 'N' for foreign keys and checks).
// IMMEDIATE CHECKED runs the table's check and foreign-key conditions as
// queries: a violating row fails the statement (-545, -530) and leaves the
// table check pending, or with FOR EXCEPTION is moved into the exception
// table; IMMEDIATE UNCHECKED takes the table out of the state without
// looking ('U').
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// The places in CONST_CHECKED of the kinds of constraint.
constexpr size_t kForeignKeys = 0;
constexpr size_t kChecks = 1;

std::string constChecked(Executor& ex, const std::string& schema, const std::string& table) {
    constexpr std::string_view kColumns[] = {"CONST_CHECKED"};
    const std::optional<StoreRow> r =
        ex.catalog().first(Id::CATALOG_TABLES, kColumns, {{"TABSCHEMA", schema}, {"TABNAME", table}});
    std::string flags = r ? textOf((*r)[0]) : "";
    flags.resize(32, 'Y');
    return flags;
}

void setState(Executor& ex, const std::string& schema, const std::string& table, char status,
              std::initializer_list<std::pair<size_t, char>> flags) {
    std::string checked = constChecked(ex, schema, table);
    for (const auto& [place, flag] : flags) checked[place] = flag;
    ex.catalog().update(Id::CATALOG_TABLES, {{"STATUS", std::string(1, status)}, {"CONST_CHECKED", checked}},
                        {{"TABSCHEMA", schema}, {"TABNAME", table}});
}

size_t placeOf(IntegrityCheck c) {
    switch (c) {
        case IntegrityCheck::ForeignKey: return kForeignKeys;
        case IntegrityCheck::Check: return kChecks;
        case IntegrityCheck::DatalinkReconcilePending: return 2;
        case IntegrityCheck::Summary: return 3;
        case IntegrityCheck::GeneratedColumn: return 4;
    }
    return kChecks;
}

// The condition under which a row of the table violates the constraint:
// a check that is false (not unknown), a foreign key whose columns are all
// given and that no parent row has.
std::string violation(Executor& ex, const PlannedTable& t, const PlannedConstraint& p) {
    const StoreDialect& d = ex.dialect();
    const Constraint& c = p.constraint;
    if (c.kind == ConstraintKind::Check) return "NOT (" + d.expression(*c.check, columnsOf(ex, t)) + ")";
    std::string given, matches;
    for (size_t i = 0; i < c.columns.size(); ++i) {
        const std::string child = "kvt_child." + d.name(c.columns[i]);
        given += (i ? " AND " : "") + child + " IS NOT NULL";
        matches += (i ? " AND " : "") + std::string("kvt_parent.") + d.name(p.parentColumns[i]) + " = " + child;
    }
    return given + " AND NOT EXISTS (SELECT 1 FROM " + d.table(p.parentSchema, p.parentTable) + " kvt_parent WHERE " +
           matches + ")";
}

// The exception table of a table, when the statement names one.
const ExceptionTable* exceptionFor(const SetIntegrity& s, const std::string& schema, const ObjectName& table,
                                   const Executor& ex) {
    for (const ExceptionTable& e : s.exceptions)
        if (ex.schemaOf(e.table) == schema && e.table.name == table.name) return &e;
    return nullptr;
}

void checkTable(Executor& ex, const SetIntegrity& s, const ObjectName& name) {
    const std::string schema = ex.schemaOf(name);
    const PlannedTable t = loadTable(ex, schema, name.name);
    const StoreDialect& d = ex.dialect();
    // The table under the name its conditions use for it.
    const std::string table = d.table(schema, name.name) + " AS kvt_child";
    const ExceptionTable* exception = exceptionFor(s, schema, name, ex);
    for (const PlannedConstraint& p : t.constraints) {
        const ConstraintKind kind = p.constraint.kind;
        if (kind != ConstraintKind::Check && kind != ConstraintKind::ForeignKey) continue;
        const std::string where = violation(ex, t, p);
        if (exception) {
            // The violating rows move: the exception table's first columns are the table's.
            const std::string target = d.table(ex.schemaOf(exception->exceptionTable), exception->exceptionTable.name);
            ex.requireTable(ex.schemaOf(exception->exceptionTable), exception->exceptionTable.name);
            std::string columns;
            for (const ColumnDefinition& c : t.columns) columns += (columns.empty() ? "" : ", ") + d.name(c.name);
            ex.backend("INSERT INTO " + target + " (" + columns + ") SELECT " + columns + " FROM " + table + " WHERE " + where);
            ex.backend("DELETE FROM " + d.table(schema, name.name) + " AS kvt_child WHERE " + where);
            continue;
        }
        if (!ex.catalog().query("SELECT 1 FROM " + table + " WHERE " + where + " LIMIT 1", {}).empty())
            refuse(kind == ConstraintKind::Check ? KVT_STORE_CHECK_VIOLATION : KVT_STORE_REFERENCE_VIOLATION,
                   {p.constraint.name, schema + "." + name.name});
    }
    setState(ex, schema, name.name, 'N', {{kForeignKeys, 'Y'}, {kChecks, 'Y'}});
}

}  // namespace

void setIntegrity(Executor& ex, const SetIntegrity& s) {
    for (const ObjectName& name : s.tables) {
        const std::string schema = ex.schemaOf(name);
        ex.requireUserSchema(schema);
        const TableRow t = ex.requireTable(schema, name.name);
        if (t.type != 'T') refuse(KVT_STORE_NOT_FOUND, {schema + "." + name.name, "TABLE"});
        switch (s.mode) {
            case IntegrityMode::Off: setState(ex, schema, name.name, 'C', {{kForeignKeys, 'N'}, {kChecks, 'N'}}); break;
            case IntegrityMode::ImmediateChecked: checkTable(ex, s, name); break;
            case IntegrityMode::ImmediateUnchecked: {
                std::string checked = constChecked(ex, schema, name.name);
                if (s.unchecked.empty()) {
                    checked[kForeignKeys] = checked[kChecks] = 'U';
                } else {
                    for (IntegrityCheck c : s.unchecked) checked[placeOf(c)] = 'U';
                }
                ex.catalog().update(Id::CATALOG_TABLES, {{"STATUS", std::string("N")}, {"CONST_CHECKED", checked}},
                                    {{"TABSCHEMA", schema}, {"TABNAME", name.name}});
                break;
            }
            case IntegrityMode::DatalinkReconcilePending:
                notSupported("SET INTEGRITY ... TO DATALINK RECONCILE PENDING", ex.dialect().storeName());
        }
    }
}

}  // namespace kvt::sqlfront
