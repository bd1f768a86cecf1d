// The back end's CREATE TABLE of a planned table: every name through the
// dialect, every expression written from its tree.
#include "sqlfront.h"
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

// Any value without a case of its own is written as NO ACTION, so a new enumerator would need its
// own case here to be spelled otherwise.
std::string referentialAction(ReferentialAction a) {
    switch (a) {
        case ReferentialAction::Restrict: return "RESTRICT";
        case ReferentialAction::Cascade: return "CASCADE";
        case ReferentialAction::SetNull: return "SET NULL";
        default: return "NO ACTION";
    }
}

// Keeps the order given, which matters for keys: A and B give the dialect's names as (A, B), with
// no comma before the first.
std::string nameList(const StoreDialect& d, const std::vector<std::string>& names) {
    std::string out = "(";
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + d.name(names[i]);
    return out + ")";
}

// True only when the column is the whole primary key. For a key on (A, B) it is false for both,
// and a table without a primary key gives false too.
bool isAlonePrimaryKey(const PlannedTable& t, const std::string& column) {
    for (const PlannedConstraint& c : t.constraints)
        if (c.constraint.kind == ConstraintKind::PrimaryKey)
            return c.constraint.columns.size() == 1 && c.constraint.columns[0] == column;
    return false;
}

bool isIdentity(const ColumnDefinition& c) { return c.options.generated && c.options.generated->identity; }

}  // namespace

std::string columnDdl(Executor& ex, const PlannedTable& t, const ColumnDefinition& c) {
    const StoreDialect& d = ex.dialect();
    // A datalink under file link control has its files linked by a file
    // manager, which no store has; one without is a URL kept as text.
    if (c.options.datalink && c.options.datalink->control == LinkControl::File)
        notSupported("DATALINK ... FILE LINK CONTROL", d.storeName());
    // SQLite counts an identity only in the key that it spells INTEGER.
    const std::string type = isIdentity(c) && d.identityIsKey() ? "INTEGER" : d.columnType(c.type);
    std::string sql = d.name(c.name) + " " + type;
    if (c.options.generated) {
        const Generation& g = *c.options.generated;
        // Stays empty for a generation without an expression; otherwise columnsOf lets the
        // expression name the table's own columns.
        const std::string expression = g.expression ? d.expression(*g.expression, columnsOf(ex, t)) : "";
        sql += d.generation(c, isAlonePrimaryKey(t, c.name), expression);
        // Nothing may follow the generation text here, so NOT NULL, DEFAULT and the length check
        // are left out. tableDdl drops the PRIMARY KEY constraint under the same condition, so the
        // key has to come from that text.
        if (g.identity && d.identityIsKey()) return sql;
    }
    if (c.options.notNull) sql += " NOT NULL";
    if (c.options.defaultValue) {
        // DEFAULT written without a value takes the default of the column's type. The null column
        // writer fits because a default names no columns, and the parentheses are what SQLite
        // requires around a default that is an expression.
        const Expr value = c.options.defaultValue->value ? *c.options.defaultValue->value : StoreDialect::typeDefault(c.type);
        sql += " DEFAULT (" + d.expression(value, nullptr) + ")";
    }
    if (std::string check = d.lengthCheck(c); !check.empty()) sql += " " + check;
    return sql;
}

std::string constraintDdl(Executor& ex, const PlannedTable& t, const PlannedConstraint& p) {
    const StoreDialect& d = ex.dialect();
    const Constraint& c = p.constraint;
    std::string sql = "CONSTRAINT " + d.quoted(constraintName(t.schema, t.name, c.name)) + " ";
    switch (c.kind) {
        case ConstraintKind::PrimaryKey: return sql + "PRIMARY KEY " + nameList(d, c.columns);
        case ConstraintKind::Unique: return sql + "UNIQUE " + nameList(d, c.columns);
        case ConstraintKind::Check: return sql + "CHECK (" + d.expression(*c.check, columnsOf(ex, t)) + ")";
        case ConstraintKind::ForeignKey: {
            // SQLite names the parent in the child's own file.
            const std::string parent =
                ex.onSqlite() ? d.name(p.parentTable) : d.table(p.parentSchema, p.parentTable);
            // Child and parent columns pair by position: (A, B) REFERENCES P (X, Y) ties A to X
            // and B to Y. The parent fields must be resolved before this runs.
            return sql + "FOREIGN KEY " + nameList(d, c.columns) + " REFERENCES " + parent + " " +
                   nameList(d, p.parentColumns) + " ON DELETE " + referentialAction(c.onDelete) + " ON UPDATE " +
                   referentialAction(c.onUpdate);
        }
    }
    return sql;
}

ColumnWriter columnsOf(const Executor& ex, const PlannedTable& t) {
    return [&ex, &t](const std::vector<std::string>& names) -> std::optional<std::string> {
        // Only a bare column name is resolved; a qualified one such as T.A yields nullopt, as does
        // a name that the table lacks. The match is exact, including case.
        if (names.size() != 1) return std::nullopt;
        for (const ColumnDefinition& c : t.columns)
            if (c.name == names[0]) return ex.dialect().name(c.name);
        return std::nullopt;
    };
}

std::string constraintName(const std::string& schema, const std::string& table, const std::string& constraint) {
    return derivedName("kvtk_", schema, table, constraint);
}

std::string tableDdl(Executor& ex, const PlannedTable& t) {
    const StoreDialect& d = ex.dialect();
    std::string sql = "CREATE TABLE " + d.table(t.schema, t.name) + " (";
    bool keyInline = false;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDefinition& c = t.columns[i];
        // Once set by an identity column it stays set for the columns after it.
        keyInline = keyInline || (isIdentity(c) && d.identityIsKey());
        sql += (i ? ", " : "") + columnDdl(ex, t, c);
    }
    for (const PlannedConstraint& c : t.constraints) {
        // SQLite rejects a table with two PRIMARY KEY clauses, so the separate one is skipped when
        // the identity column carries the key.
        if (keyInline && c.constraint.kind == ConstraintKind::PrimaryKey) continue;
        // The comma is unconditional, as the columns come first: A, B and a key give (A ..., B
        // ..., CONSTRAINT ... PRIMARY KEY (A)).
        sql += ", " + constraintDdl(ex, t, c);
    }
    return sql + ")";
}

}  // namespace kvt::sqlfront
