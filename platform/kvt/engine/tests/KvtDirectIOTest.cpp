// Direct reads and writes: units of pages, sectors and 1 KB blocks, object-
// and pool-relative; the end of an object and a missing one; the refusal of
// a write over a changed cached page (the disk keeps the old page) and the
// drop of a clean one; past the system's cache where the file system has
// direct I/O, through it on tmpfs; gathered writes of pieces in place;
// buffered writes and their completion; a full disk; crashes at the write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "forkedchildren.h"

namespace {

using namespace kvtstoragetest;

constexpr uint32_t kPage = 4096;

class KvtDirectIOTest : public StorageTest {
protected:
    void makeObject(uint32_t kind = SQLB_POOL_SMS) {
        pool_ = createPool(kind == SQLB_POOL_SMS ? smsPool("DIRECT") : dmsPool("DIRECT", 64));
        object_ = object(db_, pool_, 14);
        ASSERT_EQ(sqlbCreateObject(&object_, 0, db_), 0);
    }
    SQLB_DIRECT_IO_CB request(void* buffer, uint32_t first, uint32_t count, uint32_t unit = SQLB_UNIT_PAGES,
                              uint32_t addressing = SQLB_ADDR_OBJECT, uint32_t mode = SQLB_IO_WRITE_THROUGH) {
        return {&object_, addressing, count, first, first, unit, buffer, db_, mode, 0};
    }
    // Writes pages [first, first + count) filled with `fill` + i.
    int writePages(uint32_t first, uint32_t count, uint8_t fill, uint32_t mode = SQLB_IO_WRITE_THROUGH) {
        Pages pages(count, kPage);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t poolPage = 0;
            if (int rc = sqlbLoadGetExtent(db_, &object_, first + i, &poolPage, nullptr)) return rc;
            buildPage(pages.page(i), object_, first + i, poolPage, uint8_t(fill + i), 1000 + i);
        }
        SQLB_DIRECT_IO_CB w = request(pages.data(), first, count, SQLB_UNIT_PAGES, SQLB_ADDR_OBJECT, mode);
        return sqlbDirectWrite(&w);
    }
    int diskFill(uint32_t page) {
        const std::string file = readFile(dbFile("DIRECT.c0/O00014.DAT"));
        return file.size() >= (page + 1) * kPage ? uint8_t(file[page * kPage + SQLB_PAGE_HEADER_SIZE]) : -1;
    }

    uint16_t pool_ = 0;
    SQLB_OBJECT_DESC object_{};
};

TEST_F(KvtDirectIOTest, WholeUnitsGoToTheirPlaceAndReadBack) {
    makeObject();
    ASSERT_EQ(writePages(0, 4, 0x20), 0);
    // Sectors and blocks land inside pages: sector 17 is bytes 8704-9215.
    std::string sectors(1024, 'S'), blocks(2048, 'B');
    SQLB_DIRECT_IO_CB w = request(sectors.data(), 17, 2, SQLB_UNIT_SECTORS);
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    EXPECT_EQ(w.done, 2u);
    w = request(blocks.data(), 13, 2, SQLB_UNIT_BLOCKS);
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
    const std::string file = readFile(dbFile("DIRECT.c0/O00014.DAT"));
    EXPECT_EQ(file.substr(17 * 512, 1024), sectors);
    EXPECT_EQ(file.substr(13 * 1024, 2048), blocks);
    EXPECT_EQ(uint8_t(file[kPage + 100]), 0x21);
    std::string back(1024, '\0');
    SQLB_DIRECT_IO_CB r = request(back.data(), 17, 2, SQLB_UNIT_SECTORS);
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_EQ(back, sectors);
    Pages pages(2, kPage);
    r = request(pages.data(), 0, 2);
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_EQ(sqlbcres(pages.page(0), &object_, 0, db_), 0);
    EXPECT_EQ(sqlbcres(pages.page(1), &object_, 0, db_), 0);
}

