// The long-field manager: the object's layout for every page size, values
// up to 32700 bytes stored and read back, the 91st segment of a 4 KB
// object opening its second group, sectors given back, damaged
// descriptors refused, the load's slots.
#include "DmTestSupport.h"
#include "sqldlob.h"

namespace {

using dmtest::agent;
using dmtest::Bytes;

// The factor 13 is odd, so the bytes repeat only after 256 places and a read shifted by less than
// that shows. The seed moves the start: seed 3 gives 93, 106, 119.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed * 31 + i * 13);
    return b;
}

TEST(KvtLongFieldLayout, SegmentAndAllocationPagesFollowThePageSize) {
    // e is segments per group, p pages per segment, g pages per group. A segment is 64 sectors of
    // 512 bytes, so p is 32768 / pageSize, and g adds one allocation page: for 4096, 90 * 8 + 1 =
    // 721.
    struct Case {
        uint32_t pageSize, e, p, g;
    };
    const Case cases[] = {{2048, 43, 16, 689}, {4096, 90, 8, 721}, {8192, 180, 4, 721},
                          {16384, 360, 2, 721}, {32768, 720, 1, 721}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSize);
        SQLD_LF_GEOMETRY g{};
        ASSERT_EQ(sqldlGeometry(c.pageSize, &g), 0);
        EXPECT_EQ(g.segmentsPerGroup, c.e);
        EXPECT_EQ(g.pagesPerSegment, c.p);
        EXPECT_EQ(g.pagesPerGroup, c.g);
        EXPECT_EQ(g.pagesPerGroup, c.e * 64 / (c.pageSize / 512) + 1);
        // These numbers sit on both sides of a group's edge. With 4096-byte pages segment 89
        // covers pages 713 to 720, and segment 90 starts at 722 because page 721 is the second
        // allocation page.
        for (uint32_t n : {0u, 1u, c.e - 1, c.e, c.e + 1, 2 * c.e + 5, 1000u}) {
            EXPECT_EQ(sqldlAllocPageOf(&g, n), c.g * (n / c.e)) << "segment " << n;
            EXPECT_EQ(sqldlSegmentPageOf(&g, n), n * c.p + n / c.e + 1) << "segment " << n;
            // A segment never covers its group's allocation page.
            EXPECT_GT(sqldlSegmentPageOf(&g, n), sqldlAllocPageOf(&g, n));
            EXPECT_LT(sqldlSegmentPageOf(&g, n) + c.p - 1, sqldlAllocPageOf(&g, n) + c.g);
        }
    }
    SQLD_LF_GEOMETRY g{};
    ASSERT_EQ(sqldlGeometry(4096, &g), 0);
    EXPECT_EQ(sqldlAllocPageOf(&g, 90), 721u);
    EXPECT_EQ(sqldlSegmentPageOf(&g, 90), 722u);
    EXPECT_EQ(sqldlGeometry(1024, &g), SQLB_REQUEST_NOT_VALID);
}

class KvtLongFieldTest : public dmtest::DmTest {
protected:
    void SetUp() override {
        DmTest::SetUp();
        table_ = &makeTable(dmtest::peopleTable());
        ASSERT_EQ(sqldlInitWorkArea(agent(0), &table_->tcb, 0, &area_), 0);
    }
    // The load test registers callbacks from a struct on its own stack, so the registration must
    // not outlast that test. The work area is ended before the base fixture goes.
    void TearDown() override {
        sqldlTermWorkArea(&area_);
        kvtLobSetLoadCallbacks(nullptr);
        DmTest::TearDown();
    }
    // Reads into a buffer of the largest size and cuts it to the reported length. The helper
    // returns a value, so it can't use ASSERT; a failed read is recorded and the test goes on.
    Bytes read(const uint8_t* d) {
        Bytes back(SQLD_LF_MAX_LENGTH);
        uint32_t length = 0;
        EXPECT_EQ(sqldlReadData(&area_, d, back.data(), uint32_t(back.size()), &length), 0);
        back.resize(length);
        return back;
    }
    // Bytes 4 to 7 of a descriptor hold the value's first sector; memcpy reads them without asking
    // for alignment.
    static uint32_t firstSector(const uint8_t* d) {
        uint32_t s = 0;
        std::memcpy(&s, d + 4, 4);
        return s;
    }

    dmtest::RowTable* table_ = nullptr;
    SQLD_LF_WORKAREA area_{};
};

TEST_F(KvtLongFieldTest, ValuesUpTo32700BytesRoundTripAndOneMoreIsTooLong) {
    // The values are read back only after the last insert, so one that overwrote an earlier value
    // would show.
    std::vector<std::pair<Bytes, std::array<uint8_t, SQLD_LONG_DESCRIPTOR_SIZE>>> stored;
    for (size_t n : {0u, 1u, 511u, 512u, 513u, 4000u, 32700u}) {
        SCOPED_TRACE(n);
        const Bytes value = pattern(n, uint8_t(n));
        std::array<uint8_t, SQLD_LONG_DESCRIPTOR_SIZE> d{};
        ASSERT_EQ(sqldlInsertData(&area_, SQLD_STORE_NEW, 1, uint32_t(n), value.data(), d.data()), 0);
        // 99 is none of the stored sizes, so a call that left the length unset would fail, also
        // for the empty value.
        uint32_t length = 99;
        ASSERT_EQ(sqldlDescriptorLength(d.data(), &length), 0);
        EXPECT_EQ(length, n);
        stored.emplace_back(value, d);
    }
    for (const auto& [value, d] : stored) EXPECT_TRUE(read(d.data()) == value) << value.size();
    // 0 bytes still take a sector: the next value starts behind it.
    EXPECT_EQ(firstSector(stored[1].second.data()), firstSector(stored[0].second.data()) + 1);
    uint8_t d[SQLD_LONG_DESCRIPTOR_SIZE];
    const Bytes tooLong = pattern(32701, 1);
    EXPECT_EQ(sqldlInsertData(&area_, SQLD_STORE_NEW, 1, 32701, tooLong.data(), d), int(0x8016001A));
}

