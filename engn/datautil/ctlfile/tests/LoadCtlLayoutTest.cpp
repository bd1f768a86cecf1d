// The control file's fixed part: state bits, checksum, validation, record
// kinds and their jobs, the new header, the MIN image and the Ctrl SMP.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "ctllayout.h"
#include "ctlsmp.h"

namespace {

struct Image {
    sqlulCtlLayout layout{.pool = nullptr, .initialised = 1, .flags = 0, .image = {}};
    uint8_t* bytes() { return layout.image; }
};

TEST(LoadCtlLayout, SettingABitClearsItsPartnerAndClearingTouchesNoOther) {
    struct Case {
        int preset, set, cleared;
    };
    const Case cases[] = {{.preset = 0, .set = 1, .cleared = 0},   {.preset = 1, .set = 0, .cleared = 1},
                          {.preset = 9, .set = 10, .cleared = 9},  {.preset = 10, .set = 9, .cleared = 10},
                          {.preset = 11, .set = 14, .cleared = 11}, {.preset = 14, .set = 11, .cleared = 14}};
    for (const Case& c : cases) {
        Image i;
        sqlulCtlSetBit(i.bytes(), c.preset);
        sqlulCtlSetBit(i.bytes(), 5);
        sqlulCtlSetBit(i.bytes(), c.set);
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), c.set), 1) << c.set;
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), c.cleared), 0) << c.set;
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), 5), 1);
        sqlulCtlClearBit(i.bytes(), c.set);
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), 5), 1);
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), c.cleared), 0);
    }
}

TEST(LoadCtlLayout, Bit32IsTheLowestBitOfTheSecondStateWord) {
    Image i;
    sqlulCtlSetBit(i.bytes(), 32);
    EXPECT_EQ(ctlGet32(i.bytes(), ctlfield::stateHigh), 1u);
    EXPECT_EQ(ctlGet32(i.bytes(), ctlfield::stateLow), 0u);
    EXPECT_EQ(i.bytes()[36], 1);
    sqlulCtlSetBit(i.bytes(), 31);
    EXPECT_EQ(i.bytes()[35], 0x80);
    EXPECT_STREQ(sqlulCtlBitName(32), "INDEX COPY PHASE E");
    EXPECT_STREQ(sqlulCtlBitName(26), "MIN RECV ON");
    EXPECT_EQ(sqlulCtlBitName(33), nullptr);
}

TEST(LoadCtlLayout, TheChecksumIsTheXorOfWordsFourTo2991) {
    Image i;
    ctlPut32(i.bytes(), ctlfield::checksum, 0xdeadbeef);  // not counted
    ctlPut32(i.bytes(), {.offset = 4, .width = 4}, 0x01020304);
    ctlPut32(i.bytes(), {.offset = 2988, .width = 4}, 0x10000001);
    EXPECT_EQ(sqlulCtlChecksum(i.bytes()), 0x11020305u);
}

// A copy that passes every check for ".CT1" (even LSN) or ".CT2" (odd).
std::vector<uint8_t> goodCopy(uint64_t lsn) {
    std::vector<uint8_t> image(SQLUL_CTL_FIXED_SIZE, 0);
    ctlNewFileHeader(image.data(), 3, 7, 'I');
    sqlulCtlSetBit(image.data(), SQLUL_CTL_BIT_VALID);
    ctlPut64(image.data(), ctlfield::lsn, lsn);
    ctlStampChecksum(image.data());
    return image;
}

