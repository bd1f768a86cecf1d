// What the partitioning sub-agent keeps beside the data path: the row count
// of every hash bucket, and the two files written from it at the end of a
// run, the distribution file (one count a line) and, when analysing, a map
// balanced over the output partitions by those counts.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlofile.h"
#include "sqluCSection.h"
#include "sqlusPartInfo.h"

class sqluNodeArray;

#define SQLUS_BUCKETS SQLUS_PINFO_MAP_ENTRIES
#define SQLUS_OUTPUT_MAX 1000
#define SQLUS_OUTPUT_RECEIVES 0x2  // membership: the partition takes output

#define SQLUS_RC_MAPFILE_OPEN (-6550)
#define SQLUS_RC_MAPFILE_WRITE (-6551)
#define SQLUS_RC_DISTFILE (-2708)
#define SQLUS_WRITEVALUES_LINE 255

// The output partitions of a partitioning sub-agent: the table
// description's list, whose membership bit 0x2 marks a partition that
// receives output, and the output stream of each partition (its position in
// the list, or -1).
struct sqlusOutputIndex {
    int32_t slot[SQLUS_OUTPUT_MAX] = {};

    // Rebuilt from `list`: every partition -1 but those that take output.
    void build(const sqluNodeArray* list);
    int32_t slotOf(int32_t node) const { return node >= 0 && node < SQLUS_OUTPUT_MAX ? slot[node] : -1; }
};

// Opens a file of the user's for writing from its start: created 0600 (0644
// when `readableByAll`), an existing one emptied, never through a link. 0 or
// the file layer's code.
int sqlusOpenUserFile(const char* name, int32_t readableByAll, SQLO_FHANDLE* handle);

// 4096 values of `width` bytes (2: 16-bit, 4: 32-bit, unsigned) as decimals,
// `perLine` a line: each followed by a blank, or by a newline when it ends a
// line; a line goes out once complete, the unfinished rest at the end. 0 or
// the write's code.
int sqlusWriteValues(SQLO_FHANDLE file, uint32_t perLine, uint32_t width, const void* values);

class sqlusBucketCounts final : public sqluCSection {
public:
    void iResetMembers() override;
    // The counting-stopped flag is the only member that travels: the counts
    // stay on the partition and reach the user through the files.
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &stopped); }

    // Counts one row of `bucket` (the caller applies the counting rule).
    void add(uint32_t bucket) { table[bucket & (SQLUS_BUCKETS - 1)].count += 1; }
    uint32_t countOf(uint32_t bucket) const { return table[bucket].count; }

    // The end-of-run files. `writeMap`: the balanced map over `outputs` into
    // `mapName` (-6550 when it cannot be opened, -6551 when it cannot be
    // written); `writeDistribution`: the counts (the balancing's when the
    // map was built) into `distName` (-2708). The name that failed is the
    // token of `ca`. 0 or the first failure; everything opened is closed.
    int writeFiles(bool writeMap, bool writeDistribution, const sqluNodeArray* outputs, const char* mapName,
                   const char* distName, int32_t readableByAll, struct sqlca* ca);

    sqlusBucketCount table[SQLUS_BUCKETS] = {};
    int32_t stopped = 0;

private:
    int writeMapFile(const sqluNodeArray* outputs, const char* mapName, int32_t readableByAll, uint32_t* counts,
                     struct sqlca* ca);
};
