// The virtual-table module kvtpage: a table of the page store as SQLite
// sees it. Its rows come from the data manager's scans (row-id order) or
// an index's key range; the rowid is the row id; inserts, updates and
// deletes go through the data manager, which keeps every index current.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "session.h"
#include "sqli.h"
#include "sqlvalues.h"

namespace kvt::part {
class RowPlacement;
}

namespace kvt::sql {

// One virtual table: the table's fixed descriptor for the session's agent.
struct PageTable {
    sqlite3_vtab base{};
    Session* session = nullptr;
    uint16_t poolId = 0, tableId = 0;
    SQLD_TCB* tcb = nullptr;
    std::vector<ColumnType> columns;
    std::vector<int> generated;  // column numbers of generated columns (by expression)
    int identity = -1;           // the identity column, -1 none
    bool identityAlways = false; // GENERATED ALWAYS: a value given is replaced
    int32_t sequence = 0;        // its sequence
    int64_t rows = 0;            // the estimate the plans are costed by
    // Where its rows live in a database over several nodes (null: here),
    // found at the first insert.
    std::shared_ptr<const kvt::part::RowPlacement> placement;
    bool placementKnown = false;
    // A changed row's values, kept from row to row (no allocations per row).
    struct {
        std::vector<EngineValue> held;
        std::vector<SQLD_VALUE> values;
        std::vector<SQLD_VALUE*> pointers;
    } scratch;
};

// The module's methods.
const sqlite3_module& pageModule();

// The column types of a descriptor's columns.
std::vector<ColumnType> columnTypesOf(const SQLD_TCB& tcb);

}  // namespace kvt::sql