TEST_F(KvtDirectIOTest, APoolRelativeTransferInADmsPoolAddressesItsExtents) {
    makeObject(SQLB_POOL_DMS);
    ASSERT_EQ(writePages(0, 6, 0x50), 0);  // two extents of four: pool pages 8-11 and 12-15
    uint32_t poolPage = 0;
    ASSERT_EQ(sqlbDMSMapObj2Pool(db_, &object_, 5, &poolPage), 0);
    EXPECT_EQ(poolPage, 13u);
    Pages pages(3, kPage);
    SQLB_DIRECT_IO_CB r = request(pages.data(), 11, 3, SQLB_UNIT_PAGES, SQLB_ADDR_POOL);
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_EQ(pages.data(0)[SQLB_PAGE_HEADER_SIZE], 0x53) << "pool page 11 is object page 3";
    EXPECT_EQ(pages.data(2)[SQLB_PAGE_HEADER_SIZE], 0x55);
    uint32_t own = 0;
    EXPECT_EQ(sqlb_verify_page(pages.page(1), &object_, 12, SQLB_VERIFY_PAGE, db_, &own), 0);
    // The tags and the object table are the store's: no direct write there.
    SQLB_DIRECT_IO_CB w = request(pages.data(), 4, 1, SQLB_UNIT_PAGES, SQLB_ADDR_POOL);
    EXPECT_EQ(sqlbDirectWrite(&w), SQLB_REQUEST_NOT_VALID);
    w = request(pages.data(), 0, 1, SQLB_UNIT_PAGES, SQLB_ADDR_POOL);
    EXPECT_EQ(sqlbDirectWrite(&w), SQLB_REQUEST_NOT_VALID);
    // A pool-relative write of an extent the cache holds is seen by the cache.
    SQLB_FIX_REQUEST f = fixRequest(db_, object_, 5, SQLB_FIX_SHARED);
    ASSERT_EQ(sqlbfix(&f), 0);
    ASSERT_EQ(sqlbufix(&f, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    std::memset(pages.data(0) + SQLB_PAGE_HEADER_SIZE, 0x99, kPage - SQLB_PAGE_HEADER_SIZE);
    sqlbSetChkSum(pages.page(0), kPage);
    std::memcpy(pages.data(0) + 16, "\x05\0\0\0", 4);
    std::memcpy(pages.data(0) + 4, "\x0D\0\0\0", 4);
    sqlbSetChkSum(pages.page(0), kPage);
    w = request(pages.data(), 13, 1, SQLB_UNIT_PAGES, SQLB_ADDR_POOL);
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(sqlbfix(&f), 0);
    EXPECT_EQ(bytes(f.page)[SQLB_PAGE_HEADER_SIZE], 0x99) << "the clean copy went; the fix read the disk";
    ASSERT_EQ(sqlbufix(&f, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
}

TEST_F(KvtDirectIOTest, TheEndOfAnObjectAndAMissingOneAnswerTheirCodes) {
    makeObject();
    ASSERT_EQ(writePages(0, 3, 0x01), 0);
    Pages pages(5, kPage);
    SQLB_DIRECT_IO_CB r = request(pages.data(), 1, 5);
    EXPECT_EQ(sqlbDirectRead(&r), SQLO_END_OF_FILE);
    EXPECT_EQ(r.done, 2u) << "what lay before the end is read";
    EXPECT_EQ(pages.data(0)[SQLB_PAGE_HEADER_SIZE], 0x02);
    EXPECT_EQ(pages.data(1)[SQLB_PAGE_HEADER_SIZE], 0x03);
    SQLB_OBJECT_DESC missing = object(db_, pool_, 15);
    r.object = &missing;
    EXPECT_EQ(sqlbDirectRead(&r), SQLO_NOT_FOUND);
    EXPECT_EQ(sqlbDirectWrite(&r), SQLO_NOT_FOUND);
    SQLB_DIRECT_IO_CB bad = request(pages.data(), 0, 1, 7);
    EXPECT_EQ(sqlbDirectRead(&bad), SQLB_REQUEST_NOT_VALID);
}

TEST_F(KvtDirectIOTest, AWriteOverAChangedCachedPageIsRefusedAndTheDiskKeepsTheOldPage) {
    makeObject();
    ASSERT_EQ(writePages(0, 2, 0x10), 0);
    SQLB_FIX_REQUEST f = fixRequest(db_, object_, 1, SQLB_FIX_EXCLUSIVE);
    ASSERT_EQ(sqlbfix(&f), 0);
    bytes(f.page)[SQLB_PAGE_HEADER_SIZE] = 0xCC;
    ASSERT_EQ(sqlbufix(&f, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE), 0);
    const int entries = diagEntries();
    EXPECT_EQ(writePages(0, 2, 0x70), SQLB_DIRTY_PAGE_CACHED);
    EXPECT_EQ(diagEntries(), entries + 1);
    EXPECT_NE(diagLog().find("pool " + std::to_string(pool_) + " object 14 page 1"), std::string::npos);
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
    EXPECT_EQ(diskFill(0), 0x10) << "nothing of the refused write went, page 0 neither";
    EXPECT_EQ(diskFill(1), 0xCC) << "the cache's change";
    // A page latched exclusively may change any moment: refused as well.
    ASSERT_EQ(sqlbfix(&f), 0);
    EXPECT_EQ(writePages(1, 1, 0x71), SQLB_DIRTY_PAGE_CACHED);
    ASSERT_EQ(sqlbufix(&f, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    // Clean, it goes from the cache and the write is what the next fix reads.
    ASSERT_EQ(writePages(1, 1, 0x72), 0);
    f.mode = SQLB_FIX_SHARED;
    ASSERT_EQ(sqlbfix(&f), 0);
    EXPECT_EQ(bytes(f.page)[SQLB_PAGE_HEADER_SIZE], 0x72);
    ASSERT_EQ(sqlbufix(&f, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
}

// Whether the file system of `folder` takes O_DIRECT.
bool takesDirectIO(const std::string& folder) {
    const std::string probe = folder + "/direct.probe";
    const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_DIRECT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    unlink(probe.c_str());
    return fd >= 0;
}

TEST_F(KvtDirectIOTest, AlignedWritesGoPastTheSystemsCacheWhereTheFileSystemHasDirectIO) {
    makeObject();
    const bool direct = takesDirectIO(dbFolder_);
    if (!direct) std::printf("the test folder's file system has no O_DIRECT (tmpfs): the buffered path is checked\n");
    int uses = -1;
    ASSERT_EQ(kvtStorageUsesDirectIO(db_, &object_, &uses), 0);
    EXPECT_EQ(uses, direct ? 1 : 0);
    SQLB_STORAGE_STATS before{}, after{};
    ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
    ASSERT_EQ(writePages(0, 4, 0x33), 0);
    std::string unaligned(512, 'u');
    SQLB_DIRECT_IO_CB w = request(unaligned.data(), 3, 1, SQLB_UNIT_SECTORS);
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
    EXPECT_EQ(after.directWrites - before.directWrites, direct ? 1u : 0u);
    EXPECT_EQ(after.bufferedWrites - before.bufferedWrites, direct ? 1u : 2u) << "the sector through the cache";
    ASSERT_EQ(reopen(), 0);
    object_ = object(db_, pool_, 14);
    EXPECT_EQ(diskFill(3), 0x36);
}

// A gathered write: pages from three separate buffers land one after
// another, split where the object's extents are apart (a DMS neighbour's
// extent lies between), past the system's cache only where every piece is
// aligned; the write fault hook acts on its system writes; pieces that do
// not carry the request's units exactly are refused before any write.
TEST_F(KvtDirectIOTest, AGatheredWritePutsItsPiecesOneAfterAnother) {
    struct Case {
        const char* name;
        uint32_t kind;
        bool misaligned;    // the middle piece off the 4 KB alignment
        const char* fault;  // the write fault hook, or none
        int rc;
    };
    const Case cases[] = {
        {"SMS", SQLB_POOL_SMS, false, nullptr, 0},
        {"DMS, apart extents", SQLB_POOL_DMS, false, nullptr, 0},
        {"SMS, misaligned piece", SQLB_POOL_SMS, true, nullptr, 0},
        {"DMS, a short system write", SQLB_POOL_DMS, false, "write:1:short", 0},
        {"DMS, a full disk", SQLB_POOL_DMS, false, "write:1:enospc", SQLO_DEVICE_FULL},
    };
    const bool direct = takesDirectIO(dbFolder_);
    uint16_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "GATHER" + std::to_string(id);
        const uint16_t pool = createPool(c.kind == SQLB_POOL_SMS ? smsPool(name.c_str()) : dmsPool(name.c_str(), 64));
        object_ = object(db_, pool, id);
        SQLB_OBJECT_DESC neighbour = object(db_, pool, uint16_t(id + 1));
        id = uint16_t(id + 2);
        ASSERT_EQ(sqlbCreateObject(&object_, 0, db_), 0);
        ASSERT_EQ(sqlbCreateObject(&neighbour, 0, db_), 0);
        // Page 0 takes the object's first extent, then the neighbour's comes
        // (DMS extents of four pages): pages 1-3 and 4-6 lie apart.
        ASSERT_EQ(writePages(0, 1, 0x01), 0);
        std::swap(object_, neighbour);
        ASSERT_EQ(writePages(0, 1, 0x70), 0);
        std::swap(object_, neighbour);
        const uint32_t lengths[] = {1, 3, 2};  // pages 1, 2-4, 5-6
        Pages a(1, kPage), b(4, kPage), cc(2, kPage);
        uint8_t* starts[] = {a.data(), b.data() + (c.misaligned ? 512 : 0), cc.data()};
        SQLB_WRITE_PIECE pieces[3];
        uint32_t page = 1;
        for (int i = 0; i < 3; ++i) {
            Pages built(lengths[i], kPage);
            for (uint32_t k = 0; k < lengths[i]; ++k, ++page) {
                uint32_t poolPage = 0;
                ASSERT_EQ(sqlbLoadGetExtent(db_, &object_, page, &poolPage, nullptr), 0);
                buildPage(built.page(k), object_, page, poolPage, uint8_t(0x40 + page), 2000 + page);
            }
            std::memcpy(starts[i], built.data(), size_t(lengths[i]) * kPage);
            pieces[i] = {starts[i], lengths[i] * kPage};
        }
        SQLB_STORAGE_STATS before{}, after{};
        ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
        SQLB_DIRECT_IO_CB w = request(nullptr, 1, 6);
        SQLB_WRITE_PIECE wrong[3] = {pieces[0], pieces[1], {pieces[2].buffer, kPage}};  // a page short
        EXPECT_EQ(sqlbDirectWriteGather(&w, wrong, 3), SQLB_REQUEST_NOT_VALID);
        if (c.fault) {
            ASSERT_EQ(kvtFaultSet(c.fault), 0);
        }
        EXPECT_EQ(sqlbDirectWriteGather(&w, pieces, 3), c.rc);
        kvtFaultReset();
        if (c.rc != 0) {
            // The disk is not full after all: the write is repeated.
            ASSERT_EQ(sqlbDirectWriteGather(&w, pieces, 3), 0);
        } else {
            EXPECT_EQ(w.done, 6u);
            ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
            const uint64_t runs = c.kind == SQLB_POOL_DMS ? 2 : 1;
            const bool past = direct && !c.misaligned;
            if (!c.fault) {  // (a direct write cut short counts as direct, its rest going through the cache)
                EXPECT_EQ(after.directWrites - before.directWrites, past ? runs : 0u);
                EXPECT_EQ(after.bufferedWrites - before.bufferedWrites, past ? 0u : runs);
            }
        }
        ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
        Pages back(7, kPage);
        SQLB_DIRECT_IO_CB r = request(back.data(), 0, 7);
        ASSERT_EQ(sqlbDirectRead(&r), 0);
        for (uint32_t p = 0; p < 7; ++p) {
            EXPECT_EQ(back.data(p)[SQLB_PAGE_HEADER_SIZE], p == 0 ? 0x01 : 0x40 + p) << "page " << p;
            EXPECT_EQ(sqlbcres(back.page(p), &object_, 0, db_), 0) << "page " << p;
        }
        std::swap(object_, neighbour);
        Pages other(1, kPage);
        r = request(other.data(), 0, 1);
        ASSERT_EQ(sqlbDirectRead(&r), 0);
        EXPECT_EQ(other.data(0)[SQLB_PAGE_HEADER_SIZE], 0x70) << "the neighbour keeps its page";
        std::swap(object_, neighbour);
    }
}

// The pages of [first, first + count) of a file that the system's cache holds.
uint32_t residentPages(const std::string& path, uint32_t first, uint32_t count) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ~0u;
    void* map = mmap(nullptr, size_t(first + count) * kPage, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return ~0u;
    std::vector<unsigned char> in(first + count);
    const int rc = mincore(map, in.size() * kPage, in.data());
    munmap(map, in.size() * kPage);
    if (rc != 0) return ~0u;
    uint32_t resident = 0;
    for (uint32_t i = first; i < first + count; ++i) resident += in[i] & 1;
    return resident;
}

// A backup's read (SQLB_IO_SCAN) goes through the system's cache for its
// read-ahead: it reads what the direct path and the cached one wrote, and
// leaves none of what it read in that cache.
TEST_F(KvtDirectIOTest, AScansLargeReadSeesEveryWriteAndLeavesTheSystemsCacheAsItWas) {
    makeObject();
    constexpr uint32_t kScan = 256;  // 1 MB
    ASSERT_EQ(writePages(0, kScan, 0x10), 0);
    std::string sector(512, 'c');
    SQLB_DIRECT_IO_CB w = request(sector.data(), 200 * 8 + 3, 1, SQLB_UNIT_SECTORS);
    ASSERT_EQ(sqlbDirectWrite(&w), 0);  // unaligned: through the system's cache, not yet synced
    Pages pages(kScan, kPage);
    SQLB_DIRECT_IO_CB r = request(pages.data(), 0, kScan, SQLB_UNIT_PAGES, SQLB_ADDR_OBJECT, SQLB_IO_SCAN);
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_EQ(r.done, kScan);
    for (uint32_t i : {0u, 1u, 127u, 255u}) EXPECT_EQ(pages.data(i)[SQLB_PAGE_HEADER_SIZE], uint8_t(0x10 + i)) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pages.data(200)) + 3 * 512, 512), sector);
    if (!takesDirectIO(dbFolder_)) GTEST_SKIP() << "on this file system the system's cache is the file";
    EXPECT_EQ(residentPages(dbFile("DIRECT.c0/O00014.DAT"), 0, 128), 0u) << "the pages read were dropped behind";
}

// Whether the kernel counts a file range's cached pages (Linux 6.5 on):
// without it a scan drops all it reads.
bool kernelCountsCachedPages(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t range[2] = {0, kPage}, stat[5] = {};
    const bool counts = syscall(451, fd, range, stat, 0) == 0;
    close(fd);
    return counts;
}

// A scan leaves the system's cache as it found it: the pages it held before
// (another reader's) stay, those the scan brought in go, also when the
// system's read-ahead brought them in before the scan's read got there.
// Once a stream of reads met pages the cache lacked, all it reads goes.
TEST_F(KvtDirectIOTest, AScanKeepsThePagesTheSystemsCacheHeldAndDropsThoseItBroughtIn) {
    makeObject();
    constexpr uint32_t kScan = 256, kHalf = 128;
    ASSERT_EQ(writePages(0, kScan, 0x10), 0);
    const std::string file = dbFile("DIRECT.c0/O00014.DAT");
    if (!takesDirectIO(dbFolder_)) GTEST_SKIP() << "on this file system the system's cache is the file";
    if (!kernelCountsCachedPages(file)) GTEST_SKIP() << "this kernel cannot tell which pages its cache holds";
    struct Read {
        uint32_t first, count;
    };
    const struct {
        const char* name;
        uint32_t warmFirst, warmCount;  // read through the cache by another reader first
        std::vector<Read> reads;
        uint32_t firstHalfAfter, secondHalfAfter;  // resident pages after the scan
    } cases[] = {
        {"nothing cached, one read", 0, 0, {{0, kScan}}, 0, 0},
        {"nothing cached, two reads", 0, 0, {{0, kHalf}, {kHalf, kHalf}}, 0, 0},
        {"all cached", 0, kScan, {{0, kScan}}, kHalf, kHalf},
        {"all cached, two reads", 0, kScan, {{0, kHalf}, {kHalf, kHalf}}, kHalf, kHalf},
        {"the first half cached, one read", 0, kHalf, {{0, kScan}}, kHalf, 0},
        {"the first half cached, two reads", 0, kHalf, {{0, kHalf}, {kHalf, kHalf}}, kHalf, 0},
        {"the second half cached, after a cold read", kHalf, kHalf, {{0, kHalf}, {kHalf, kHalf}}, 0, 0},
    };
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM), 0);  // the other reader's pages alone, no read-ahead
    std::vector<char> other(size_t(kScan) * kPage);
    Pages pages(kScan, kPage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        ASSERT_EQ(residentPages(file, 0, kScan), 0u);
        if (c.warmCount > 0) {
            const size_t bytes = size_t(c.warmCount) * kPage;
            ASSERT_EQ(pread(fd, other.data(), bytes, off_t(c.warmFirst) * kPage), ssize_t(bytes));
            ASSERT_EQ(residentPages(file, c.warmFirst, c.warmCount), c.warmCount);
            ASSERT_EQ(residentPages(file, 0, kScan), c.warmCount);
        }
        for (const Read& read : c.reads) {
            SQLB_DIRECT_IO_CB r = request(pages.data(read.first), read.first, read.count, SQLB_UNIT_PAGES,
                                          SQLB_ADDR_OBJECT, SQLB_IO_SCAN);
            ASSERT_EQ(sqlbDirectRead(&r), 0);
            ASSERT_EQ(r.done, read.count);
        }
        for (uint32_t i : {0u, 1u, kHalf - 1, kHalf, kScan - 1})
            EXPECT_EQ(pages.data(i)[SQLB_PAGE_HEADER_SIZE], uint8_t(0x10 + i)) << i;
        EXPECT_EQ(residentPages(file, 0, kHalf), c.firstHalfAfter);
        EXPECT_EQ(residentPages(file, kHalf, kHalf), c.secondHalfAfter);
    }
    close(fd);
}

// A scan that reads two files in turns on one thread (as a pool's
// containers may be read) keeps a stream of each: each drops all it read
// once it met pages the cache lacked, the pages the system read ahead in
// the other file's turn among them.
TEST_F(KvtDirectIOTest, AScanOfTwoFilesInTurnsDropsWhatItBroughtInFromBoth) {
    makeObject();
    SQLB_OBJECT_DESC objects[2] = {object_, object(db_, pool_, 15)};
    ASSERT_EQ(sqlbCreateObject(&objects[1], 0, db_), 0);
    constexpr uint32_t kScan = 256, kRead = 32;
    for (const SQLB_OBJECT_DESC& o : objects) {
        object_ = o;
        ASSERT_EQ(writePages(0, kScan, uint8_t(o.objectId)), 0);
    }
    const std::string files[] = {dbFile("DIRECT.c0/O00014.DAT"), dbFile("DIRECT.c0/O00015.DAT")};
    if (!takesDirectIO(dbFolder_)) GTEST_SKIP() << "on this file system the system's cache is the file";
    if (!kernelCountsCachedPages(files[0])) GTEST_SKIP() << "this kernel cannot tell which pages its cache holds";
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        close(fd);
        ASSERT_EQ(residentPages(file, 0, kScan), 0u);
    }
    Pages pages(kRead, kPage);
    for (uint32_t first = 0; first < kScan; first += kRead) {
        for (SQLB_OBJECT_DESC& o : objects) {
            SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, kRead, first, first, SQLB_UNIT_PAGES, pages.data(), db_,
                                SQLB_IO_SCAN, 0};
            ASSERT_EQ(sqlbDirectRead(&r), 0);
            ASSERT_EQ(r.done, kRead);
            EXPECT_EQ(pages.data(kRead - 1)[SQLB_PAGE_HEADER_SIZE], uint8_t(o.objectId + first + kRead - 1));
        }
    }
    for (const std::string& file : files) EXPECT_EQ(residentPages(file, 0, kScan), 0u) << file;
}

