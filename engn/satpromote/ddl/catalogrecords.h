// The records that the definition statements of source objects are built
// from: the catalog rows of tables, columns, view texts, indexes and table
// spaces, each list a count and a contiguous array in fetch order, taken
// from the layer's allocator (so that a test can make any allocation fail).
// Text fields are zero-terminated; their sizes count the terminator, and
// the readers refuse a value longer than its field rather than cut it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "promotetypes.h"

namespace satpromote::ddl {

// The longest names the promotion writes: 18 characters for tables,
// indexes, table spaces and columns of keys, 30 for schemas.
inline constexpr size_t kObjectNameSize = kNameSize;  // 19
inline constexpr size_t kSchemaNameSize = kSchemaSize;  // 31

// One catalog row of a table, view or alias (its fields by family in
// readers/tablereader.cpp).
struct TableEntry {
    char baseTable[kObjectNameSize];
    char baseSchema[33];
    int32_t columnCount;
    char dataCapture;
    char indexTableSpace[kObjectNameSize];
    char longTableSpace[kObjectNameSize];
    int32_t keyColumns;
    int32_t keyIndexId;
    char databaseName[12];
    int32_t tableId;
    char tableName[kObjectNameSize];
    char schema[kSchemaNameSize];
    char tableSpace[kObjectNameSize];
    int32_t tableSpaceId;
    char type;
    char audit;
};

struct ColumnEntry {
    int16_t codePage;
    char name[130];
    int16_t number;
    char defaultText[2002];
    int32_t length;
    char nulls;
    int32_t scale;
    int16_t scaleIsNull;
    char tableName[129];
    char tableSchema[129];
    char typeName[19];
    char typeSchema[129];
    char foreignKey[19];
    char label[21];
    int32_t ccsid;
    int16_t ccsidIsNull;
    int16_t keySequence;
};

struct ViewTextPiece {
    char creator[31];
    char name[21];
    int32_t number;
    char text[3601];
};
inline constexpr size_t kViewPieceLength = 3600;
inline constexpr size_t kLongViewTextSize = 65536;

struct IndexEntry {
    char uniqueRule;
    char indexType[5];
    char indexSchema[kSchemaNameSize];
    char tableSchema[kSchemaNameSize];
    char indexName[kObjectNameSize];
    char tableName[kObjectNameSize];
    char columns[321];
};

// A list: `count` entries at `entries` (null while there are none).
template <class Entry>
struct CatalogList {
    int32_t count;
    Entry* entries;
};
struct TableList : CatalogList<TableEntry> {};
struct ColumnList : CatalogList<ColumnEntry> {
    int32_t keyColumns;  // rows whose key sequence is not null
};
struct ViewTextList : CatalogList<ViewTextPiece> {};
struct IndexList : CatalogList<IndexEntry> {};

// One table space's catalog row (readers/tablespacereaders.cpp).
struct TableSpaceInfo {
    char name[19];
    char creator[31];
    char database[9];
    char bufferPool[9];
    int32_t partitions;
    char lockRule[2];
    char implicit;
    char dataSetPassword[31];
    char closeRule[2];
    char eraseRule[2];
    char compress[2];
    int32_t segmentSize;
    int32_t lockMaximum;
    char log[2];
    int32_t dataSetSize;
    char dataType;
    int32_t tableSpaceId;
    char nodeGroup[19];
    char tableSpaceType;
    int32_t extentSize;
    int32_t prefetchSize;
    char overhead[25];
    char transferRate[25];
    int32_t bufferPoolId;
};

// The lists' life: new ones are empty (null when there is no memory); a
// free takes an absent list; an append grows the array by one entry and
// answers 600 when it cannot.
TableList* newTableList();
void freeTableList(TableList* list);
ColumnList* newColumnList();
void freeColumnList(ColumnList* list);
ViewTextList* newViewTextList();
void freeViewTextList(ViewTextList* list);
IndexList* newIndexList();
void freeIndexList(IndexList* list);

int appendEntry(TableList& list, const TableEntry& entry);
int appendEntry(ColumnList& list, const ColumnEntry& entry);
int appendEntry(ViewTextList& list, const ViewTextPiece& entry);
int appendEntry(IndexList& list, const IndexEntry& entry);

}  // namespace satpromote::ddl
