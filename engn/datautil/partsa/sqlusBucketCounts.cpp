// The bucket counts and the files written from them.
#include "sqlusBucketCounts.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "kvtnumbers.h"
#include "sqluNodeArray.h"
#include "sqlusBufferFormat.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

const char* const kModule = "sqlusPartSA";

// Hands `rc` back so that a caller can log and return in one statement. It fills no sqlca; that is
// left to nameError.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// Puts the file name into the sqlca as its only token. A null name becomes an empty token, and a
// null `ca` is accepted.
void nameError(int32_t sqlcode, const char* name, struct sqlca* ca) {
    if (!ca) return;
    const char* tokens[1] = {name ? name : ""};
    sqlegsca(sqlcode, 1, nullptr, tokens, ca);
}

// A close whose failure counts only when nothing failed before.
void closeInto(SQLO_FHANDLE* handle, int* result) {
    if (*handle < 0) return;
    const int rc = sqloclose(*handle);
    *handle = -1;
    // An earlier write error is kept. After a good write a failing close becomes the result, so
    // the callers treat it like a failed write.
    if (rc != 0 && *result == 0) *result = rc;
}

}  // namespace

void sqlusOutputIndex::build(const sqluNodeArray* list) {
    // Everything is cleared first, so a rebuild keeps no partition of an earlier list, and a null
    // or empty list leaves all of them at -1.
    for (int32_t& s : slot) s = -1;
    const int32_t n = list ? list->count() : 0;
    for (int32_t l = 0; l < n; ++l) {
        // The slot is the position in the whole list, not among the receivers. With nodes 5, 6 and
        // 7, where 6 lacks the 0x2 bit, slot[5] is 0, slot[6] stays -1 and slot[7] is 2.
        const int32_t node = list->nodeAt(l);
        const uint16_t member = list->membership(node);
        if (node >= 0 && node < SQLUS_OUTPUT_MAX && member != SQLU_NODE_NONE && (member & SQLUS_OUTPUT_RECEIVES))
            slot[node] = l;
    }
}

int sqlusOpenUserFile(const char* name, int32_t readableByAll, SQLO_FHANDLE* handle) {
    *handle = -1;
    if (!name || !*name) return SQLO_NOT_FOUND;
    // Emptied on open: a shorter file must not keep the tail of an older one.
    const uint32_t options = SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_FRESH | SQLO_OPEN_NO_LINK;
    const int rc = sqloopenp(name, options, readableByAll ? 0644u : 0600u, handle);
    // This code means that the file was already there and is now open, so it counts as success.
    // Callers can then take any non-zero result as a failure with no handle to close.
    if (rc == int(SQLO_FILE_EXISTED)) return 0;
    if (rc != 0) *handle = -1;
    return rc;
}

int sqlusWriteValues(SQLO_FHANDLE file, uint32_t perLine, uint32_t width, const void* values) {
    char line[SQLUS_WRITEVALUES_LINE];
    size_t used = 0;
    // Writes what is buffered and empties the buffer even when the write fails. With nothing
    // buffered it writes nothing and returns 0.
    const auto flush = [&]() -> int {
        size_t written = 0;
        const int rc = used ? sqlowrite(file, line, used, &written) : 0;
        used = 0;
        return rc;
    };
    // A zero would make the modulo below divide by zero.
    if (perLine == 0) perLine = 1;
    // Counting from 1 makes the remainder zero on the last value of a line. With 10 a line, 4096
    // values give 409 full lines and 6 values over, which end in a blank and go out with the last
    // flush.
    for (uint32_t i = 1; i <= SQLUS_BUCKETS; ++i) {
        unsigned long v = 0;
        if (width == 2) {
            uint16_t w;
            // Copied bytewise, so `values` needs no particular alignment. Every width other than 2
            // is read as 4 bytes.
            memcpy(&w, static_cast<const uint8_t*>(values) + 2 * (i - 1), 2);
            v = w;
        } else {
            uint32_t w;
            memcpy(&w, static_cast<const uint8_t*>(values) + 4 * (i - 1), 4);
            v = w;
        }
        const bool ends = i % perLine == 0;
        // One value takes at most 11 bytes: a line that could not hold the
        // next one goes out first.
        if (used + 12 > sizeof line)
            if (int rc = flush()) return rc;
        // The largest 32-bit value has 10 digits; with the separator and the terminating zero that
        // is the 12 bytes reserved above. The zero is not counted in `used`, and the next value
        // overwrites it.
        used += size_t(snprintf(line + used, sizeof line - used, ends ? "%lu\n" : "%lu ", v));
        if (ends)
            if (int rc = flush()) return rc;
    }
    return flush();
}

