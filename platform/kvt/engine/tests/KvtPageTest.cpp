// Pages: the header that sqlbpini lays out, the checksum (the instruction
// and the table agree), the checks of a page read back, and the layouts
// that the load, the index manager and the recovery write into pages: none
// of their fields lands on the checksum word or the pool page number, and
// stamping the checksum changes that word alone.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "crc32c.h"

namespace {

using namespace kvtstoragetest;
using kvt::storage::crc32c;
using kvt::storage::crc32cTable;

// Body offsets in the layouts below count from here. The tail positions in kLayouts spell the same
// length as 48, so both have to change together.
constexpr uint32_t kHeader = SQLB_PAGE_HEADER_SIZE;
// Each word is four bytes wide: the checksum fills bytes 24 to 27 and the pool page number bytes 4
// to 7. The layout test keeps every listed field off both ranges.
constexpr uint32_t kChecksum = 24, kPoolPage = 4;  // the store's own header words

// Fields not named here stay zero. The SMS pool type makes sqlb_verify_page compare the object
// page number; the test of both numbers switches its own copy to DMS.
SQLB_OBJECT_DESC pageObject(uint32_t pageSize) {
    SQLB_OBJECT_DESC d{};
    d.poolId = 3;
    d.objectId = 7;
    d.pageSize = pageSize;
    d.poolType = SQLB_POOL_SMS;
    return d;
}

TEST(KvtPageChecksum, TheInstructionAndTheTableGiveOneResult) {
    // The standard check value of CRC-32C.
    EXPECT_EQ(crc32c(0, "123456789", 9), 0xE3069283u);
    // Both routes are held to the published value, not just to each other, so an error common to
    // the two would still show.
    EXPECT_EQ(crc32cTable(0, "123456789", 9), 0xE3069283u);
    // The fixed seed gives the same bytes on each run, so a failing length and start can be
    // repeated.
    std::mt19937 random(7);
    // The longest read below takes 39999 bytes from offset 3 and ends at 40002, inside these 40008
    // bytes.
    std::vector<uint8_t> data(40008);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    // Lengths at each side of the three-stream blocks' sizes (3 x 256,
    // 3 x 1344, 3 x 8192) and of their sums.
    for (size_t length : {0, 1, 7, 8, 9, 63, 767, 768, 769, 775, 1536, 4031, 4032, 4033, 4070, 4096, 8164, 24575, 24576,
                          24577, 28608, 32740, 32768, 39999}) {
        // Starts 1 and 3 shift the data off the vector's own alignment. The start also serves as
        // the length of the first part in the continued CRC, where 0 makes that part empty.
        for (size_t start : {0, 1, 3}) {
            EXPECT_EQ(crc32c(0, data.data() + start, length), crc32cTable(0, data.data() + start, length))
                << length << " bytes from " << start;
            // Continuing over two parts is one CRC over both.
            EXPECT_EQ(crc32c(crc32c(0, data.data(), start), data.data() + start, length),
                      crc32cTable(0, data.data(), start + length));
        }
    }
    // sqlbCheckSum has to be this same CRC begun at 0. 1288 is the length that the pool table's
    // blocks are summed over, so a change here would also make stored pools.tbl blocks fail.
    EXPECT_EQ(sqlbCheckSum(data.data(), 1288), crc32cTable(0, data.data(), 1288));
}

TEST(KvtPageChecksum, StampedPagesOfEverySizeCarryTheTablesChecksum) {
    // The sum a page is stamped with is the format's: the bytes before the
    // flag byte, the flag byte without bit 0x20, the byte after it, the
    // checksum word as zero and the rest, by the table alone.
    std::mt19937 random(11);
    for (uint32_t size : {2048u, 4096u, 8192u, 16384u, 32768u}) {
        for (int round = 0; round < 8; ++round) {
            Pages pages(1, size);
            uint8_t* p = pages.data();
            // The whole page is random, the checksum word and flag byte included. Stamping
            // therefore has to treat an old, nonzero checksum as zero and leave bit 0x20 out of
            // the sum whatever its value.
            for (uint32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(random());
            sqlbSetChkSum(pages.page(), size);
            // Stands in for bytes 22 to 27: the flag byte without bit 0x20, byte 23, then four
            // zeros in place of the checksum word.
            const uint8_t middle[6] = {static_cast<uint8_t>(p[22] & ~0x20), p[23], 0, 0, 0, 0};
            uint32_t expected = crc32cTable(0, p, 22);
            expected = crc32cTable(expected, middle, sizeof middle);
            // The rest starts at byte 28. For a 2048-byte page the three parts are 22 + 6 + 2020
            // bytes, which is the whole page.
            expected = crc32cTable(expected, p + kChecksum + 4, size - kChecksum - 4);
            uint32_t stamped = 0;
            std::memcpy(&stamped, p + kChecksum, 4);
            EXPECT_EQ(stamped, expected) << size << "-byte page, round " << round;
            SQLB_OBJECT_DESC o = pageObject(size);
            // The header holds random numbers too, so with these arguments sqlbcres goes by the
            // checksum and not by the header's fields.
            EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), 0) << size << "-byte page, round " << round;
        }
    }
}

