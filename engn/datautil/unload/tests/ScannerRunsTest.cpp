// The runs and object sizes of the unload scanners over tables of cases:
// the table scanner's runs (page 0 skipped, the page limit, extent
// alignment, the plain run), the long-field runs (allocation pages skipped,
// groups never crossed) and the sizes read from page data, damaged pages
// refused with -2412.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sqluunload.h"

namespace {

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;  // {start, count}

// Calls the run function until it returns nonzero, with p carrying the progress from one call to
// the next. The bound of 10000 runs ends the loop if the position should ever stop advancing, and
// the check of finished then fails.
Runs tableRuns(uint32_t lastPage, uint32_t perRead, uint32_t extent, bool plain) {
    SQLU_TSC_GEOMETRY g{perRead, extent, sqluutscPageLimit(lastPage, plain)};
    SQLU_SCAN_POSITION p{};
    SQLU_SCAN_RUN r{};
    Runs runs;
    while (sqluutscNextRun(&g, lastPage, plain, &p, &r) == 0 && runs.size() < 10000) runs.push_back({r.start, r.count});
    EXPECT_TRUE(p.finished);
    return runs;
}

TEST(TableScannerRuns, ASmallTableIsOneRunFromPageOne) {
    // The extent of 0 means that no boundary has to be kept. Last page 5 gives pages 1 to 5 in one
    // run, or pages 0 to 5, six of them, when the run is plain.
    EXPECT_EQ(tableRuns(5, 63, 0, false), (Runs{{1, 5}}));
    EXPECT_EQ(tableRuns(5, 63, 0, true), (Runs{{0, 6}})) << "the plain run reads page 0";
}

TEST(TableScannerRuns, TheLimitEndsARunOnPage1000) {
    const Runs runs = tableRuns(1234, 600, 0, false);
    // The first run covers pages 1 to 599 and the second would have room for 600 pages, but stops
    // with page 1000 after 401. The third takes the remaining 234 pages, 1001 to 1234.
    EXPECT_EQ(runs, (Runs{{1, 599}, {600, 401}, {1001, 234}}));
    EXPECT_EQ(sqluutscPageLimit(1234, 0), 1000u);
    EXPECT_EQ(sqluutscPageLimit(499, 0), 0u);
    EXPECT_EQ(sqluutscPageLimit(1234, 1), 0u);
}

TEST(TableScannerRuns, DmsRunsEndOnExtentBoundaries) {
    const Runs runs = tableRuns(100, 32, 32, false);
    // Leaving out page 0 shortens the first run to pages 1 to 31 and does not shift the later
    // ones: 32 to 63, 64 to 95, and 96 to the last page, 100.
    EXPECT_EQ(runs, (Runs{{1, 31}, {32, 32}, {64, 32}, {96, 5}}));
}

// groupPages counts a group's data pages without its allocation page, so 2 stands for a group of
// three pages. size, perRead and extentUnits are in units.
struct LongCase {
    uint32_t unitsPerPage, perRead, extentUnits, groupPages, size;
    bool plain;
    Runs runs;
};

TEST(LongScannerRuns, AllocationPagesAreSkippedAndGroupsNeverCrossed) {
    // In the second case the runs cover units 8 to 17 and 18 to 23. The size of 30 ends inside the
    // allocation page at units 24 to 31, so no third run follows. In the third, the extent
    // boundaries at 16 and 32 cut the data into 8, 16 and 8 units.
    for (const LongCase& c : {
             // group = 3 pages of 8 units: units 0-7 and 24-31 are allocation pages
             LongCase{8, 100, 0, 2, 48, false, {{8, 16}, {32, 16}}},
             LongCase{8, 10, 0, 2, 30, false, {{8, 10}, {18, 6}}},
             // extent of 16 units inside a group
             LongCase{8, 100, 16, 4, 40, false, {{8, 8}, {16, 16}, {32, 8}}},
             LongCase{8, 20, 0, 2, 48, true, {{0, 20}, {20, 20}, {40, 8}}},
         }) {
        SQLU_LNG_GEOMETRY g{c.unitsPerPage, c.perRead, c.extentUnits, c.groupPages, c.size};
        SQLU_SCAN_POSITION p{};
        SQLU_SCAN_RUN r{};
        Runs runs;
        while (sqluulngNextRun(&g, c.plain, &p, &r) == 0 && runs.size() < 100) runs.push_back({r.start, r.count});
        EXPECT_EQ(runs, c.runs) << c.size << (c.plain ? " plain" : "");
        EXPECT_TRUE(p.finished);
    }
    EXPECT_EQ(sqluulngGroupPages(2048), 688u);
    for (uint32_t size : {4096u, 8192u, 16384u, 32768u}) EXPECT_EQ(sqluulngGroupPages(size), 720u) << size;
    // A page size that is not supported gives 0 pages.
    EXPECT_EQ(sqluulngGroupPages(1000), 0u);
}

// Stores the low byte first, as put32 does. Neither checks the vector's length, so the caller must
// leave room for the bytes.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(LongScannerSize, TheSizeComesFromUnitZeroAndADamagedUnitIsRefused) {
    std::vector<uint8_t> unit(512, 0);
    // The first two bytes hold an offset, and the fields are found from it: n at offset + 4 = 52
    // and m at offset + 24 = 72.
    put16(unit, 0, 48);
    put32(unit, 52, 10);  // n
    put16(unit, 72, 4);   // m
    uint32_t units = 0;
    ASSERT_EQ(sqluulngObjectSize(unit.data(), unit.size(), 8, &units), 0);
    // 10 / 4 rounds up to 3 pages and each of the 10 segments adds 8, so the object has 83 pages,
    // or 664 units. With n = 12 the division is even and gives 3 + 96 = 99 pages, 792 units.
    EXPECT_EQ(units, 8u * (3 + 8 * 10)) << "n / m rounded up, plus 64 / units per page x n";
    put32(unit, 52, 12);
    ASSERT_EQ(sqluulngObjectSize(unit.data(), unit.size(), 8, &units), 0);
    EXPECT_EQ(units, 8u * (3 + 8 * 12)) << "an even division";
    std::vector<uint8_t> zero = unit;
    // m is the divisor, so a zero has to be refused before the division.
    put16(zero, 72, 0);
    EXPECT_EQ(sqluulngObjectSize(zero.data(), zero.size(), 8, &units), -2412) << "m 0";
    std::vector<uint8_t> far = unit;
    put16(far, 0, 487);  // 487 + 26 > 512
    EXPECT_EQ(sqluulngObjectSize(far.data(), far.size(), 8, &units), -2412) << "an offset past the unit";
    put16(far, 0, 486);
    // With the offset at 486, m takes the last two bytes of the unit, 510 and 511. It has to be
    // set or the zero there would be refused; n at 490 is left at 0, which is accepted.
    put16(far, 510, 4);
    EXPECT_EQ(sqluulngObjectSize(far.data(), far.size(), 8, &units), 0) << "the last offset that fits";
}