// Only a backup's reads stream: its block reads, its "parallel" reads and a
// direct read that says SQLB_IO_SCAN. A direct read of 1 MB by any other
// caller (the data manager's pages, the LOB manager's 1 KB blocks) keeps
// the plain path, whatever its size.
TEST_F(KvtDirectIOTest, OnlyABackupsReadsStreamWhateverTheirSize) {
    makeObject();
    constexpr uint32_t kSlot = 256;  // 1 MB
    ASSERT_EQ(writePages(0, kSlot, 0x40), 0);
    Pages pages(kSlot, kPage);
    auto direct = [&](uint32_t unit, uint32_t count, uint32_t mode) {
        SQLB_DIRECT_IO_CB r = request(pages.data(), 0, count, unit, SQLB_ADDR_OBJECT, mode);
        return sqlbDirectRead(&r);
    };
    auto parallel = [&] {
        SQLB_DIRECT_IO_CB r = request(pages.data(), 0, kSlot, SQLB_UNIT_PAGES, SQLB_ADDR_OBJECT, 0);
        const int rc = sqlbpfParallelDirectIO(nullptr, SQLB_PIO_READ, &r, 0, 0);
        EXPECT_EQ(r.ioFlags, 0u) << "the caller's request is given back as it came";
        return rc;
    };
    auto block = [&] {
        uint32_t first = 0, got = 0;
        return sqlbDirectReadBlock(&object_, 0, kSlot, pages.data(), nullptr, &first, &got, db_);
    };
    const struct {
        const char* reader;
        std::function<int()> read;
        bool scan;
    } cases[] = {
        {"pages, no mode", [&] { return direct(SQLB_UNIT_PAGES, kSlot, 0); }, false},
        {"pages, a write's mode", [&] { return direct(SQLB_UNIT_PAGES, kSlot, SQLB_IO_WRITE_THROUGH); }, false},
        {"1 KB blocks", [&] { return direct(SQLB_UNIT_BLOCKS, kSlot * 4, 0); }, false},
        {"pages, SQLB_IO_SCAN", [&] { return direct(SQLB_UNIT_PAGES, kSlot, SQLB_IO_SCAN); }, true},
        {"sqlbpfParallelDirectIO", parallel, true},
        {"sqlbDirectReadBlock", block, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        std::memset(pages.data(), 0, size_t(kSlot) * kPage);
        SQLB_STORAGE_STATS before{}, after{};
        ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
        ASSERT_EQ(c.read(), 0);
        ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
        EXPECT_EQ(after.scanReads - before.scanReads, c.scan ? 1u : 0u);
        EXPECT_EQ(pages.data(kSlot - 1)[SQLB_PAGE_HEADER_SIZE], uint8_t(0x40 + kSlot - 1));
    }
}

TEST(KvtDirectIOTmpfs, OnTmpfsThePagesGoWhereverItsKernelLetsThemAndReadBackTheSame) {
    const std::string shm = "/dev/shm";
    if (!std::filesystem::is_directory(shm) || access(shm.c_str(), W_OK) != 0) GTEST_SKIP() << "no writable /dev/shm";
    struct statfs fs {};
    if (statfs(shm.c_str(), &fs) != 0 || fs.f_type != 0x01021994) GTEST_SKIP() << "/dev/shm is not tmpfs here";
    std::string pattern = shm + "/kvtstorage.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // tmpfs took no O_DIRECT before Linux 6.6; newer kernels take it.
    const bool direct = takesDirectIO(pattern);
    std::printf("tmpfs %s O_DIRECT here: the %s path is checked\n", direct ? "takes" : "has no",
                direct ? "direct" : "buffered");
    ASSERT_EQ(kvtStorageCreate(pattern.c_str()), 0);
    SQLB_GLOBALS* db = nullptr;
    ASSERT_EQ(kvtStorageOpen(pattern.c_str(), &db), 0);
    uint16_t pool = 0;
    const SQLB_POOL_DEF def = dmsPool("SHM", 32);
    ASSERT_EQ(kvtStorageCreatePool(db, &def, &pool), 0);
    SQLB_OBJECT_DESC o = object(db, pool, 3);
    ASSERT_EQ(sqlbCreateObject(&o, 4, db), 0);
    int uses = -1;
    ASSERT_EQ(kvtStorageUsesDirectIO(db, &o, &uses), 0);
    EXPECT_EQ(uses, direct ? 1 : 0);
    Pages pages(4, kPage);
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t poolPage = 0;
        sqlbDMSMapObj2Pool(db, &o, i, &poolPage);
        buildPage(pages.page(i), o, i, poolPage, uint8_t(0x40 + i), 7);
    }
    SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 4, 0, 0, SQLB_UNIT_PAGES, pages.data(), db, SQLB_IO_WRITE_THROUGH, 0};
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(sqlbFlushObject(&o, SQLB_FLUSH_WRITE, db), 0);
    SQLB_STORAGE_STATS stats{};
    ASSERT_EQ(kvtStorageGetStats(db, &stats), 0);
    EXPECT_EQ(stats.directWrites, direct ? 1u : 0u);
    EXPECT_EQ(stats.bufferedWrites, direct ? 0u : 1u);
    ASSERT_EQ(kvtStorageClose(db), 0);
    ASSERT_EQ(kvtStorageOpen(pattern.c_str(), &db), 0);
    Pages back(4, kPage);
    SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 4, 0, 0, SQLB_UNIT_PAGES, back.data(), db, 0, 0};
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_EQ(std::memcmp(back.data(), pages.data(), 4 * kPage), 0);
    ASSERT_EQ(kvtStorageClose(db), 0);
    std::filesystem::remove_all(pattern);
}

