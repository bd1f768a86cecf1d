// The engine sort behind sqls.h. Rows are copied into chunks of sort memory
// as they come; when the memory is full the run is sorted (stable) and
// spilled to a file; at open the last run stays in memory, and the runs are
// merged by a loser tree, after intermediate passes that merge the oldest
// runs in groups while there are more runs than the memory has read buffers
// for. Runs keep their input order, so the merge, which prefers the earlier
// run among equal rows, keeps the sort stable.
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
    uint64_t prefixOf(const uint8_t* row) const;
    void sortMemory();

private:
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

    // The run in memory: chunks and the rows in them.
    std::vector<std::unique_ptr<uint8_t[]>> chunks_;
    size_t chunkSize_, chunkUsed_ = 0, memoryUsed_ = 0;
    // A row in memory with the order-keeping prefix of its first key part
    // (0 for all when the part has none): most comparisons end on it.
    struct MemoryRow {
        uint64_t prefix;
        const uint8_t* row;
    };
    std::vector<MemoryRow> rows_;
    int prefixKind_ = 0;  // how the first part makes a prefix (enginesort.cpp), 0 none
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