TEST(LoadCtlLayout, ValidationChecksValidBitParityChecksumPoolAndObject) {
    const uint32_t pool = 3, object = 7, otherPool = 4, otherObject = 8;
    struct Case {
        const char* name;
        uint64_t lsn;
        int expectEven;
        void (*spoil)(uint8_t*);
        const uint32_t* pool;
        const uint32_t* object;
        int result;
    };
    auto none = [](uint8_t*) {};
    auto invalid = [](uint8_t* i) { sqlulCtlSetBit(i, SQLUL_CTL_BIT_INVALID), ctlStampChecksum(i); };
    auto badSum = [](uint8_t* i) { i[500] ^= 1; };
    const Case cases[] = {
        {.name = "CT1 even", .lsn = 2, .expectEven = 1, .spoil = none, .pool = &pool, .object = &object, .result = 0},
        {.name = "CT2 odd", .lsn = 3, .expectEven = 0, .spoil = none, .pool = &pool, .object = &object, .result = 0},
        {.name = "no ids", .lsn = 3, .expectEven = 0, .spoil = none, .pool = nullptr, .object = nullptr, .result = 0},
        {.name = "parity only", .lsn = 2, .expectEven = 0, .spoil = none, .pool = &pool, .object = &object, .result = -12},
        {.name = "invalid", .lsn = 2, .expectEven = 1, .spoil = invalid, .pool = &pool, .object = &object, .result = -12},
        {.name = "checksum", .lsn = 2, .expectEven = 1, .spoil = badSum, .pool = &pool, .object = &object, .result = -12},
        {.name = "pool", .lsn = 2, .expectEven = 1, .spoil = none, .pool = &otherPool, .object = &object, .result = -12},
        {.name = "object", .lsn = 2, .expectEven = 1, .spoil = none, .pool = &pool, .object = &otherObject, .result = -12},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = goodCopy(c.lsn);
        c.spoil(image.data());
        EXPECT_EQ(sqlulCtlValidate(c.expectEven, c.pool, c.object, image.data()), c.result) << c.name;
    }
}

TEST(LoadCtlLayout, AnAllZeroFixedPartWithItsChecksumFailsOnTheValidBit) {
    std::vector<uint8_t> image(SQLUL_CTL_FIXED_SIZE, 0);
    ASSERT_EQ(sqlulCtlChecksum(image.data()), ctlGet32(image.data(), ctlfield::checksum));
    EXPECT_EQ(sqlulCtlValidate(1, nullptr, nullptr, image.data()), SQLUL_CTL_RC_INVALID);
}

TEST(LoadCtlLayout, TheNewHeaderSetsTheModeBitOfTheActionAndNoInit) {
    struct Case {
        char action;
        int insert, replace;
    };
    for (const Case& c : {Case{.action = 'I', .insert = 1, .replace = 0}, Case{.action = 'A', .insert = 1, .replace = 0},
                          Case{.action = 'R', .insert = 0, .replace = 1}, Case{.action = 'T', .insert = 0, .replace = 0}}) {
        Image i;
        memset(i.bytes(), 0x5a, SQLUL_CTL_FIXED_SIZE);
        ctlNewFileHeader(i.bytes(), 3, 7, c.action);
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), SQLUL_CTL_BIT_INSERT), c.insert) << c.action;
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), SQLUL_CTL_BIT_REPLACE), c.replace) << c.action;
        EXPECT_EQ(sqlulCtlTestBit(i.bytes(), SQLUL_CTL_BIT_NOINIT), 1);
        EXPECT_EQ(ctlGet64(i.bytes(), ctlfield::fileSize), 2992u);
        EXPECT_EQ(ctlGet32(i.bytes(), ctlfield::poolId), 3u);
        EXPECT_EQ(ctlGet32(i.bytes(), ctlfield::objectId), 7u);
        EXPECT_EQ(ctlGet32(i.bytes(), ctlfield::checksum), sqlulCtlChecksum(i.bytes()));
        EXPECT_EQ(i.bytes()[1000], 0);
    }
}

TEST(LoadCtlLayout, KindTwoIsAbsentWhileOnlyKindOneIsPresent) {
    Image i;
    std::vector<uint8_t> record(SQLUL_CTL_SHADOW_RECORD_SIZE, 0x42);
    EXPECT_EQ(sqlulCtlSetShadowInfo(i.bytes(), 1, record.data()), 1);
    EXPECT_EQ(sqlulCtlSetShadowInfo(i.bytes(), 3, record.data()), 0);
    ASSERT_NE(sqlulCtlGetShadowInfo(i.bytes(), 1), nullptr);
    EXPECT_EQ(memcmp(sqlulCtlGetShadowInfo(i.bytes(), 1), record.data(), record.size()), 0);
    EXPECT_EQ(sqlulCtlGetShadowInfo(i.bytes(), 1), i.bytes() + 720);
    EXPECT_EQ(sqlulCtlGetShadowInfo(i.bytes(), 2), nullptr);
    EXPECT_EQ(ctlGet32(i.bytes(), ctlfield::shadowMask), 1u);
    sqlulCtlClearShadowInfo(i.bytes(), 1);
    EXPECT_EQ(sqlulCtlGetShadowInfo(i.bytes(), 1), nullptr);
}

