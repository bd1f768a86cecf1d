// The checks of one long-field allocation page input (lfallocpagecheck.h).
#include "lfallocpagecheck.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sqldlob.h"
#include "sqlubrd.h"

// Rebuilds the object's size from the page bytes without the reader's help, then holds the
// reader's size, group size and walk against it. The first broken property ends the check, since
// the later ones use the earlier figures.
LfAllocPageCheck checkLfAllocPageInput(const std::uint8_t* data, std::size_t size) {
    LfAllocPageCheck out;
    if (size == 0) return out;
    // The remainder 0 to 4 gives 2048, 4096, 8192, 16384 or 32768 bytes, so a byte of 7 picks
    // 8192.
    const uint32_t pageSize = 2048u << (data[0] % 5);
    std::unique_ptr<uint8_t[]> page(new uint8_t[pageSize]);
    std::memset(page.get(), 0, pageSize);
    std::memcpy(page.get(), data + 1, std::min<std::size_t>(size - 1, pageSize));

    // What the page says, read here on its own.
    const uint32_t at = uint32_t(page[0]) | uint32_t(page[1]) << 8;
    SQLD_LF_GEOMETRY g{};
    if (sqldlGeometry(pageSize, &g) != 0) return out.failure = "no geometry", out;
    uint64_t expected = 0;
    // The position is two bytes and can reach 65535, past even the largest page, so the sum is
    // made in 64 bits and tested before the count is copied out.
    const bool inside = uint64_t(at) + 16 <= pageSize;
    if (inside) {
        uint32_t b = 0;
        std::memcpy(&b, page.get() + at, sizeof b);
        const uint64_t perPage = pageSize / 512;
        // Each started group adds one page's worth of units, and a count of 0 still has one group.
        // On a 4096-byte page perPage is 8: a count of 0 gives (0 + 8) / 8 = 1 page, and a count
        // of 10 that fits one group gives (640 + 8) / 8 = 81.
        expected = (64ull * b + perPage * std::max<uint64_t>(1, (uint64_t(b) + g.segmentsPerGroup - 1) /
                                                                    g.segmentsPerGroup)) / perPage;
    }
    uint64_t pages = 0;
    const int32_t rc = sqlubLongFieldSize(page.get(), pageSize, &pages);
    if (!inside || expected > UINT32_MAX) {
        if (rc != -1) out.failure = "a header outside the page, or a size past 32 bits, gave a size";
        return out;
    }
    if (rc != 0) return out.failure = "a header inside the page gave no size", out;
    if (pages != expected) return out.failure = "the size is not the page's", out;
    out.sized = true;

    const uint32_t group = sqlubLongFieldGroup(pageSize);
    if (group != g.pagesPerGroup) return out.failure = "the group is not the layout's", out;
    uint64_t next = 0;
    const int32_t walked = sqlubLongFieldWalk(pages, group, [&](uint32_t first, uint32_t end) -> int32_t {
        // A short group can only be the last one: the next would have to start at its end, which
        // is no multiple of the group size.
        if (first != next || first % group != 0 || end <= first || end - first > group || end > pages) return 1;
        next = end;
        ++out.groups;
        return 0;
    });
    if (walked != 0) return out.failure = "a group out of order or past the size", out;
    // The callback sees only the groups it is given, so a walk that stops early or gives none is
    // caught here.
    if (next != pages) return out.failure = "the groups do not reach the size", out;
    if (out.groups != (pages + group - 1) / group) out.failure = "the walk gave the wrong number of groups";
    return out;
}