TEST(KvtPageFormat, AnEmptyPageCarriesItsNumbersAndTheObjectsLifeLsn) {
    for (uint32_t size : {2048u, 4096u, 8192u, 16384u, 32768u}) {
        Pages pages(1, size);
        SQLB_OBJECT_DESC o = pageObject(size);
        o.lifeLSN = lsn(0x0102030405AB);
        // Nonzero filler: the zero body expected below can then only come from sqlbpini clearing
        // it.
        std::memset(pages.data(), 0xEE, size);
        // The two numbers differ so that a swap would show: 17 is the object's page number, found
        // at byte 16, and 4242 the pool's, found at byte 4.
        ASSERT_EQ(sqlbpini(pages.page(), &o, 17, 4242), 0);
        const uint8_t* p = pages.data();
        // Header numbers are read byte by byte, low byte first, so the expectation holds whatever
        // the byte order or alignment of the host.
        EXPECT_EQ(p[0] | p[1] << 8, int(kHeader));
        EXPECT_EQ(p[2] | p[3] << 8, int(size - kHeader));
        EXPECT_EQ(uint32_t(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24), 4242u);
        EXPECT_EQ(uint32_t(p[16] | p[17] << 8 | p[18] << 16 | p[19] << 24), 17u);
        // Bytes 10 to 15 are the page's LSN. A fresh page starts with the life LSN of its object,
        // all six bytes of it.
        EXPECT_EQ(std::memcmp(p + 10, o.lifeLSN.bytes, 6), 0);
        EXPECT_TRUE(std::all_of(p + kHeader, p + size, [](uint8_t b) { return b == 0; }));
    }
    SQLB_OBJECT_DESC bad = pageObject(3000);
    Pages pages(1, 4096);
    // 3000 is not one of the page sizes, and sqlbpini has to refuse it from the descriptor, even
    // though the buffer given is large enough.
    EXPECT_EQ(sqlbpini(pages.page(), &bad, 0, 0), SQLB_REQUEST_NOT_VALID);
}

TEST(KvtPageChecksum, TheFlagBitOfByte22IsLeftOutAndEveryOtherByteCounts) {
    const SQLB_OBJECT_DESC o = pageObject(4096);
    Pages pages(1, 4096);
    buildPage(pages.page(), o, 5, 5, 0x3C, 99);
    EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), 0);
    // This bit stays flipped for the loop below, so the bytes there are tested on a page whose
    // flag already differs from the stamped one.
    pages.data()[22] ^= 0x20;
    EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), 0) << "bit 0x20 of byte 22 is not summed";
    // These sit on both sides of the flag byte and of the checksum word, and at the first byte of
    // the body and the last of the page. An off-by-one in the summed ranges would miss one of
    // them.
    for (uint32_t at : {0u, 10u, 15u, 16u, 22u, 23u, 28u, kHeader, 4095u}) {
        // Byte 22 needs a bit other than 0x20 to be noticed, so it gets 0x01.
        const uint8_t flip = at == 22 ? 0x01 : 0x80;
        pages.data()[at] ^= flip;
        EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), SQLB_BAD_CHECKSUM) << "byte " << at;
        // The second XOR restores the byte; each round then fails for one byte alone.
        pages.data()[at] ^= flip;
    }
    sqlbUnSetChkSum(pages.page(), 4096);
    // The OR is zero only if all four bytes of the checksum word are.
    EXPECT_EQ(pages.data()[24] | pages.data()[25] | pages.data()[26] | pages.data()[27], 0);
}

