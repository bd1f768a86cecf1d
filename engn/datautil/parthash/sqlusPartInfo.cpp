// The partitioning information: the map file, the key descriptors, the
// partition file header text, and the map balancing.
#include "sqlusPartInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqlr.h"
#include "sqluint.h"
#include "sqlulpipe.h"
#include "sqlusPartCache.h"
#include "sqluTableInfo.h"
#include "sqlz.h"

namespace {

int mapFileError(sqlca* ca, int32_t sqlcode, const char* message, const char* token, int line) {
    (void)sqluReportErrToDiag(message, sqlcode, 0, line, SQLUS_PINFO_SOURCE);
    if (ca) {
        // The message token is cut to 69 bytes, so a long path still fits the sqlca's 70-byte
        // token area.
        const uint16_t length = token ? uint16_t(std::min<size_t>(std::strlen(token), 69)) : 0;
        const char* tokens[1] = {token};
        sqlegsca(sqlcode, token ? 1 : 0, token ? &length : nullptr, token ? tokens : nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, SQLUS_PINFO_ROUTINE);
    }
    return sqlcode;
}

// A tab does not separate: "1", tab, "2" is one token, strtol stops inside it, and the whole text
// is refused.
bool separator(char c) { return c == ' ' || c == '\n' || c == '\r'; }

}  // namespace

// 4096 numbers of 0 to 999, read base-detecting, nothing after them.
bool sqlusParseMapText(const char* data, size_t length, int16_t* map) {
    size_t at = 0;
    // One pass more than there are entries: the last reads no number but skips the trailing
    // separators and checks that the text ends there. Too many numbers therefore fail just as too
    // few do.
    for (int i = 0; i <= SQLUS_PINFO_MAP_ENTRIES; ++i) {
        while (at < length && separator(data[at])) ++at;
        if (i == SQLUS_PINFO_MAP_ENTRIES) return at == length;
        const size_t start = at;
        while (at < length && !separator(data[at])) ++at;
        const size_t n = at - start;
        // An empty token means the text ran out early. The upper limit keeps the copy and its
        // terminator inside token.
        if (n == 0 || n > SQLUS_MAPFILE_MAX_TOKEN) return false;
        char token[SQLUS_MAPFILE_MAX_TOKEN + 1];
        std::memcpy(token, data + start, n);
        token[n] = 0;
        char* end = nullptr;
        errno = 0;
        // Base 0 follows the C prefixes, so "010" is read as 8 and "0x10" as 16.
        const long v = std::strtol(token, &end, 0);
        if (errno || *end || v < 0 || v > 999) return false;
        map[i] = int16_t(v);
    }
    return false;
}

int sqlusReadMapFileNumbers(const char* path, int16_t* map, sqlca* ca) {
    SQLO_FHANDLE h{};
    if (!path || sqloopenp(path, SQLO_OPEN_READ, 0, &h) != 0)
        return mapFileError(ca, SQLUS_MAPFILE_OPEN_FAILED, "Error opening part map file", path ? path : "", __LINE__);
    // The whole file, one byte more than a map file may hold to see one longer.
    std::vector<char> data(SQLUS_MAPFILE_MAX_BYTES + 1);
    size_t got = 0;
    const int r = sqloread(h, data.data(), data.size(), &got);
    // Parsing fills a scratch array because sqlusParseMapText may stop halfway; the caller's map
    // changes only when the whole file is good.
    int16_t read[SQLUS_PINFO_MAP_ENTRIES];
    int rc = 0;
    if ((r != 0 && r != int(SQLO_END_OF_FILE)) || got > SQLUS_MAPFILE_MAX_BYTES ||
        !sqlusParseMapText(data.data(), r == 0 ? got : 0, read))
        rc = mapFileError(ca, SQLUS_MAPFILE_READ_FAILED, "Error reading part map file", nullptr, __LINE__);
    else
        std::memcpy(map, read, sizeof read);
    (void)sqloclose(h);
    return rc;
}