void sqlusBucketCounts::iResetMembers() {
    // Each entry carries its bucket number because the balancing reorders them. The member's own
    // initializer leaves every number at 0, so this has to run before a map is built.
    for (uint32_t i = 0; i < SQLUS_BUCKETS; ++i) table[i] = {int16_t(i), 0};
    stopped = 0;
}

// Balances a copy of the counts over the partitions of `outputs` and writes the new map, ten
// entries a line. `counts` is filled by the balancing for the distribution file that writeFiles
// writes next.
int sqlusBucketCounts::writeMapFile(const sqluNodeArray* outputs, const char* mapName, int32_t readableByAll,
                                    uint32_t* counts, struct sqlca* ca) {
    const uint32_t n = outputs ? outputs->count() : 0;
    if (n == 0) return report("No output partitions for the map file", SQLUS_RC_MAPFILE_OPEN, __LINE__);
    std::unique_ptr<sqlusNodeTotal[]> nodes(new (std::nothrow) sqlusNodeTotal[n]);
    std::unique_ptr<int16_t[]> newMap(new (std::nothrow) int16_t[SQLUS_BUCKETS]());
    if (!nodes || !newMap) return report("Failed to allocate the balancing lists", SQLUS_RC_NO_MEMORY, __LINE__);
    for (uint32_t l = 0; l < n; ++l)
        nodes[l] = {int16_t(outputs->nodeAt(int32_t(l))), 0, l + 1 < n ? &nodes[l + 1] : nullptr};
    // The balancing sorts its input: a copy keeps the table in bucket order.
    std::unique_ptr<sqlusBucketCount[]> buckets(new (std::nothrow) sqlusBucketCount[SQLUS_BUCKETS]);
    if (!buckets) return report("Failed to allocate the balancing lists", SQLUS_RC_NO_MEMORY, __LINE__);
    memcpy(buckets.get(), table, sizeof table);
    // The totals form a linked list inside the `nodes` array: the balancing may move the head, but
    // the array keeps ownership and must outlive the call.
    sqlusNodeTotal* head = &nodes[0];
    (void)sqlusBalanceMap(buckets.get(), &head, counts, newMap.get());
    SQLO_FHANDLE file = -1;
    if (int rc = sqlusOpenUserFile(mapName, readableByAll, &file)) {
        report("Error opening output map file", rc, __LINE__);
        nameError(SQLUS_RC_MAPFILE_OPEN, mapName, ca);
        return SQLUS_RC_MAPFILE_OPEN;
    }
    int result = sqlusWriteValues(file, 10, 2, newMap.get());
    if (result != 0) report("Error writing output map file", result, __LINE__);
    closeInto(&file, &result);
    if (result != 0) {
        nameError(SQLUS_RC_MAPFILE_WRITE, mapName, ca);
        return SQLUS_RC_MAPFILE_WRITE;
    }
    return 0;
}

// The map comes first because its balancing supplies the counts for the distribution file. If the
// map fails, the distribution file is not opened.
int sqlusBucketCounts::writeFiles(bool writeMap, bool writeDistribution, const sqluNodeArray* outputs,
                                  const char* mapName, const char* distName, int32_t readableByAll,
                                  struct sqlca* ca) {
    std::unique_ptr<uint32_t[]> counts(new (std::nothrow) uint32_t[SQLUS_BUCKETS]());
    if (!counts) return report("Failed to allocate the bucket counts", SQLUS_RC_NO_MEMORY, __LINE__);
    const bool balanced = writeMap && mapName && *mapName;
    if (balanced)
        if (int rc = writeMapFile(outputs, mapName, readableByAll, counts.get(), ca)) return rc;
    if (!writeDistribution || !distName || !*distName) return 0;
    // No balancing has filled the counts, so they are taken from the table, in bucket order.
    if (!balanced)
        for (uint32_t i = 0; i < SQLUS_BUCKETS; ++i) counts[i] = table[i].count;
    SQLO_FHANDLE file = -1;
    if (int rc = sqlusOpenUserFile(distName, readableByAll, &file)) {
        report("Error opening distfile", rc, __LINE__);
        nameError(SQLUS_RC_DISTFILE, distName, ca);
        return SQLUS_RC_DISTFILE;
    }
    int result = sqlusWriteValues(file, 1, 4, counts.get());
    if (result != 0) report("Error writing distfile", result, __LINE__);
    closeInto(&file, &result);
    if (result != 0) {
        nameError(SQLUS_RC_DISTFILE, distName, ca);
        return SQLUS_RC_DISTFILE;
    }
    return 0;
}
