// The engine sort behind sqls.h. Rows are copied into chunks of sort memory
// as they come; when the memory is full the run is sorted (stable) and
// spilled to a file; at open the last run stays in memory, and the runs are
// merged by a loser tree, after intermediate passes that merge the oldest
// runs in groups while there are more runs than the memory has read buffers
// for. Runs keep their input order, so the merge, which prefers the earlier
// run among equal rows, keeps the sort stable.
//
// A run in memory is sorted as records of (prefix, row): the prefix is a
// number whose order is the first key part's order where it tells two rows
// apart (an integer, or eight bytes of a text). A stable radix sort orders
// the records by it; rows of equal prefix are ordered by the text's next
// eight bytes in the same way, and by the full key order only where no
// prefix tells them apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqls.h"
#include "sqlv.h"
#include "spillfile.h"

namespace kvt::sort {

class RunSource;

class EngineSort {
public:
    EngineSort(std::vector<SQLS_FIELD> fields, std::vector<SQLV_KEY_PART> parts, const SQLRXNLS* nls,
               size_t memoryBytes, std::string spillFolder);
    ~EngineSort();

    int insert(SQLD_VALUE* const* values);
    int open();
    // The next row in memory form (valid until the next call), or null at
    // the end; *rc gets a failure of a spill file.
    const uint8_t* next(int* rc);
    int fetchInto(SQLS_FETCH_COLUMN* area);

    uint32_t columns() const { return uint32_t(fields_.size()); }
    const std::vector<SQLS_FIELD>& fields() const { return fields_; }
    uint32_t spilledRuns() const { return spilledRuns_; }
    uint32_t mergePasses() const { return passes_; }
    bool opened() const { return opened_; }
    // Three-way order of two memory rows: negative, 0, positive.
    int order(const uint8_t* a, const uint8_t* b) const;
    // The first key part's prefix of a row (0 for all when the part makes none).
    uint64_t prefixOf(const uint8_t* row) const { return prefixKind_ ? prefixAt(row, 0, nullptr) : 0; }
    void sortMemory();
    const std::vector<int32_t>& fixedBytes() const { return fixed_; }
    size_t longestRow() const { return longestRow_; }

private:
    struct MemoryRow {
        uint64_t prefix;
        const uint8_t* row;
    };
    // The prefix of the first part's bytes from 8 x chunk on; *state gets
    // 1 for a null, 2 for a value with bytes past the chunk, else 0.
    uint64_t prefixAt(const uint8_t* row, uint32_t chunk, int* state) const;
    void sortRows(MemoryRow* rows, size_t n, uint32_t chunk);
    void settleTies(MemoryRow* rows, size_t n, uint32_t chunk);
    void radixSort(MemoryRow* rows, size_t n);

    uint8_t* allocate(size_t bytes);
    void clearMemory();
    int spill();
    int mergeGroup(size_t first, size_t count);
    int startMerge();

    std::vector<SQLS_FIELD> fields_;
    std::vector<SQLV_KEY_PART> parts_;
    SQLRXNLS nls_{};
    bool hasNls_ = false;
    size_t memoryBytes_;
    std::string spillFolder_;

    std::vector<int32_t> fixed_;  // fixedBytesOf(fields_)
    uint32_t keyColumns_ = 0;     // the columns a key comparison views
    size_t longestRow_ = 0;       // the longest row the fields make

    // The run in memory: chunks (kept from run to run) and the rows in them;
    // a row longer than a chunk has one of its own until the run spills.
    std::vector<std::unique_ptr<uint8_t[]>> chunks_, ownChunks_;
    size_t chunkSize_, chunkAt_ = 0, chunkUsed_ = 0, memoryUsed_ = 0;
    std::vector<MemoryRow> rows_, scratch_;
    int prefixKind_ = 0;  // how the first part makes a prefix (enginesort.cpp), 0 none
    bool prefixNullable_ = false;
    size_t memoryNext_ = 0;

    std::vector<std::unique_ptr<SpillFile>> runs_;  // spilled, oldest first
    std::vector<std::unique_ptr<RunSource>> sources_;
    struct Merge;
    std::unique_ptr<Merge> merge_;
    bool opened_ = false;
    uint32_t spilledRuns_ = 0, passes_ = 0;
};

// The sort behind a sort id (null for none).
EngineSort* engineSortOf(SQLS_SORT* sortId);

}  // namespace kvt::sort