int sqlusPartInfo::sqlusReadPartMapFile(const sqlusPartCacheEntry* entries, sqluTableInfo* catalog, char fileType,
                                        const char* mapFile, sqlca* ca) {
    node = 0;
    // Capped at the size of this object's map, so neither copy below can run past it; 0 when the
    // catalog has no map.
    const int32_t catalogBytes = catalog->partitionMap ? std::min<int32_t>(catalog->partitionMapBytes, sizeof map) : 0;
    mapBytes = uint16_t(catalogBytes);
    if (!mapFile || !*mapFile) {
        if (catalogBytes > 0) std::memcpy(map, catalog->partitionMap, size_t(catalogBytes));
    } else {
        // A failed read returns before the catalog is touched, so its map stays as it was.
        if (int rc = sqlusReadMapFileNumbers(mapFile, map, ca)) return rc;
        // Every later user of the catalog information takes the file's map.
        if (catalogBytes > 0) std::memcpy(catalog->partitionMap, map, size_t(catalogBytes));
    }
    keyCount = uint16_t(std::min<int32_t>(catalog->numPartKeyColumns, SQLUS_PINFO_MAX_KEYS));
    for (uint16_t i = 0; i < keyCount; ++i) {
        const auto* k = reinterpret_cast<const sqluGenColInfoRef*>(catalog->partKey(i));
        const int32_t nullable = (*reinterpret_cast<const uint16_t*>(catalog->partKey(i) + SQLU_PARTCOL_NULLABLE) &
                                  0xC) != 0;
        // For a DECIMAL the precision goes into the low byte and the scale into the high byte, as
        // in sqlusPartCacheEntry::hashDefault.
        const int32_t declared = k->type == 2 ? ((k->maxLength & 0xFF) | ((k->scale & 0xFF) << 8)) : k->maxLength;
        int32_t type = 0, length = 0;
        sqluPartColumnType(uint16_t(k->type), nullable, declared, &type, &length);
        std::memset(names[i], 0, SQLUS_PINFO_NAME_BYTES);
        // One byte less than the cleared buffer is copied, so the name stays terminated even when
        // it is cut.
        std::memcpy(names[i], k->name, strnlen(k->name, SQLUS_PINFO_NAME_BYTES - 1));
        // The entries are matched by index, so entry i must describe key column i. Without entries
        // the positions are 0.
        positions[i][0] = entries ? int16_t(entries[i].position) : 0;
        positions[i][1] = entries && fileType == '4' ? int16_t(entries[i].fieldWidth) : 0;
        // The low bit of the type code only marks a nullable column, so 452 and 453 are handled
        // alike. A character field narrower than its column shortens the key: length 20 with width
        // 8 becomes 8, while width 30 leaves 20.
        const int base = type & ~1;
        if (fileType == '4' && (base == 452 || base == 448) && positions[i][1] > 0 && positions[i][1] < length)
            length = positions[i][1];
        keys[i] = {int16_t(type), uint16_t(length)};
    }
    return 0;
}

