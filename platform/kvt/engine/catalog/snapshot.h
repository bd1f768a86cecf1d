// One immutable picture of a database's catalog: its tables by id and by
// name with their columns and indexes, its table spaces, buffer pools and
// schemas, and every stored row with its row id (the DDL executor finds the
// rows it changes here). A DDL unit writes the catalog's pages, reads them
// into a new snapshot and publishes it whole (Catalog::publish); a reader
// keeps the snapshot it took, so it never sees half a DDL.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogpages.h"

namespace kvt::catalog {

struct ColumnInfo {
    std::string name;
    uint16_t type = 0;      // valuetypes.def
    int64_t length = 0;     // characters, bytes, the precision of DECIMAL; 0 for a fixed type
    int16_t scale = 0;
    bool nullable = true;
    bool compress = false;  // COMPRESS SYSTEM DEFAULT
    bool forBitData = false;
    bool identity = false;
    char generated = ' ';   // A always, D by default
    bool logged = true;     // a LOB's LOGGED
    bool compact = false;   // a LOB's COMPACT
    int16_t dimension = 0;  // its place among the table's dimensions, from 1; 0 none
    std::optional<std::string> defaultText;
    std::string expression; // a generated column's AS (expression)
};

struct IndexInfo {
    std::string schema, name;
    char uniqueRule = 'D';
    uint16_t indexId = 0;
    uint16_t poolId = 0;
    std::vector<std::pair<std::string, char>> columns;  // the name, A / D / I
};

struct TableInfo {
    std::string schema, name, definer, remarks;
    std::string tableSpace, indexTableSpace, longTableSpace;
    uint16_t poolId = 0, tableId = 0;
    bool valueCompression = false;
    uint32_t pageState = 0;  // SQLD_TCB_LOAD_PENDING, SQLD_TCB_ONLINE_LOAD
    char status = 'N';       // N normal, C check pending
    std::string constChecked;
    int16_t percentFree = -1;
    std::vector<ColumnInfo> columns;
    std::vector<IndexInfo> indexes;
    int32_t identitySequence = 0;  // SEQID of its identity column's sequence, 0 none
    // Its LOB and long-field columns, its dimensions' columns in their order,
    // and per column the LOB entry of its
    // descriptor (describeColumnLists), which the descriptor points into.
    std::vector<uint16_t> lobColumnList, longColumnList, dimensionColumns;
    std::vector<SQLD_LOB_COLUMN> lobColumns;
    uint32_t rowId = 0;            // its row of TABLES: the catalog-row lock's name
    std::vector<uint16_t> partitionKey;  // its partitioning key's columns (places in columns), in key order
};

struct ContainerInfo {
    std::string name;
    char type = 'P';  // P path, F file, D device
    int64_t pages = 0;
};

struct TableSpaceInfo {
    std::string name;
    uint16_t id = 0;
    char managedBy = 'S';
    char dataType = 'A';
    uint32_t pageSize = 4096, extentSize = 32, prefetchSize = 32;
    uint16_t bufferPoolId = 1;
    std::string nodeGroup;  // its database partition group
    std::vector<ContainerInfo> containers;
};

// A database partition group: its nodes in ascending order and its map of
// 4096 buckets (partitionmaps.h).
struct PartitionGroupInfo {
    std::string name;
    int16_t mapId = 0;
    std::vector<uint16_t> nodes;
    std::vector<uint16_t> map;
};

struct BufferPoolInfo {
    std::string name;
    uint16_t id = 0;
    int64_t pages = 0;
    uint32_t pageSize = 4096;
};

// A stored row of a catalog table.
struct StoredRow {
    uint32_t rid = 0;
    Row values;
};

class Snapshot {
public:
    using Key = std::pair<uint16_t, uint16_t>;  // pool, table

    const TableInfo* table(uint16_t pool, uint16_t tableId) const;
    std::shared_ptr<const TableInfo> shared(uint16_t pool, uint16_t tableId) const;
    const TableInfo* table(const std::string& schema, const std::string& name) const;
    const TableSpaceInfo* tableSpace(const std::string& name) const;
    const TableSpaceInfo* tableSpace(uint16_t id) const;
    const BufferPoolInfo* bufferPool(const std::string& name) const;
    const BufferPoolInfo* bufferPool(uint16_t id) const;
    bool hasSchema(const std::string& name) const { return schemas.count(name) != 0; }
    const PartitionGroupInfo* group(const std::string& name) const;
    // The group of a table's table space (null when the catalog names none).
    const PartitionGroupInfo* groupOf(const TableInfo& table) const;
    // The stored rows of a catalog table.
    const std::vector<StoredRow>& rows(CatalogTableId id) const;

    std::map<Key, std::shared_ptr<const TableInfo>> tables;
    std::map<std::pair<std::string, std::string>, Key> tableNames;
    std::map<std::string, TableSpaceInfo> tableSpaces;
    std::map<std::string, BufferPoolInfo> bufferPools;
    std::map<std::string, std::string> schemas;  // name, definer
    std::map<std::string, PartitionGroupInfo> groups;
    std::vector<std::vector<StoredRow>> stored;  // by page table, in pageTables() order
};

// Builds the snapshot of the rows read from the pages; a fault (a row that
// names a type outside valuetypes.def, a table space or table missing) is
// written into `why` and answers null.
std::shared_ptr<const Snapshot> buildSnapshot(std::vector<std::vector<StoredRow>> stored, std::string* why);

}  // namespace kvt::catalog