TEST(LoadCtlLayout, FixedKindsTakeTheirRangeOfTheImage) {
    struct Case {
        uint32_t kind, offset, length;
    };
    const Case cases[] = {{.kind = SQLUL_CTL_HEADER, .offset = 0, .length = 48},
                          {.kind = SQLUL_CTL_PROGRESS, .offset = 48, .length = 72},
                          {.kind = SQLUL_CTL_PHASE, .offset = 120, .length = 552},
                          {.kind = SQLUL_CTL_BUILD, .offset = 672, .length = 16},
                          {.kind = SQLUL_CTL_LIFEBOAT, .offset = 688, .length = 24},
                          {.kind = SQLUL_CTL_PENDING, .offset = 712, .length = 2280}};
    for (const Case& c : cases) {
        Image i;
        sqlulCtlJob job{};
        ASSERT_EQ(sqlulCtlMakeJob(&i.layout, SQLUL_CTL_OP_WRITE, c.kind, nullptr, nullptr, &job, nullptr), 0);
        EXPECT_EQ(job.offset, c.offset);
        EXPECT_EQ(job.length, c.length);
        EXPECT_EQ(job.buffer, i.bytes() + c.offset);
    }
}

TEST(LoadCtlLayout, VariableKindsTakeTheirRangeFromTheFixedPart) {
    Image i;
    ctlPut32(i.bytes(), ctlfield::datPageSize, 8192);
    ctlPut32(i.bytes(), ctlfield::apgPageSize, 4096);
    ctlPut64(i.bytes(), ctlfield::datPage0, 3000);
    ctlPut64(i.bytes(), ctlfield::lobPage0, 15000);
    ctlPut64(i.bytes(), ctlfield::lbOffset, 99999);
    ctlPut32(i.bytes(), ctlfield::lbTotalSize, 700);
    uint8_t buffer[8192] = {};
    ctlSmpSetOwnOffset(buffer, 123456);
    struct Case {
        uint32_t kind;
        uint64_t offset;
        uint32_t length;
    };
    const Case cases[] = {{.kind = SQLUL_CTL_DAT_PAGE0, .offset = 3000, .length = 8192},
                          {.kind = SQLUL_CTL_LOB_PAGE0, .offset = 15000, .length = 4096},
                          {.kind = SQLUL_CTL_LIFEBOAT_DATA, .offset = 99999, .length = 700},
                          {.kind = SQLUL_CTL_SMP, .offset = 123456, .length = 512}};
    for (const Case& c : cases) {
        sqlulCtlJob job{};
        ASSERT_EQ(sqlulCtlMakeJob(&i.layout, SQLUL_CTL_OP_READ, c.kind, buffer, nullptr, &job, nullptr), 0);
        EXPECT_EQ(job.offset, c.offset) << c.kind;
        EXPECT_EQ(job.length, c.length) << c.kind;
        EXPECT_EQ(job.origin, 0);
    }
}

TEST(LoadCtlLayout, AnApgWriteWithoutTerminateTrackingGoesToTheEnd) {
    Image i;
    ctlPut32(i.bytes(), ctlfield::apgPageSize, 4096);
    uint8_t page[4096] = {};
    for (int tracking : {0, 1}) {
        if (tracking) sqlulCtlSetBit(i.bytes(), SQLUL_CTL_BIT_TERMINATE_ENABLED);
        sqlulCtlJob job{.operation = 0, .kind = 0, .origin = 0, .offset = 50000, .buffer = nullptr, .length = 0, .transferred = 0};
        ASSERT_EQ(sqlulCtlMakeJob(&i.layout, SQLUL_CTL_OP_WRITE, SQLUL_CTL_APG, page, nullptr, &job, nullptr), 0);
        EXPECT_EQ(job.origin, tracking ? 0 : 2);
        EXPECT_EQ(job.offset, tracking ? 50000u : 0u);
        EXPECT_EQ(job.length, 4096u);
    }
}