TEST_F(KvtLongFieldTest, The91stSegmentOfA4KObjectOpensTheSecondGroup) {
    uint8_t d[SQLD_LONG_DESCRIPTOR_SIZE];
    const Bytes value = pattern(32700, 3);
    // 32700 bytes need 64 sectors, since 63 hold only 32256, so each value fills a segment. After
    // the loop d describes the last one, in segment 90.
    for (int i = 0; i < 91; ++i) ASSERT_EQ(sqldlInsertData(&area_, SQLD_STORE_NEW, 1, 32700, value.data(), d), 0) << i;
    EXPECT_EQ(firstSector(d), 722u * 8);
    EXPECT_TRUE(read(d) == value);
    uint32_t sector = 0;
    EXPECT_EQ(sqldlFindFreeSpace(&area_, 0, 1, &sector), SQLD_NO_FREE_SPACE);
    // The second group has room for 89 more segments, yet the search is expected to offer not even
    // one sector of it until the value in segment 90 is deleted.
    EXPECT_EQ(sqldlFindFreeSpace(&area_, 721, 64, &sector), SQLD_NO_FREE_SPACE);
    EXPECT_EQ(sqldlFindFreeSpace(&area_, 721, 1, &sector), SQLD_NO_FREE_SPACE);
    ASSERT_EQ(sqldldl(&area_, d), 0);
    ASSERT_EQ(sqldlFindFreeSpace(&area_, 721, 64, &sector), 0);
    EXPECT_EQ(sector, 722u * 8);
    // The object survives a restart of the database.
    const Bytes other = pattern(100, 4);
    ASSERT_EQ(sqldlInsertData(&area_, SQLD_STORE_NEW, 1, 100, other.data(), d), 0);
    ASSERT_EQ(sqldFlushTable(&table_->tcb), 0);
    // The work area is ended before the restart and set up again after it, which also leaves
    // TearDown a live one to end.
    sqldlTermWorkArea(&area_);
    restart();
    ASSERT_EQ(sqldlInitWorkArea(agent(0), &table_->tcb, 0, &area_), 0);
    EXPECT_TRUE(read(d) == other);
}

TEST_F(KvtLongFieldTest, DamagedDescriptorsAreRefused) {
    uint8_t d[SQLD_LONG_DESCRIPTOR_SIZE];
    const Bytes value = pattern(2000, 5);
    ASSERT_EQ(sqldlInsertData(&area_, SQLD_STORE_NEW, 1, 2000, value.data(), d), 0);
    for (int at = 0; at < SQLD_LONG_DESCRIPTOR_SIZE; ++at) {
        uint8_t bad[SQLD_LONG_DESCRIPTOR_SIZE];
        std::memcpy(bad, d, sizeof bad);
        // XOR with a nonzero value changes the byte whatever it held, so each round tests exactly
        // one damaged byte.
        bad[at] ^= 0x21;
        Bytes out(SQLD_LF_MAX_LENGTH);
        uint32_t length = 0;
        EXPECT_EQ(sqldlReadData(&area_, bad, out.data(), uint32_t(out.size()), &length), SQLD_BAD_LOB_DESCRIPTOR)
            << "byte " << at;
    }
    Bytes small(10);
    uint32_t length = 0;
    EXPECT_EQ(sqldlReadData(&area_, d, small.data(), 10, &length), SQLO_AREA_TOO_SMALL);
    EXPECT_EQ(length, 2000u);
}

TEST_F(KvtLongFieldTest, TheLoadsStoreModeNamesAnEmptySlotAndWritesThroughAFullOne) {
    uint8_t d[SQLD_LONG_DESCRIPTOR_SIZE];
    const Bytes value = pattern(700, 6);
    EXPECT_EQ(sqldlInsertData(&area_, SQLD_STORE_LOAD, 1, 700, value.data(), d), SQLD_LOAD_CALLBACK_MISSING);
    // Lambdas without captures convert to function pointers, so what they record must be static;
    // clear() keeps a repeated run from seeing old entries.
    static std::vector<std::string> calls;
    calls.clear();
    KVT_LOB_LOAD_CALLBACKS cb{};
    cb.writeLongField = [](SQLD_LF_WORKAREA*, uint32_t sector, uint32_t length, const void*) {
        calls.push_back("write " + std::to_string(sector) + " " + std::to_string(length));
        return 0;
    };
    cb.nextAllocPage = [](void*, SQLD_LF_WORKAREA*, uint32_t page, uint32_t isNew) {
        calls.push_back("page " + std::to_string(page) + " " + std::to_string(isNew));
        return 0;
    };
    kvtLobSetLoadCallbacks(&cb);
    ASSERT_EQ(sqldlInsertData(&area_, SQLD_STORE_LOAD, 1, 700, value.data(), d), 0);
    // Sector 8 is page 1 at eight sectors a page, right behind allocation page 0. The 700 bytes
    // are written as two whole sectors, 1024 bytes.
    EXPECT_EQ(calls, (std::vector<std::string>{"page 0 0", "write 8 1024"}));
}

}  // namespace
