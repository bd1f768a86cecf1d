// sqluiirp: the front of an IXF file (header, table and column records)
// read into the work area, whose per-column arrays (sqluiirpAlloc) and
// data areas (sqluiirpColumns) are made here too.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace {

using namespace ixf;

// Builds and releases the work area of an IXF reader and drives the reading of a file's front. For
// a first file, control passes through context, first buffer, header record, table record,
// per-column arrays, column records and last the buffers, because each step needs counts or
// descriptions set before it; a resumed call enters this chain further down. For a later file only
// the data areas and the null indicators are made anew. All memory is chained into the context, so
// an error path just returns its code and leaves the freeing to sqluiirpFree.
constexpr const char* kRoutine = "SQLUIIRP";
constexpr int32_t kNoInput = -3025;
constexpr int32_t kTooManyColumns = -3077;
constexpr uint32_t kPoolId = 59;

// Every block of a context carries a link to the one taken before it, so
// that the context frees them all.
struct alignas(16) BlockHead {
    // The 16-byte alignment makes this header 16 bytes long, so the data behind it keeps the
    // block's alignment up to that boundary.
    BlockHead* next;
};

// A zero-filled block of `size` bytes from the pool, chained into the
// context's blocks, or null.
void* cleared(Uiiwa* wa, SQLO_MEM_POOL pool, size_t size) {
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(BlockHead) + size, 0, &block) != 0) return nullptr;
    auto* head = static_cast<BlockHead*>(block);
    head->next = static_cast<BlockHead*>(wa->blocks);
    wa->blocks = head;
    // Callers rely on the zeros: a null pointer, a zero count or a zero size means "not set yet"
    // in the arrays made from these blocks.
    std::memset(head + 1, 0, size);
    return head + 1;
}

// On failure *out is null and only the diagnostic log has an entry; the message to the user is
// left to the caller, which has the Reporter.
template <typename T>
bool allocate(Uiiwa* wa, SQLO_MEM_POOL pool, size_t count, T** out) {
    *out = static_cast<T*>(cleared(wa, pool, count * sizeof(T)));
    if (*out) return true;
    (void)sqluReportErrToDiag("Failed Memory Allocation", SQLU_SQLCODE_NO_MEMORY,
                              static_cast<intptr_t>(count * sizeof(T)), __LINE__, "sqluiirp");
    return false;
}

// Carves the areas of `sizes` from blocks of at most 64000 bytes shared by
// consecutive entries (a larger entry gets a block alone). On a failed
// allocation it stops: the entries placed before keep their areas.
bool placeInBlocks(Uiiwa* wa, SQLO_MEM_POOL pool, const std::vector<uint32_t>& sizes, std::vector<uint8_t*>& areas) {
    areas.assign(sizes.size(), nullptr);
    size_t first = 0;
    // 64 bits wide, so that adding a 32-bit size cannot wrap and slip under the limit.
    uint64_t total = 0;
    // Places the entries from `first` up to but not including `end` in one block of `total` bytes,
    // back to back and without padding.
    auto flush = [&](size_t end) {
        // Happens when the very first entry is over the limit: nothing is pending yet, so no empty
        // block is taken.
        if (end == first) return true;
        uint8_t* block = static_cast<uint8_t*>(cleared(wa, pool, static_cast<size_t>(total)));
        if (!block) return false;
        for (size_t i = first; i < end; ++i) {
            areas[i] = block;
            block += sizes[i];
        }
        first = end;
        total = 0;
        return true;
    };
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The check comes before the entry is added. Sizes 40000, 30000 and 70000 give three
        // blocks: 40000 + 30000 passes 64000, so the first is flushed alone, then 30000 + 70000
        // does the same, and the last flush places the 70000. A sum of exactly 64000 stays
        // together.
        if (total + sizes[i] > SQLU_IXF_BLOCK_LIMIT && !flush(i)) return false;
        total += sizes[i];
    }
    return flush(sizes.size());
}

// Arrays of this size can be indexed by IXF column as well as by table column, whichever are more.
int32_t targetColumns(const Uiiwa* wa) { return std::max(wa->ixfColumnCount, wa->tableColumnCount); }

}  // namespace

// The block joins the context's chain, so the caller must not free it itself.
extern "C" void* sqluIxfBlock(Uiiwa* wa, size_t size) { return cleared(wa, wa->pool, size); }