TEST(LoadCtlLayout, BadOperationsAndKindsAreRefusedWithTheInternalError) {
    Image i;
    struct Case {
        int operation;
        uint32_t kind;
    };
    for (const Case& c : {Case{.operation = 0, .kind = SQLUL_CTL_PHASE}, Case{.operation = 4, .kind = SQLUL_CTL_PHASE},
                          Case{.operation = SQLUL_CTL_OP_WRITE, .kind = 0x300}, Case{.operation = SQLUL_CTL_OP_READ, .kind = 0x200000},
                          Case{.operation = SQLUL_CTL_OP_WRITE, .kind = SQLUL_CTL_DAT_PAGE0}}) {  // no buffer
        int32_t first = 0;
        sqlulCtlJob job{};
        EXPECT_EQ(sqlulCtlMakeJob(&i.layout, c.operation, c.kind, nullptr, nullptr, &job, &first), SQLUL_CTL_RC_BAD_JOB);
        EXPECT_EQ(first, SQLUL_CTL_ERR_INTERNAL);
    }
}

TEST(LoadCtlLayout, AResizeCutsBehindTheStreamAndThePlacedPage0Images) {
    struct Case {
        bool dat, lf, lob;
        uint64_t size;
    };
    const Case cases[] = {{.dat = false, .lf = false, .lob = false, .size = 2992 + 1000},
                          {.dat = true, .lf = false, .lob = false, .size = 2992 + 1000 + 8192},
                          {.dat = true, .lf = true, .lob = true, .size = 2992 + 1000 + 8192 + 2 * 4096}};
    for (const Case& c : cases) {
        Image i;
        ctlPut32(i.bytes(), ctlfield::streamLength, 1000);
        ctlPut32(i.bytes(), ctlfield::datPageSize, 8192);
        ctlPut32(i.bytes(), ctlfield::apgPageSize, 4096);
        ctlPlacePage0(i.bytes(), c.dat, c.lf, c.lob);
        sqlulCtlJob job{};
        ASSERT_EQ(sqlulCtlMakeJob(&i.layout, SQLUL_CTL_OP_RESIZE, 0, nullptr, nullptr, &job, nullptr), 0);
        EXPECT_EQ(job.offset, c.size);
        EXPECT_EQ(ctlGet64(i.bytes(), ctlfield::highWaterMark), c.size);
    }
}

TEST(LoadCtlLayout, Page0ImagesLieBehindTheStreamInOrder) {
    Image i;
    ctlPut32(i.bytes(), ctlfield::streamLength, 100);
    ctlPut32(i.bytes(), ctlfield::datPageSize, 8192);
    ctlPut32(i.bytes(), ctlfield::apgPageSize, 4096);
    ctlPlacePage0(i.bytes(), true, false, true);
    EXPECT_EQ(ctlGet64(i.bytes(), ctlfield::datPage0), 3092u);
    EXPECT_EQ(ctlGet64(i.bytes(), ctlfield::lfPage0), 0u);
    EXPECT_EQ(ctlGet64(i.bytes(), ctlfield::lobPage0), 3092u + 8192u);
}

