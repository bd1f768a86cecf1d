// The partitioning information the coordinator builds for the sub-agents:
// the 4096-entry map (the catalog's, or a user's map file), the key
// columns' descriptors, and the partition file header text rendered from
// them; and the balancing that builds a new map spreading observed rows
// evenly over the partitions.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"

class sqlusPartCacheEntry;
class sqluTableInfo;

#define SQLUS_PINFO_MAP_ENTRIES 4096
#define SQLUS_PINFO_MAX_KEYS 500
#define SQLUS_PINFO_NAME_BYTES 129
#define SQLUS_PINFO_ROUTINE "SQLUSDFH"
#define SQLUS_PINFO_SOURCE "sqlusPartInfo"
#define SQLUS_MAPFILE_OPEN_FAILED (-2705)
#define SQLUS_MAPFILE_READ_FAILED (-2729)
// A map file is read whole up to this size; 4096 numbers of 11 characters
// with CR LF between them take less.
#define SQLUS_MAPFILE_MAX_BYTES (1024 * 1024)
#define SQLUS_MAPFILE_MAX_TOKEN 11
#define SQLUS_PDB_MARKER "===PDB==="

struct sqlusKeyDescriptor {
    int16_t type;     // the SQL type, odd: nullable
    uint16_t length;  // DECIMAL: the precision in the low byte, the scale in the high one
};

class sqlusPartInfo {
public:
    // The text buffer of the header being rendered.
    SQLO_MEM_POOL pool = nullptr;
    char* text = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    // The header's first line: 0 here, the partition-file writer's own node later.
    int16_t node = 0;
    uint16_t mapBytes = 0;
    int16_t map[SQLUS_PINFO_MAP_ENTRIES] = {};
    uint16_t keyCount = 0;
    sqlusKeyDescriptor keys[SQLUS_PINFO_MAX_KEYS] = {};
    char names[SQLUS_PINFO_MAX_KEYS][SQLUS_PINFO_NAME_BYTES] = {};
    int16_t positions[SQLUS_PINFO_MAX_KEYS][2] = {};

    // The map (the catalog's, or the file's over the catalog's) and the key
    // descriptors of the catalog's key columns with their cache entries
    // (one per key; null: no positions). `fileType` '4' keeps the second
    // position. 0, -2705 or -2729 (sqlca set, routine "SQLUSDFH").
    int sqlusReadPartMapFile(const sqlusPartCacheEntry* entries, sqluTableInfo* catalog, char fileType,
                             const char* mapFile, struct sqlca* ca);
    // The header text appended to the text buffer: 0 or -3011.
    int writeHeaderText();
    // Appends to the text buffer, growing it from the pool: 0 or -3011.
    int appendText(const char* bytes, uint32_t length);
    void freeText();
    // Whether the key count a sender gave can be taken.
    bool keyCountIsValid() const { return keyCount <= SQLUS_PINFO_MAX_KEYS; }
};

// The text of a map file: true when it holds exactly 4096 numbers of 0 to
// 999 (base-detecting, at most 11 characters each, separated by blanks, CR
// and LF), which are in `map`; false leaves `map` partly written.
bool sqlusParseMapText(const char* data, size_t length, int16_t* map);
// A map file's 4096 numbers into `map`: 0, or -2705 / -2729 with the sqlca set.
int sqlusReadMapFileNumbers(const char* path, int16_t* map, struct sqlca* ca);

// The balancing records.
struct sqlusBucketCount {
    int16_t bucket;
    uint32_t count;
};
struct sqlusNodeTotal {
    int16_t node;
    uint32_t total;
    sqlusNodeTotal* next;
};
#define SQLUS_BALANCE_CAP 4000000000u

// A new map from 4096 bucket counts over the node list (its head is moved
// as the totals grow): the buckets by count, largest first, each to the
// node with the smallest total; empty buckets round robin. `counts` and
// `newMap` (4096 entries each) are zeroed by the caller. Always 0.
int sqlusBalanceMap(sqlusBucketCount* buckets, sqlusNodeTotal** nodes, uint32_t* counts, int16_t* newMap);