// Variable-length types include their length field: type 448 with length 20 takes 22 bytes, type
// 404 takes 24.
extern "C" uint32_t sqluIxfValueSize(int32_t typeCode, uint32_t length) {
    switch (typeCode) {
        case 500: return 2;
        case 496: return 4;
        case 492: return 8;
        case 480: case 452: return length;
        // Packed digits, two to a byte with a half byte for the sign: precision 5 takes 3 bytes,
        // precision 6 takes 4.
        case 484: return (length + 2) / 2;
        case 448: case 456: case 396: return length + 2;
        case 384: return 10;
        case 388: return 8;
        case 392: return 26;
        // The length counts double-byte characters here, not bytes.
        case 468: return 2 * length;
        case 464: case 472: return 2 * length + 2;
        case 404: case 408: return length + 4;
        // A DBCLOB's data hold a 4-byte character count and 2 bytes a character.
        case 412: return 2 * length + 4;
        case 916: case 920: case 924: return 267;
        case 960: case 961: case 964: case 965: case 968: case 969: return 255;
        default: return 2;
    }
}

// Bytes from the start of the data part to the end of this column. Position counts from 1, and
// only nullable 1 adds a 2-byte null indicator. A nullable type 448 column of length 20 at
// position 11 needs 10 + 22 + 2 = 34.
extern "C" uint32_t sqluIxfAreaLength(const IxfColumn* column) {
    return column->position - 1 + sqluIxfValueSize(column->typeCode, column->length) +
           (column->nullable == 1 ? 2 : 0);
}

extern "C" int sqluiirpAlloc(Uiiwa* wa, SQLO_MEM_POOL pool, int32_t allArrays, sqlca* ca) {
    Reporter report(wa, kRoutine, kTraceAlloc);
    // At least one entry, so that a count of zero does not ask for an empty array.
    const size_t n = static_cast<size_t>(std::max(targetColumns(wa), 1));
    bool ok = allocate(wa, pool, n, &wa->nullIndicator);
    if (ok && allArrays) {
        // The chain stops at the first failure. Arrays already made stay in the context's blocks
        // and need no undoing here.
        ok = allocate(wa, pool, n, &wa->graphicFixNull) && allocate(wa, pool, n, &wa->graphicFixLength) &&
             allocate(wa, pool, n, &wa->graphicFixKind) && allocate(wa, pool, n, &wa->copyNull) &&
             allocate(wa, pool, n, &wa->copySource) && allocate(wa, pool, n, &wa->copyTarget) &&
             allocate(wa, pool, n, &wa->copyLength) && allocate(wa, pool, n, &wa->prefixSize) &&
             allocate(wa, pool, n, &wa->lobDescriptor) && allocate(wa, pool, n, &wa->sourceLength) &&
             allocate(wa, pool, n, &wa->presetLength) && allocate(wa, pool, n, &wa->targetMaxLength) &&
             allocate(wa, pool, n, &wa->conversionCodePage) && allocate(wa, pool, n, &wa->conversions);
    }
    (void)ca;
    if (ok) return report.finish(0);
    report.say(SQLU_SQLCODE_NO_MEMORY);
    return report.finish(SQLU_SQLCODE_NO_MEMORY);
}

// Needs lastColumn of each data record and the column descriptions to be filled. A status that is
// not negative comes back unchanged on success, so a warning survives the call.
extern "C" int sqluiirpColumns(Uiiwa* wa, int32_t status, int32_t areaSets, SQLO_MEM_POOL pool) {
    if (status < 0) return status;
    Reporter report(wa, kRoutine, kTraceAreas);
    (void)areaSets;  // the callers pass one set
    std::vector<uint32_t> sizes(static_cast<size_t>(wa->dataRecordCount));
    for (size_t r = 0; r < sizes.size(); ++r) {
        UiiwaDataRecord& record = wa->dataRecords[r];
        record.areaLength = sqluIxfAreaLength(&wa->columns[record.lastColumn]);
        sizes[r] = record.areaLength;
    }
    std::vector<uint8_t*> areas;
    const bool ok = placeInBlocks(wa, pool, sizes, areas);
    // Runs after a failure too: records that got no block receive a null area instead of keeping a
    // pointer to an earlier one.
    for (size_t r = 0; r < sizes.size(); ++r) {
        UiiwaDataRecord& record = wa->dataRecords[r];
        record.area = areas[r];
        // What a seen head delivered belongs to the areas before.
        record.seen[0].size = record.seen[1].size = 0;
    }
    if (ok) return report.finish(status);
    report.say(SQLU_SQLCODE_NO_MEMORY);
    return report.finish(SQLU_SQLCODE_NO_MEMORY);
}

