// A table as the executor plans it from a statement or reads it back from
// the catalog: its columns, its constraints (each named, each foreign key
// with its parent resolved) and its options. CREATE TABLE plans one and
// writes it; the SQLite table rebuild of ALTER TABLE reads one, changes it
// and writes it again; LIKE reads one for its columns.
#pragma once

#include <string>
#include <vector>

#include "ddlast.h"
#include "executor.h"

namespace kvt::sqlfront {

struct PlannedConstraint {
    Constraint constraint;  // named
    // A foreign key's parent: its table and the key it references.
    std::string parentSchema;
    std::string parentTable;
    std::string parentKey;
    std::vector<std::string> parentColumns;
};

struct PlannedTable {
    std::string schema;
    std::string name;
    std::vector<ColumnDefinition> columns;
    std::vector<PlannedConstraint> constraints;
    TableOptions options;
    TableSpaceRow tableSpace;
    std::string remarks;
};

// The catalog's LOCKSIZE of a table: 'R' row, 'T' table.
inline char lockSizeCode(LockSize size) { return size == LockSize::Table ? 'T' : 'R'; }

// Checks and resolves a new table: columns named once (-612), keys and
// conditions on its columns (-205), primary-key columns NOT NULL (-542),
// one primary key, constraint names once (-601), foreign keys' parents and
// keys (-204, -573), table spaces (-204). Unnamed constraints get names.
PlannedTable planTable(Executor& ex, const std::string& schema, const std::string& name,
                       std::vector<ColumnDefinition> columns, const std::vector<Constraint>& tableConstraints,
                       const TableOptions& options);

// The writer of a table's own column names in its conditions and
// expressions (the table and executor must outlive it).
ColumnWriter columnsOf(const Executor& ex, const PlannedTable& table);

// A column's and a constraint's clause of the back end's CREATE TABLE or
// ALTER TABLE ... ADD.
std::string columnDdl(Executor& ex, const PlannedTable& table, const ColumnDefinition& column);
std::string constraintDdl(Executor& ex, const PlannedTable& table, const PlannedConstraint& constraint);

// The back end's CREATE TABLE of a planned table.
std::string tableDdl(Executor& ex, const PlannedTable& table);

// The back-end name of a constraint (unique in its schema on both stores).
std::string constraintName(const std::string& schema, const std::string& table, const std::string& constraint);

// The catalog rows of a new table: TABLES, COLUMNS, the constraint tables,
// the indexes of its keys and the creator's TABAUTH row.
void recordTable(Executor& ex, const PlannedTable& table);
// The rows of its columns and constraints and the counts of TABLES (the
// table's row there exists), and their removal: what ALTER TABLE writes
// again from the changed table.
void recordStructure(Executor& ex, const PlannedTable& table);
void forgetStructure(Executor& ex, const std::string& schema, const std::string& name);
// Its COLUMNS rows alone (a view's columns too).
void recordColumns(Executor& ex, const PlannedTable& table);
// The TABAUTH row of the table's or view's maker: control and every
// privilege with the grant option.
void recordOwnerPrivileges(Executor& ex, const std::string& schema, const std::string& name);
// Removes every catalog row that names the table (its constraints,
// indexes, privileges, triggers), not the views over it.
void forgetTable(Executor& ex, const std::string& schema, const std::string& name);

// A table as the catalog holds it.
PlannedTable loadTable(Executor& ex, const std::string& schema, const std::string& name);

// The text that the catalog keeps of a column's default ("" when it has
// none), and the trees read back from the catalog's texts: a default, and
// a condition or expression in its parentheses.
std::string defaultText(const ColumnDefinition& column);
// A column's LENGTH and CODEPAGE as the catalog's COLUMNS rows give them.
int64_t catalogLength(const DataType& type);
int64_t codePageOf(const DataType& type);
std::optional<Expr> parseDefault(const std::string& text);
Expr parseCondition(const std::string& parenthesised);

}  // namespace kvt::sqlfront