// The text is counted by used and not terminated. bytes must not point into text, because growing
// frees the old block.
int sqlusPartInfo::appendText(const char* bytes, uint32_t length) {
    if (used + uint64_t(length) > capacity) {
        // Room at least doubles, or grows to the exact need if that is more: capacity 100 with 90
        // used and 300 to add gives 390. The 64-bit sums keep the comparison from wrapping. If
        // allocation fails, the old text is still whole.
        const uint64_t wanted = std::max<uint64_t>(uint64_t(capacity) * 2, uint64_t(used) + length);
        if (wanted > 0x7FFFFFFF) return SQLU_SQLCODE_NO_MEMORY;
        void* block = nullptr;
        if (sqlogmblk(pool, size_t(wanted), 0, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
        if (used) std::memcpy(block, text, used);
        if (text) (void)sqlofmblkEx(text);
        text = static_cast<char*>(block);
        capacity = uint32_t(wanted);
    }
    if (length) std::memcpy(text + used, bytes, length);
    used += length;
    return 0;
}

void sqlusPartInfo::freeText() {
    if (text) (void)sqlofmblkEx(text);
    text = nullptr;
    // With capacity back at 0, the next appendText allocates afresh instead of writing through the
    // null pointer.
    capacity = used = 0;
}

// Appends behind whatever text already holds, so a second call without freeText adds a second
// header. If an append fails, the lines written before it remain.
int sqlusPartInfo::writeHeaderText() {
    char line[512];
    int n = std::snprintf(line, sizeof line, "%d\n", node);
    if (int rc = appendText(line, uint32_t(n))) return rc;
    // The map, twenty numbers a line.
    for (int i = 0; i < SQLUS_PINFO_MAP_ENTRIES; i += 20) {
        n = 0;
        for (int j = i; j < i + 20 && j < SQLUS_PINFO_MAP_ENTRIES; ++j)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%d ", map[j]);
        // The last line, with the 16 numbers left after 204 full ones, gets no newline here; the
        // marker's format string begins with it.
        if (i + 20 < SQLUS_PINFO_MAP_ENTRIES) line[n++] = '\n';
        if (int rc = appendText(line, uint32_t(n))) return rc;
    }
    n = std::snprintf(line, sizeof line, "\n%s\n%d\n", SQLUS_PDB_MARKER, keyCount);
    if (int rc = appendText(line, uint32_t(n))) return rc;
    for (uint16_t k = 0; k < keyCount && k < SQLUS_PINFO_MAX_KEYS; ++k) {
        // Types 484 and 485 are both DECIMAL. The two bytes of the length swap places: precision
        // 9, scale 2 is held as 521 and written as 9 * 256 + 2 = 2306.
        const int base = keys[k].type & ~1;
        // A DECIMAL's length is written as precision x 256 + scale.
        const int length = base == 484 ? (keys[k].length & 0xFF) * 256 + (keys[k].length >> 8) : keys[k].length;
        n = std::snprintf(line, sizeof line, "Key: \"%.128s\" %d %d %d %d\n", names[k], keys[k].type, length,
                          positions[k][0], positions[k][1]);
        // snprintf returns the length it wanted to write, so the minimum keeps the copy within
        // line.
        if (int rc = appendText(line, uint32_t(std::min<int>(n, int(sizeof line) - 1)))) return rc;
    }
    n = std::snprintf(line, sizeof line, "%s\n", SQLUS_PDB_MARKER);
    return appendText(line, uint32_t(n));
}

// ------------------------------------------------------------ balancing

namespace {

// The head moved behind every following node whose total is strictly smaller.
void reorder(sqlusNodeTotal** list) {
    // Expects the list behind the head to be ascending already, since only the head's total has
    // grown. A head of 9 before 4, 7, 9 moves to just behind the 7; on equal totals it stays in
    // front.
    sqlusNodeTotal* head = *list;
    if (!head || !head->next || head->next->total >= head->total) return;
    *list = head->next;
    sqlusNodeTotal* at = *list;
    while (at->next && at->next->total < head->total) at = at->next;
    head->next = at->next;
    at->next = head;
}

}  // namespace

// Greedy balancing: each counted bucket, largest first, goes to the node with the smallest total.
// With two nodes at 0 and counts 50, 30 and 20, the first node takes 50 and the second 30 and 20.
// The buckets array is left sorted, and an empty node list leaves newMap untouched.
int sqlusBalanceMap(sqlusBucketCount* buckets, sqlusNodeTotal** nodes, uint32_t* counts, int16_t* newMap) {
    if (!nodes || !*nodes) return 0;
    // Equal counts are ordered by bucket number, so distinct buckets give the same map on every
    // run. Buckets with count 0 end up last, where the loop below stops.
    std::sort(buckets, buckets + SQLUS_PINFO_MAP_ENTRIES, [](const sqlusBucketCount& a, const sqlusBucketCount& b) {
        return a.count != b.count ? a.count > b.count : a.bucket > b.bucket;
    });
    uint64_t sum = 0;
    int i = 0;
    bool reordered = false;
    for (; i < SQLUS_PINFO_MAP_ENTRIES && buckets[i].count > 0; ++i) {
        // Done before the addition because the previous round raised the head's total and may have
        // put it out of order.
        reorder(nodes);
        reordered = true;
        sqlusNodeTotal* head = *nodes;
        head->total += buckets[i].count;
        const uint16_t b = uint16_t(buckets[i].bucket) % SQLUS_PINFO_MAP_ENTRIES;
        newMap[b] = head->node;
        // A count that would pass the cap is taken out again, so a later, smaller one may still
        // fit. With a cap of 100, counts 60, 50 and 30 record 60 and 30. The node keeps its bucket
        // and its total either way.
        sum += buckets[i].count;
        if (sum > SQLUS_BALANCE_CAP) sum -= buckets[i].count;  // beyond the cap a count is not recorded
        else counts[b] += buckets[i].count;
    }
    if (!reordered) reorder(nodes);
    // Empty buckets add no load, so they are dealt out in turn along the list, starting again at
    // its head.
    for (sqlusNodeTotal* at = *nodes; i < SQLUS_PINFO_MAP_ENTRIES; ++i) {
        newMap[uint16_t(buckets[i].bucket) % SQLUS_PINFO_MAP_ENTRIES] = at->node;
        at = at->next ? at->next : *nodes;
    }
    return 0;
}