namespace {

// Keeps the first warning; a negative result is the call's end.
struct Outcome {
    int32_t warning = 0;
    bool take(int rc, int* end) {
        if (rc < 0) {
            *end = rc;
            return false;
        }
        // Results 0, 3 and 5 in a row leave 3; the later warning does not replace it.
        if (rc > 0 && warning == 0) warning = rc;
        return true;
    }
};

// The context lives in a pool of its own below `parent`. *context is set only on success, so a
// failed call leaves it as it was.
int makeContext(sqlucacb* cb, sqluFormatterCB* formatter, Uiiwa** context, SQLO_MEM_POOL parent, sqlca* ca) {
    SQLO_MEM_POOL pool = nullptr;
    Uiiwa* wa = nullptr;
    if (sqlogmpol2(parent, kPoolId, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) == 0) {
        void* block = nullptr;
        if (sqlogmblk(pool, sizeof(Uiiwa), 0, &block) == 0) wa = static_cast<Uiiwa*>(std::memset(block, 0, sizeof(Uiiwa)));
        else (void)sqlofpol(pool);
    }
    if (!wa) {
        // The message is written directly, since there is no context yet for a Reporter to work
        // with.
        const int written = sqlulumw(cb, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, kRoutine, ca, 1);
        return written < 0 ? written : SQLU_SQLCODE_NO_MEMORY;
    }
    wa->pool = pool;
    wa->sqlca = ca;
    wa->loadCommon = cb;
    wa->formatter = formatter;
    wa->acceptCodePages = forceIn(cb) ? 1 : 0;
    wa->tableColumnCount = tableColumns(cb);
    wa->fileNumber = 1;
    wa->created = 1;
    *context = wa;
    return 0;
}

// Input that ends before its first buffer is an error here, not a normal end of data. A positive
// code comes back with the buffer already in place and counts as a warning.
int firstBuffer(Uiiwa* wa, Reporter& report) {
    SQLU_TBUF* buffer = nullptr;
    const int rc = getBuffer(wa, &buffer);
    if (rc == SQLU_GET_END_OF_DATA) {
        report.say(kNoInput);
        return kNoInput;
    }
    if (rc < 0 || !buffer) return rc < 0 ? rc : SQLU_SQLCODE_INTERNAL;
    wa->buffer = buffer;
    wa->bufferPos = bufferStart(buffer);
    wa->bufferEnd = bufferStart(buffer) + bufferLength(buffer);
    wa->inputNumber = bufferInput(buffer);
    return rc;
}

// The arrays that the column records fill.
int columnArrays(Uiiwa* wa, Reporter& report) {
    // Checked before the count is narrowed to 16 bits and before anything is allocated; the work
    // area also has fixed arrays of this many entries.
    if (wa->ixfColumnCount > SQLU_IXF_MAX_COLUMNS) {
        char count[16];
        const uint16_t lengths[2] = {static_cast<uint16_t>(std::snprintf(count, sizeof count, "%d", wa->ixfColumnCount)),
                                     4};
        const char* tokens[2] = {count, "1024"};
        report.say(kTooManyColumns, 2, lengths, tokens);
        return kTooManyColumns;
    }
    wa->ixfColumnCount16 = static_cast<int16_t>(wa->ixfColumnCount);
    // sqluiirpAlloc has already reported its failure, so no second message is written.
    if (int rc = sqluiirpAlloc(wa, wa->pool, 1, wa->sqlca)) return rc;
    const size_t n = static_cast<size_t>(wa->ixfColumnCount);
    // One data record entry per column is room enough as long as each data record is ended by a
    // column of its own.
    bool ok = allocate(wa, wa->pool, n, &wa->columns) && allocate(wa, wa->pool, n, &wa->dataRecords) &&
              allocate(wa, wa->pool, n, &wa->selected);
    for (size_t i = 0; ok && i < n; ++i) ok = allocate(wa, wa->pool, SQLU_IXF_COLUMN_WORK_AREA, &wa->columns[i].workArea);
    if (ok) return 0;
    report.say(SQLU_SQLCODE_NO_MEMORY);
    return SQLU_SQLCODE_NO_MEMORY;
}

// The selected columns' buffers and the data records' areas.
int columnBuffers(Uiiwa* wa, Reporter& report) {
    std::vector<uint32_t> sizes(static_cast<size_t>(wa->selectedCount));
    for (size_t s = 0; s < sizes.size(); ++s) {
        UiiwaSelected& entry = wa->selected[s];
        // Column numbers count from 1, the array from 0. The buffer covers the data part from its
        // start to the column's end, not just the value.
        entry.bufferSize = sqluIxfAreaLength(&wa->columns[entry.columnNumber - 1]);
        sizes[s] = entry.bufferSize;
    }
    std::vector<uint8_t*> buffers;
    const bool ok = placeInBlocks(wa, wa->pool, sizes, buffers);
    for (size_t s = 0; s < sizes.size(); ++s) wa->selected[s].buffer = buffers[s];
    if (!ok) {
        report.say(SQLU_SQLCODE_NO_MEMORY);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    return sqluiirpColumns(wa, 0, 1, wa->pool);
}

int firstFile(sqlucacb* cb, sqluFormatterCB* formatter, Uiiwa** context, SQLO_MEM_POOL pool, int32_t step,
              sqlca* ca) {
    // Steps below the last resume value have nothing to do and answer 0 without touching the
    // context.
    if (step < SQLU_IXF_RESUME_COLUMNS) return 0;
    if (step == 0) {
        if (int rc = makeContext(cb, formatter, context, pool, ca)) return rc;
    }
    // A resumed call depends on the context that the call with step 0 left in *context.
    Uiiwa* wa = *context;
    if (!wa) return SQLU_SQLCODE_INTERNAL;
    Reporter report(wa, kRoutine, kTraceFront);
    Outcome outcome;
    int end = 0;
    if (step == 0) {
        if (!outcome.take(firstBuffer(wa, report), &end)) return report.finish(end);
        if (!outcome.take(sqluiirh(wa), &end)) return report.finish(end);
    }
    // Skipped when resuming inside the column records: new arrays would replace the ones those
    // records have partly filled.
    if (step == 0 || step == SQLU_IXF_RESUME_TABLE) {
        if (!outcome.take(sqluiirt(wa), &end)) return report.finish(end);
        if (!outcome.take(columnArrays(wa, report), &end)) return report.finish(end);
    }
    // Steps 0 and -2 start the column records from the beginning; -3 to -5 are passed on so that
    // the reader continues where it stopped.
    const int32_t resume = step <= -3 ? step : 0;
    if (!outcome.take(sqluiirc(wa, resume), &end)) return report.finish(end);
    if (!outcome.take(columnBuffers(wa, report), &end)) return report.finish(end);
    return report.finish(outcome.warning);
}

}  // namespace

extern "C" int sqluiirp(sqlucacb* cb, sqluFormatterCB* formatter, Uiiwa** context, SQLO_MEM_POOL pool,
                        int32_t step, sqlca* ca, int32_t isFirstFile) {
    if (isFirstFile) return firstFile(cb, formatter, context, pool, step, ca);
    Uiiwa* wa = *context;
    if (!wa) return SQLU_SQLCODE_INTERNAL;
    // Blocks taken from the caller's pool join the context's chain as well, so that pool must last
    // until the chain is freed.
    const int rc = sqluiirpColumns(wa, 0, 1, pool ? pool : wa->pool);
    if (rc < 0) return rc;
    return sqluiirpAlloc(wa, pool ? pool : wa->pool, 0, ca);
}

extern "C" void sqluIxfFreeBlocks(Uiiwa* wa) {
    for (auto* head = static_cast<BlockHead*>(wa->blocks); head;) {
        // Read before the block is freed, because the link lies inside it.
        BlockHead* next = head->next;
        (void)sqlofmblkEx(head);
        head = next;
    }
    // A second call then finds an empty chain. The array pointers in the work area are not reset
    // and must not be used afterwards.
    wa->blocks = nullptr;
}

extern "C" void sqluiirpFree(Uiiwa* wa) {
    if (!wa) return;
    sqluIxfFreeBlocks(wa);
    // Copied out first, since the context that holds it is freed before the pool. The blocks go
    // before both, as their chain starts in the context.
    SQLO_MEM_POOL pool = wa->pool;
    (void)sqlofmblkEx(wa);
    (void)sqlofpol(pool);
}