TEST(LoadCtlLayout, TheMinImageZeroesItsFieldsAndLeavesTheImage) {
    Image i;
    ctlNewFileHeader(i.bytes(), 3, 7, 'I');
    ctlPut32(i.bytes(), ctlfield::apgImagesNeeded, 5);
    ctlPut32(i.bytes(), ctlfield::smpCount, 2);
    ctlPut64(i.bytes(), ctlfield::firstSmp, 0x123456789ull);
    ctlPut32(i.bytes(), ctlfield::datPages, 9);
    ctlStampChecksum(i.bytes());
    std::vector<uint8_t> before(i.bytes(), i.bytes() + SQLUL_CTL_FIXED_SIZE), min(SQLUL_CTL_FIXED_SIZE);
    ctlMinImage(i.bytes(), min.data());
    EXPECT_EQ(memcmp(before.data(), i.bytes(), before.size()), 0);
    EXPECT_EQ(sqlulCtlTestBit(min.data(), SQLUL_CTL_BIT_MIN_RECV_ON), 1);
    EXPECT_EQ(ctlGet32(min.data(), ctlfield::apgImagesNeeded), 0u);
    EXPECT_EQ(ctlGet32(min.data(), ctlfield::smpCount), 0u);
    EXPECT_EQ(ctlGet64(min.data(), ctlfield::firstSmp), 0u);
    EXPECT_EQ(ctlGet32(min.data(), ctlfield::datPages), 9u);
    EXPECT_EQ(ctlGet32(min.data(), ctlfield::checksum), sqlulCtlChecksum(min.data()));
}

TEST(LoadCtlLayout, AnnouncedSizesAreBoundedByTheFile) {
    struct Case {
        const char* name;
        kvtRecordField field;
        uint64_t value;
        int holds;
    };
    const Case cases[] = {
        {.name = "sound", .field = ctlfield::fileType, .value = 0, .holds = 1},
        {.name = "page size 5000", .field = ctlfield::datPageSize, .value = 5000, .holds = 0},
        {.name = "page size 65536", .field = ctlfield::apgPageSize, .value = 65536, .holds = 0},
        {.name = "stream past the end", .field = ctlfield::streamLength, .value = 20000, .holds = 0},
        {.name = "stream offset", .field = ctlfield::streamOffset, .value = 100, .holds = 0},
        {.name = "page 0 past the end", .field = ctlfield::datPage0, .value = 9000, .holds = 0},
        {.name = "SMPs past the end", .field = ctlfield::smpCount, .value = 2, .holds = 0},
        {.name = "SMP count huge", .field = ctlfield::smpCount, .value = 0xffffffff, .holds = 0},
    };
    for (const Case& c : cases) {
        Image i;
        ctlPut32(i.bytes(), ctlfield::datPageSize, 4096);
        ctlPut32(i.bytes(), ctlfield::apgPageSize, 4096);
        ctlPut64(i.bytes(), ctlfield::firstSmp, 2992 + 4096);
        if (c.field.width == 8)
            ctlPut64(i.bytes(), c.field, c.value);
        else
            ctlPut32(i.bytes(), c.field, (uint32_t)c.value);
        EXPECT_EQ(ctlBoundsHold(i.bytes(), 2992 + 4096 + 512), c.holds) << c.name;
    }
}

TEST(LoadCtlLayout, TheSlotMapHoldsTheRestartBitHighAndTheTerminateBitLow) {
    uint8_t smp[SQLUL_SMP_SIZE] = {};
    ctlSmpSetSlot(smp, 0, SQLUL_SMP_RESTART);
    ctlSmpSetSlot(smp, 17, SQLUL_SMP_TERMINATE);
    ctlSmpSetSlot(smp, 1919, SQLUL_SMP_RESTART | SQLUL_SMP_TERMINATE);
    EXPECT_EQ(ctlSmpGet(smp, 32), 0x80000000u);
    EXPECT_EQ(ctlSmpGet(smp, 36), 0x10000000u);
    EXPECT_EQ(ctlSmpGet(smp, 508), 3u);
    ctlSmpClearRestartBits(smp);
    EXPECT_EQ(ctlSmpSlot(smp, 0), 0u);
    EXPECT_EQ(ctlSmpSlot(smp, 17), SQLUL_SMP_TERMINATE);
    EXPECT_EQ(ctlSmpSlot(smp, 1919), SQLUL_SMP_TERMINATE);
    ctlSmpStampChecksum(smp);
    EXPECT_EQ(ctlSmpChecksumHolds(smp), 1);
    smp[100] ^= 4;
    EXPECT_EQ(ctlSmpChecksumHolds(smp), 0);
}

}  // namespace