TEST_F(KvtDirectIOTest, BufferedWritesAreSyncedWhenTheirAgentCompletesThem) {
    makeObject();
    object_.flags |= SQLB_DESC_BUFFERED_IO;
    ASSERT_EQ(writePages(0, 3, 0x44, SQLB_IO_BUFFERED), 0);
    // Two agents, known to the store by their addresses alone.
    int agents[2] = {};
    auto* agent = reinterpret_cast<sqle_agent_privatecb*>(&agents[0]);
    auto* other = reinterpret_cast<sqle_agent_privatecb*>(&agents[1]);
    ASSERT_EQ(sqlbDoingBufferedWriteObj(agent, &object_), 0);
    EXPECT_EQ(sqldCompleteAsyncWrite(other, nullptr, 1), 0) << "nothing was handed to another agent";
    // The completion syncs the object's file: a failing sync shows it.
    kvtFaultFailSync(1);
    EXPECT_EQ(sqldCompleteAsyncWrite(agent, nullptr, 1), SQLO_NOT_OPENABLE);
    EXPECT_EQ(sqldCompleteAsyncWrite(agent, nullptr, 1), 0) << "handed once, completed once";
    EXPECT_EQ(diskFill(2), 0x46);
    SQLB_STORAGE_STATS stats{};
    ASSERT_EQ(kvtStorageGetStats(db_, &stats), 0);
    EXPECT_EQ(stats.directWrites, 0u) << "buffered writes go through the system's cache";
    EXPECT_EQ(kvtStorageClose(db_), SQLO_NOT_OPENABLE) << "the failed sync is not forgotten";
    db_ = nullptr;
}