TEST(KvtPageChecksum, APageOfZerosIsANeverWrittenPageAndPasses) {
    const SQLB_OBJECT_DESC o = pageObject(8192);
    Pages pages(1, 8192);
    EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), 0);
    uint32_t own = 1;
    // The page holds no number, yet asking for page 12 succeeds: the blank page is accepted before
    // its number or checksum could count against it.
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 12, SQLB_VERIFY_PAGE, nullptr, &own), 0);
    pages.data()[5000] = 1;  // one byte set: no longer blank, and its checksum fails
    EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), SQLB_BAD_CHECKSUM);
}

TEST(KvtPageVerify, ThePageNumberIsTheObjectsInSmsAndThePoolsInDms) {
    SQLB_OBJECT_DESC o = pageObject(4096);
    Pages pages(1, 4096);
    // Object page number 9 and pool page number 133 are both written into the page. Which one is
    // compared depends on the descriptor's pool type, not on the page.
    buildPage(pages.page(), o, 9, 133, 1, 5);
    uint32_t own = 0;
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 9, SQLB_VERIFY_PAGE, nullptr, &own), 0);
    EXPECT_EQ(own, 9u);
    // The option is 0 here, so the page number is checked even when no checksum is asked for.
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 133, 0, nullptr, &own), SQLB_BAD_PAGE);
    // The page's bytes stay as they are; only the descriptor changes, and now 133 fits and 9 does
    // not.
    o.poolType = SQLB_POOL_DMS;
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 133, SQLB_VERIFY_PAGE, nullptr, &own), 0);
    EXPECT_EQ(own, 133u);
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 9, 0, nullptr, &own), SQLB_BAD_PAGE);
    // Byte 100 lies outside the number fields, so the page still names itself correctly and only
    // the checksum can tell.
    pages.data()[100] ^= 1;
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 133, SQLB_VERIFY_PAGE, nullptr, &own), SQLB_BAD_CHECKSUM);
    EXPECT_EQ(sqlb_verify_page(pages.page(), &o, 133, 0, nullptr, &own), 0) << "without the option no checksum";
}

// A field that a writer or reader of pages puts at a fixed place: from the
// page's start, or from its body (the data-page header), which starts at the
// page header's length.
struct Field {
    const char* name;
    uint32_t offset;
    uint32_t width;
    // False counts from the page's start: {"LSN", 10, 6} covers bytes 10 to 15. True adds kHeader,
    // so {"slot count", 0, 2, true} is the first two bytes of the body.
    bool inBody = false;
};

// Every field has to end within pageSize, which the layout test asserts before it writes one.
struct Layout {
    const char* name;
    uint32_t pageSize;
    std::vector<Field> fields;
};

