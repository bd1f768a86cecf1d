// The request descriptor's member section.
#include "sqluReqDescSection.h"

#include <string.h>

namespace {

// Widths in block order; offsets are derived from them, so changing one entry can shift every
// later record.
constexpr int32_t kWidths[SQLU_REQDESC_RECORDS] = {16, 9, 15, 2, 9, 2, 4, 2, 9, 4, 2, 31, 2, 31, 1,
                                                   1,  2, 1, 1, 52, 4, 260, 4, 4, 4, 2, 9, 2, 2};

constexpr size_t alignOf(int32_t width) { return width == 2 ? 2 : (width == 4 || width == 52) ? 4 : 1; }

constexpr size_t offsetAt(int i) {
    size_t at = 0;
    for (int k = 0;; ++k) {
        const size_t a = alignOf(kWidths[k]);
        // Rounds up to the record's alignment: record 4 ends at 51, so record 5, 2 bytes wide,
        // starts at 52.
        at = (at + a - 1) / a * a;
        if (k == i) return at;
        at += size_t(kWidths[k]);
    }
}

// The last record starts at 494 and ends at 496, exactly filling the block.
static_assert(offsetAt(SQLU_REQDESC_RECORDS - 1) + 2 <= SQLU_REQDESC_BLOCK_SIZE);

}  // namespace

int32_t sqluReqDescSection::widthOf(int i) { return kWidths[i]; }

size_t sqluReqDescSection::offsetOf(int i) { return offsetAt(i); }

void sqluReqDescSection::iResetMembers() { memset(m_block, 0, sizeof m_block); }

int sqluReqDescSection::iAddPart1(sqluSectionEntryList* entries) {
    // Entries point into m_block itself, so the block must outlive the list's use.
    for (int i = 0; i < SQLU_REQDESC_RECORDS; ++i)
        if (const int rc = addEntry(entries, kWidths[i], m_block + offsetAt(i))) return rc;
    return 0;
}