TEST_F(KvtDirectIOTest, AFullDiskRefusesTheWrite) {
    makeObject();
    ASSERT_EQ(kvtFaultSet("write:1:enospc"), 0);
    EXPECT_EQ(writePages(0, 2, 0x01), SQLO_DEVICE_FULL);
    ASSERT_EQ(writePages(0, 2, 0x02), 0);
    ASSERT_EQ(kvtFaultSet("write:1:short"), 0);
    ASSERT_EQ(writePages(2, 2, 0x03), 0) << "a short transfer is completed";
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
    EXPECT_EQ(diskFill(3), 0x04);
}

TEST_F(KvtDirectIOTest, AFlushedDirectWriteIsThereAfterACrashAndACutOneOldOrNew) {
    makeObject(SQLB_POOL_DMS);
    ASSERT_EQ(writePages(0, 2, 0x10), 0);
    closeDatabase();
    const auto crashAt = [&](const char* point, uint8_t fill) {
        return zqtest::inChild([&] {
            SQLB_GLOBALS* db = nullptr;
            if (kvtStorageOpen(dbFolder_.c_str(), &db) != 0) return 1;
            db_ = db;
            object_ = object(db, pool_, 14);
            kvtKillPointSet(point, 1);
            if (writePages(0, 2, fill) != 0) return 3;
            sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db);
            return 2;
        });
    };
    ASSERT_EQ(crashAt("storage.write", 0x20), KVT_KILLPOINT_STATUS);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    object_ = object(db_, pool_, 14);
    Pages pages(2, kPage);
    SQLB_DIRECT_IO_CB r = request(pages.data(), 0, 2);
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_TRUE(pages.data(0)[SQLB_PAGE_HEADER_SIZE] == 0x10 || pages.data(0)[SQLB_PAGE_HEADER_SIZE] == 0x20);
    EXPECT_EQ(sqlbcres(pages.page(0), &object_, 0, db_), 0);
    closeDatabase();
    ASSERT_EQ(crashAt("storage.sync", 0x30), KVT_KILLPOINT_STATUS);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    object_ = object(db_, pool_, 14);
    r = request(pages.data(), 0, 2);
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    EXPECT_EQ(pages.data(1)[SQLB_PAGE_HEADER_SIZE], 0x31) << "synced before the crash";
}

}  // namespace
