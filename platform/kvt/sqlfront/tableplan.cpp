// Planning a new table: the checks the engine makes of its columns and
// constraints, the names of its unnamed constraints, and the parents of
// its foreign keys.
#include <algorithm>
#include <set>

#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

// Turns the columns, constraints and options of a new table into a PlannedTable, or stops at the
// first rule they break. planTable fills the columns, gathers and names the constraints, checks
// each against the columns, and only then resolves the foreign keys, because a table that refers
// to itself takes its parent keys from the plan being built. The code after a refuse call counts
// on it not returning: pointers and iterators are used there without another test. findColumn
// accepts an equal name or one that the dialect says meets it, and gives null when there is none.
const ColumnDefinition* findColumn(const Executor& ex, const std::vector<ColumnDefinition>& columns,
                                   const std::string& name) {
    for (const ColumnDefinition& c : columns)
        if (c.name == name || ex.dialect().meet(c.name, name)) return &c;
    return nullptr;
}

// An empty list passes, so this can be called for constraints without columns and for a
// partitioning key left out. The first missing name in list order is the one reported.
void requireColumns(const Executor& ex, const PlannedTable& t, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (!findColumn(ex, t.columns, n)) refuse(KVT_STORE_COLUMN_NOT_FOUND, {n, t.schema + "." + t.name});
}

// The columns that an expression names, each once, in the order met.
void columnsNamed(const Expr& e, std::vector<std::string>& out) {
    // Only the last part of a qualified name is kept, so T.A and A give one entry, A.
    if (e.kind == ExprKind::Column && std::find(out.begin(), out.end(), e.names.back()) == out.end())
        out.push_back(e.names.back());
    for (const Expr& o : e.operands) columnsNamed(o, out);
}

// Takes copies because it sorts them. Order does not matter but repeats do: (B, A) equals (A, B),
// while (A, A) differs from (A).
bool sameColumns(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// The parent key of a foreign key: the named columns, or the parent's
// primary key; it must be the parent's primary key or a unique key.
void resolveParent(Executor& ex, const PlannedTable& child, PlannedConstraint& fk) {
    Constraint& c = fk.constraint;
    // An unqualified parent is looked for under the authorization ID, not the child's schema: for
    // ADM.T planned under JOE, REFERENCES P means JOE.P.
    fk.parentSchema = c.references.schema.empty() ? ex.authorizationId() : c.references.schema;
    fk.parentTable = c.references.name;
    // The table being planned is taken from the plan itself, so it skips the catalog lookup and
    // the checks on type and schema.
    const bool self = fk.parentSchema == child.schema && fk.parentTable == child.name;
    if (!self) {
        const TableRow parent = ex.requireTable(fk.parentSchema, fk.parentTable);
        if (parent.type != 'T') refuse(KVT_STORE_NO_PARENT_KEY, {c.name, fk.parentSchema + "." + fk.parentTable});
        if (fk.parentSchema != child.schema && !ex.dialect().foreignKeysAcrossSchemas())
            notSupported("FOREIGN KEY to a table of another schema", ex.dialect().storeName());
    }
    // The parent's keys: the statement's own for a table that refers to itself.
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;  // constraint, columns
    if (self) {
        for (const PlannedConstraint& k : child.constraints)
            if (k.constraint.kind == ConstraintKind::PrimaryKey || k.constraint.kind == ConstraintKind::Unique)
                keys.emplace_back(k.constraint.name, k.constraint.columns);
    } else {
        const PlannedTable parent = loadTable(ex, fk.parentSchema, fk.parentTable);
        for (const PlannedConstraint& k : parent.constraints)
            if (k.constraint.kind == ConstraintKind::PrimaryKey || k.constraint.kind == ConstraintKind::Unique)
                keys.emplace_back(k.constraint.name, k.constraint.columns);
        // Keys before unique constraints: the primary key answers an omitted list.
        std::stable_partition(keys.begin(), keys.end(), [&](const auto& k) {
            // The list holds names without kinds, so the kind is found again by constraint name.
            // The stable partition leaves the unique keys in their order.
            return std::any_of(parent.constraints.begin(), parent.constraints.end(), [&](const PlannedConstraint& p) {
                return p.constraint.name == k.first && p.constraint.kind == ConstraintKind::PrimaryKey;
            });
        });
    }
    // The test for no keys guards front(). What is wanted stays empty only when the list is
    // omitted and the parent has no key, which is refused below.
    const std::vector<std::string> wanted =
        c.referencedColumns.empty() ? (keys.empty() ? std::vector<std::string>{} : keys.front().second) : c.referencedColumns;
    const auto match = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return sameColumns(k.second, wanted); });
    if (wanted.empty() || match == keys.end()) refuse(KVT_STORE_NO_PARENT_KEY, {c.name, fk.parentSchema + "." + fk.parentTable});
    if (wanted.size() != c.columns.size()) refuse(KVT_STORE_NO_PARENT_KEY, {c.name, fk.parentSchema + "." + fk.parentTable});
    fk.parentKey = match->first;
    // Keeps the order of the wanted list, not the key's, to pair with the child's columns by
    // position: (X, Y) REFERENCES P (B, A) on a key (A, B) pairs X with B and Y with A.
    fk.parentColumns = wanted;
}

}  // namespace