TEST(LobScannerSize, TheSizeByVersionAndAnUnknownVersionIsDamage) {
    struct Case {
        uint32_t version;
        int rc;
        uint32_t units;
    };
    // The cases stand on both sides of each limit. The 100 stored at offset 56 comes back
    // unchanged up to version 500 and as 400 from 501 to 810; 811 is already refused.
    for (const Case& c : {Case{400, 0, 100}, Case{500, 0, 100}, Case{501, 0, 400}, Case{810, 0, 400},
                          Case{811, -2412, 0}, Case{0xFFFFFFFF, -2412, 0}}) {
        std::vector<uint8_t> page(2048, 0);
        put16(page, 0, 48);
        put32(page, 48, 4);
        put32(page, 52, c.version);
        put32(page, 56, 100);
        put32(page, 60, 4);
        uint32_t units = 0;
        EXPECT_EQ(sqluulobObjectSize(page.data(), page.size(), &units), c.rc) << c.version;
        // The units are compared only for accepted versions; the 0 in the refused cases is just a
        // filler.
        if (c.rc == 0) EXPECT_EQ(units, c.units) << c.version;
    }
    // The offset 48 points far beyond these four bytes, so the length has to be checked before any
    // field is read.
    const uint8_t tooShort[] = {48, 0, 0, 0};
    uint32_t units = 0;
    EXPECT_EQ(sqluulobObjectSize(tooShort, sizeof tooShort, &units), -2412);
}

}  // namespace