// The offsets are plain numbers, so a changed layout in a writer has to be changed here by hand.
// Example from the new data page: with a 48-byte header the free-space record starts at 7140 + 48
// = 7188 and ends at 8192, the page's end, and the bitmap record fills the 24 bytes before it,
// from 7164.
const std::vector<Layout> kLayouts = {
    {.name = "data page built by the load",
     .pageSize = 4096,
     .fields = {{"header length", 0, 2}, {"LSN low word", 10, 4}, {"LSN high word", 14, 2}, {"page number", 16, 4},
                {"cleared word", 22, 2}, {"slot count", 0, 2, true}, {"free bytes", 2, 2, true},
                {"longest record", 8, 2, true}, {"free-block pointer", 10, 2, true}, {"slot directory", 20, 20, true}}},
    {.name = "index object's page 0 header",
     .pageSize = 4096,
     .fields = {{"length 80", 0, 2, true}, {"FR", 2, 2, true}, {"marker", 4, 4, true}, {"object LSN low", 26, 4, true},
                {"object LSN high", 30, 2, true}, {"flags", 36, 4, true}, {"creation LSN low", 54, 4, true},
                {"creation LSN high", 58, 2, true}, {"page LSN", 10, 6}}},
    {.name = "other object's page 0 header",
     .pageSize = 4096,
     .fields = {{"length 40", 0, 4, true}, {"FREE", 4, 4, true}, {"object LSN low", 26, 4, true},
                {"object LSN high", 30, 2, true}, {"flags", 36, 4, true}}},
    {.name = "page 0 of neither header form",
     .pageSize = 4096,
     .fields = {{"LSN low", 4018, 4}, {"LSN high", 4022, 2}, {"flags", 4028, 4}}},
    {.name = "new data page with its free-space record and page bitmap",
     .pageSize = 8192,
     .fields = {{"data-page header", 0, 20, true}, {"free-space record", 8192 - 48 - 1004, 1004, true},
                {"page bitmap record", 8192 - 48 - 1004 - 24, 24, true}, {"LSN", 10, 6}, {"byte 22", 22, 1}}},
    {.name = "block-map page",
     .pageSize = 4096,
     .fields = {{"map pages", 4, 4, true}, {"entries", 8, 4, true}, {"block entries", 16, 200, true}, {"LSN", 10, 6}}},
    {.name = "long-field allocation page",
     .pageSize = 4096,
     .fields = {{"header position", 0, 2}, {"block count", 4, 4, true}, {"block size", 18, 2, true},
                {"directory entries", 24, 2, true}, {"allocation entries", 40, 400, true}, {"LSN", 10, 6}}},
    {.name = "index page 0 and free-space control pages",
     .pageSize = 4096,
     .fields = {{"body length", 2, 2}, {"header word at 28", 28, 4}, {"free-space area on page 0", 22, 2, true},
                {"free-space area on later pages", 20, 2, true}, {"free-space entries", 24, 1000, true}}},
    {.name = "table descriptor on the data object's page 0",
     .pageSize = 4096,
     .fields = {{"descriptor offset", 24, 2, true}, {"descriptor flags", 200 + 4 + 88, 4, true}, {"LSN", 10, 6}}},
};

TEST(KvtPageLayout, NoFieldOfAPageLayoutLandsOnTheStoresOwnWordsAndTheChecksumChangesItsWordAlone) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const SQLB_OBJECT_DESC o = pageObject(layout.pageSize);
        Pages pages(1, layout.pageSize);
        ASSERT_EQ(sqlbpini(pages.page(), &o, 3, 3), 0);
        uint8_t* p = pages.data();
        uint8_t value = 0x51;
        for (const Field& f : layout.fields) {
            // From here on the position counts from the page's start, for both kinds of field.
            const uint32_t at = f.offset + (f.inBody ? kHeader : 0);
            ASSERT_LE(at + f.width, layout.pageSize) << f.name;
            // The ranges are half open, so touching is allowed: a field at 22 of width 2 ends at
            // 24 and passes, as does one that starts at 28. A field at 22 of width 4 would fail.
            for (uint32_t word : {kChecksum, kPoolPage})
                EXPECT_TRUE(at + f.width <= word || at >= word + 4) << f.name << " overlaps the word at " << word;
            if (at == 0 && !f.inBody) continue;  // the header length stays the store's
            // The | 1 keeps each written byte nonzero, also after value wraps round at 256, so a
            // field never looks like the cleared page under it.
            for (uint32_t i = 0; i < f.width; ++i) p[at + i] = value++ | 1;
        }
        // Taken after the fields are written and before the stamp, so any difference is the
        // stamp's doing.
        const std::vector<uint8_t> before(p, p + layout.pageSize);
        sqlbSetChkSum(pages.page(), layout.pageSize);
        for (uint32_t i = 0; i < layout.pageSize; ++i)
            if (i < kChecksum || i >= kChecksum + 4) {
                // Stops at the first changed byte; going on could report thousands.
                ASSERT_EQ(p[i], before[i]) << "byte " << i << " changed";
            }
        EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), 0);
        // Every field counts: a change to any byte of one fails the check.
        for (const Field& f : layout.fields) {
            // The last byte of the field. The header length that was skipped above is tested here
            // as well.
            const uint32_t at = f.offset + (f.inBody ? kHeader : 0) + f.width - 1;
            // 0x04 is a summed bit in every byte, in byte 22 too, where only 0x20 is left out.
            p[at] ^= 0x04;
            EXPECT_EQ(sqlbcres(pages.page(), &o, 0, nullptr), SQLB_BAD_CHECKSUM) << f.name;
            p[at] ^= 0x04;
        }
    }
}

}  // namespace