PlannedTable planTable(Executor& ex, const std::string& schema, const std::string& name,
                       std::vector<ColumnDefinition> columns, const std::vector<Constraint>& tableConstraints,
                       const TableOptions& options) {
    PlannedTable t;
    t.schema = schema;
    t.name = name;
    t.options = options;
    // Compares pairs rather than using a set, since meet is the dialect's own relation between two
    // names. The later column of a clash is reported.
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (columns[i].name == columns[j].name || ex.dialect().meet(columns[i].name, columns[j].name))
                refuse(KVT_STORE_COLUMN_EXISTS, {columns[i].name});
    t.columns = std::move(columns);

    // The columns' own constraints, then the table's, in the order written.
    std::vector<Constraint> all;
    for (ColumnDefinition& c : t.columns) {
        for (Constraint& k : c.options.constraints) all.push_back(std::move(k));
        // The constraints were moved out, so the emptied shells must go; from here on they live
        // only in the plan's constraints.
        c.options.constraints.clear();
    }
    all.insert(all.end(), tableConstraints.begin(), tableConstraints.end());
    std::set<std::string> names;
    for (Constraint& c : all) {
        // Generated names enter the same set as written ones, so a clash between the two is
        // refused as well.
        if (c.name.empty()) c.name = ex.generatedName();
        if (!names.insert(c.name).second) refuse(KVT_STORE_EXISTS, {c.name, "CONSTRAINT"});
        t.constraints.push_back(PlannedConstraint{std::move(c), "", "", "", {}});
    }
    bool primary = false;
    for (PlannedConstraint& p : t.constraints) {
        const Constraint& c = p.constraint;
        requireColumns(ex, t, c.columns);
        if (c.kind == ConstraintKind::PrimaryKey) {
            if (primary) refuse(KVT_STORE_SECOND_PRIMARY_KEY, {schema + "." + name});
            primary = true;
        }
        if (c.kind == ConstraintKind::PrimaryKey || c.kind == ConstraintKind::Unique)
            for (const std::string& k : c.columns) {
                // Not null here: requireColumns has already found every column of this constraint.
                const ColumnDefinition* column = findColumn(ex, t.columns, k);
                // An identity column may be in a key without NOT NULL.
                const bool identity = column->options.generated && column->options.generated->identity;
                if (!column->options.notNull && !identity) refuse(KVT_STORE_NULLABLE_KEY, {k});
            }
        if (c.kind == ConstraintKind::Check) {
            std::vector<std::string> named;
            columnsNamed(*c.check, named);
            requireColumns(ex, t, named);
        }
    }
    // A second pass, so that a self-referring key can use a key written after it, with all names
    // given and all key columns checked.
    for (PlannedConstraint& p : t.constraints)
        if (p.constraint.kind == ConstraintKind::ForeignKey) resolveParent(ex, t, p);
    requireColumns(ex, t, options.partitioningKey);
    // These two may stay empty; only the table's own space below falls back to a default.
    for (const std::string* space : {&options.indexTableSpace, &options.longTableSpace})
        if (!space->empty()) ex.requireTableSpace(*space);
    t.tableSpace = ex.requireTableSpace(options.tableSpace.empty() ? kDefaultTableSpace : options.tableSpace);
    return t;
}

}  // namespace kvt::sqlfront
