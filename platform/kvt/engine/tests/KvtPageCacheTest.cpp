// The page cache: fixes and releases, pages written back through the
// write-ahead hook, least-recently-used replacement that never takes a
// fixed page, a full cache, flushes that last through a reopen, pages that
// fail their checks, purges, read-ahead, crashes at the write and the sync, and eight
// threads fixing, changing and evicting at once.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "StorageTestSupport.h"
#include "boundedwait.h"
#include "forkedchildren.h"
#include "frametable.h"

namespace {

using namespace kvtstoragetest;

// The cache's page map against a std::map through random puts and
// erasures, with a hash that piles keys into long runs that wrap around the
// table's end: every key finds its value, erased keys none.
TEST(KvtFrameTable, AgreesWithAMapThroughPutsAndErasuresOfCollidingKeys) {
    struct Piling {
        size_t operator()(int key) const { return size_t(key % 7) + 12; }
    };
    constexpr int kValues = 10;
    kvt::storage::FrameTable<int, int, Piling> table(kValues);  // 32 slots
    int values[kValues];
    std::map<int, int*> expected;
    std::mt19937 random(5);
    for (int step = 0; step < 20000; ++step) {
        const int key = int(random() % 40);
        auto it = expected.find(key);
        if (it != expected.end()) {
            table.erase(key, it->second == &values[0] ? &values[1] : &values[0]);  // another value: kept
            ASSERT_EQ(table.find(key), it->second) << step;
            table.erase(key, it->second);
            expected.erase(it);
        } else if (expected.size() < size_t(kValues)) {
            int* v = &values[random() % kValues];
            table.put(key, v);
            expected[key] = v;
        }
        for (int k = 0; k < 40; ++k) {
            auto e = expected.find(k);
            ASSERT_EQ(table.find(k), e == expected.end() ? nullptr : e->second) << "key " << k << " at step " << step;
        }
    }
}

class KvtPageCacheTest : public StorageTest {
protected:
    // A pool cached by a buffer pool of `frames` frames of its own, and an object in it.
    void makeObject(uint32_t frames, uint32_t kind = SQLB_POOL_SMS) {
        uint16_t bp = 0;
        ASSERT_EQ(kvtStorageCreateBufferPool(db_, "SMALL", 4096, int32_t(frames), &bp), 0);
        SQLB_POOL_DEF d = kind == SQLB_POOL_SMS ? smsPool("CACHED") : dmsPool("CACHED", 256);
        d.bufferPoolId = bp;
        pool_ = createPool(d);
        object_ = object(db_, pool_, 10);
        ASSERT_EQ(sqlbCreateObject(&object_, 0, db_), 0);
    }
    SQLB_FIX_REQUEST request(uint32_t page, uint32_t mode = SQLB_FIX_EXCLUSIVE,
                             uint32_t option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK) {
        return fixRequest(db_, object_, page, mode, option);
    }
    // Fixes the page, writes `fill` over its body and LSN `pageLsn`, releases it changed.
    int change(uint32_t page, uint8_t fill, uint64_t pageLsn) {
        SQLB_FIX_REQUEST r = request(page);
        if (int rc = sqlbfix(&r)) return rc;
        std::memset(bytes(r.page) + SQLB_PAGE_HEADER_SIZE, fill, 4096 - SQLB_PAGE_HEADER_SIZE);
        const SQLP_LSN l = lsn(pageLsn);
        std::memcpy(bytes(r.page) + 10, l.bytes, 6);
        return sqlbufix(&r, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE);
    }
    // The fill of the page as a fix reads it (-1 and the code in `rc` when refused).
    int fillOf(uint32_t page, int* rc = nullptr) {
        SQLB_FIX_REQUEST r = request(page, SQLB_FIX_SHARED, SQLB_FIX_READ | SQLB_FIX_VERIFY);
        const int fixed = sqlbfix(&r);
        if (rc) *rc = fixed;
        if (fixed) return -1;
        const int fill = bytes(r.page)[SQLB_PAGE_HEADER_SIZE];
        EXPECT_EQ(sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
        return fill;
    }
    std::string objectFile() const { return dbFile("CACHED.c0/O00010.DAT"); }

    // A read ahead brings the pages the cache lacks, leaves a changed cached
    // page as it is and a hostile one (SMS: its file is easy to reach) for its
    // fix to refuse and report once.
    void readAheadCase(uint32_t kind) {
        makeObject(128, kind);
        for (uint32_t p = 0; p < 20; ++p) ASSERT_EQ(change(p, uint8_t(p + 1), p + 1), 0);
        ASSERT_EQ(sqlbPurgeObject(&object_, 0, db_), 0);
        const bool hostile = kind == SQLB_POOL_SMS;
        if (hostile) {
            std::string file = readFile(objectFile());
            file[7 * 4096 + 3000] ^= 0x08;
            writeFile(objectFile(), file);
        }
        ASSERT_EQ(change(4, 0xEE, 100), 0);  // changed in the cache, not on disk
        SQLB_STORAGE_STATS before{}, after{}, fixed{};
        ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
        const int entries = diagEntries();
        ASSERT_EQ(kvtStoragePrefetch(db_, &object_, 0, 30, SQLB_PREFETCH_WAIT), 0) << "pages past the end are not there to read";
        ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
        EXPECT_EQ(after.pageReads - before.pageReads, hostile ? 18u : 19u);
        EXPECT_EQ(diagEntries(), entries) << "a read ahead reports nothing";
        for (uint32_t p = 0; p < 20; ++p) {
            if (p != 7 || !hostile) {
                EXPECT_EQ(fillOf(p), p == 4 ? 0xEE : int(p + 1)) << "page " << p;
            }
        }
        ASSERT_EQ(kvtStorageGetStats(db_, &fixed), 0);
        EXPECT_EQ(fixed.pageReads, after.pageReads) << "every page was there for its fix";
        if (hostile) {
            int rc = 0;
            EXPECT_EQ(fillOf(7, &rc), -1);
            EXPECT_EQ(rc, SQLB_BAD_CHECKSUM);
            EXPECT_EQ(diagEntries(), entries + 1);
        }
        EXPECT_EQ(kvtStoragePrefetch(db_, nullptr, 0, 4, SQLB_PREFETCH_WAIT), SQLB_REQUEST_NOT_VALID);
        EXPECT_EQ(kvtStoragePrefetch(db_, &object_, 0, 4, 7), SQLB_REQUEST_NOT_VALID);
    }

    uint16_t pool_ = 0;
    SQLB_OBJECT_DESC object_{};
};

// A write-ahead hook that counts its pages and refuses while told to.
struct Hook {
    std::atomic<int> calls{0};
    std::atomic<int> refuse{0};
    std::mutex mutex;
    std::set<uint32_t> pages;

    static int before(void* context, uint16_t, uint16_t, uint8_t, uint32_t page, const SQLB_PAGE*, uint32_t) {
        auto* h = static_cast<Hook*>(context);
        h->calls++;
        std::lock_guard<std::mutex> lock(h->mutex);
        h->pages.insert(page);
        return h->refuse.load();
    }
};

TEST_F(KvtPageCacheTest, APageWrittenFlushedAndReopenedKeepsItsLsnAndChecksum) {
    makeObject(8);
    ASSERT_EQ(change(3, 0x5A, 0x0000AABBCCDD), 0);
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
    ASSERT_EQ(reopen(), 0);
    object_ = object(db_, pool_, 10);
    SQLB_FIX_REQUEST r = request(3, SQLB_FIX_SHARED, SQLB_FIX_READ | SQLB_FIX_VERIFY);
    ASSERT_EQ(sqlbfix(&r), 0);
    EXPECT_EQ(bytes(r.page)[SQLB_PAGE_HEADER_SIZE + 100], 0x5A);
    EXPECT_EQ(std::memcmp(bytes(r.page) + 10, lsn(0x0000AABBCCDD).bytes, 6), 0);
    EXPECT_EQ(r.poolPage, 3u);
    EXPECT_EQ(sqlbcres(r.page, &object_, 0, db_), 0) << "the checksum stamped at the write";
    ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    // The file holds it at page number times page size; pages before it
    // were never written and read as such.
    const std::string file = readFile(objectFile());
    ASSERT_EQ(file.size(), 4u * 4096);
    EXPECT_EQ(uint8_t(file[3 * 4096 + 16]), 3);
    EXPECT_EQ(fillOf(1), -1);
}

TEST_F(KvtPageCacheTest, AByteFlippedOnDiskIsRefusedWithBadChecksumAndNeverCached) {
    makeObject(8);
    ASSERT_EQ(change(0, 0x11, 5), 0);
    ASSERT_EQ(change(1, 0x22, 6), 0);
    ASSERT_EQ(reopen(), 0);  // the close flushes
    object_ = object(db_, pool_, 10);
    std::string file = readFile(objectFile());
    file[4096 + 3000] ^= 0x08;
    writeFile(objectFile(), file);
    const int entries = diagEntries();
    int rc = 0;
    EXPECT_EQ(fillOf(1, &rc), -1);
    EXPECT_EQ(rc, SQLB_BAD_CHECKSUM);
    EXPECT_EQ(fillOf(1, &rc), -1) << "read again, refused again";
    EXPECT_EQ(diagEntries(), entries + 2) << "one entry per refused read";
    EXPECT_NE(diagLog().find("pool " + std::to_string(pool_) + " object 10 page 1"), std::string::npos);
    EXPECT_EQ(fillOf(0), 0x11);
    // A page whose numbers are another page's is refused too.
    file = readFile(objectFile());
    std::memcpy(file.data() + 4096, file.data(), 4096);
    writeFile(objectFile(), file);
    EXPECT_EQ(fillOf(1, &rc), -1);
    EXPECT_EQ(rc, SQLB_BAD_PAGE);
}

TEST_F(KvtPageCacheTest, APagePastTheEndNeedsTheNewPageOption) {
    makeObject(8);
    int rc = 0;
    EXPECT_EQ(fillOf(7, &rc), -1);
    EXPECT_EQ(rc, SQLO_END_OF_FILE);
    SQLB_FIX_REQUEST r = request(7);
    ASSERT_EQ(sqlbfix(&r), 0);
    EXPECT_EQ(bytes(r.page)[16], 7) << "formatted for its page";
    EXPECT_EQ(bytes(r.page)[0], SQLB_PAGE_HEADER_SIZE);
    ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    SQLB_FIX_REQUEST wrong = request(7);
    wrong.poolPage = 8;
    EXPECT_EQ(sqlbfix(&wrong), 0) << "cached: the page is found by its object page";
    ASSERT_EQ(sqlbufix(&wrong, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    SQLB_FIX_REQUEST missing = request(0);
    missing.objectId = 11;
    EXPECT_EQ(sqlbfix(&missing), SQLO_NOT_FOUND);
}

TEST_F(KvtPageCacheTest, TheLeastRecentlyUsedUnfixedPageGoesAndADirtyOneIsWrittenAfterTheHook) {
    makeObject(4);
    Hook hook;
    kvtStorageSetBeforeWrite(db_, &Hook::before, &hook);
    for (uint32_t page = 0; page < 4; ++page) ASSERT_EQ(change(page, uint8_t(0x30 + page), 10 + page), 0);
    EXPECT_EQ(fillOf(0), 0x30);  // page 0 is now the most recently used
    ASSERT_EQ(change(4, 0x34, 14), 0);
    // Page 1 was the least recently used; the changed pages behind it went
    // with it in one write.
    EXPECT_EQ(hook.calls, 3);
    EXPECT_EQ(hook.pages, (std::set<uint32_t>{1, 2, 3}));
    EXPECT_EQ(uint8_t(readFile(objectFile())[4096 + 100]), 0x31) << "written back before its frame was reused";
    EXPECT_EQ(uint8_t(readFile(objectFile())[3 * 4096 + 100]), 0x33);
    SQLB_STORAGE_STATS written{};
    ASSERT_EQ(kvtStorageGetStats(db_, &written), 0);
    EXPECT_EQ(written.pageWrites, 3u);
    EXPECT_EQ(written.directWrites + written.bufferedWrites, 1u);
    // A fixed page is never taken: with three fixed, the fourth frame turns over.
    std::vector<SQLB_FIX_REQUEST> held;
    for (uint32_t page : {0u, 2u, 3u}) {
        held.push_back(request(page, SQLB_FIX_SHARED));
        ASSERT_EQ(sqlbfix(&held.back()), 0);
    }
    for (uint32_t page = 5; page < 9; ++page) ASSERT_EQ(change(page, uint8_t(0x30 + page), 20 + page), 0);
    for (SQLB_FIX_REQUEST& r : held) EXPECT_EQ(bytes(r.page)[16], r.objectPage) << "still its page";
    // All four fixed: the cache is full.
    SQLB_FIX_REQUEST fourth = request(8, SQLB_FIX_SHARED);
    ASSERT_EQ(sqlbfix(&fourth), 0);
    SQLB_FIX_REQUEST fifth = request(1, SQLB_FIX_SHARED);
    EXPECT_EQ(sqlbfix(&fifth), SQLB_POOL_FULL);
    ASSERT_EQ(sqlbufix(&fourth, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    for (SQLB_FIX_REQUEST& r : held) ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    EXPECT_EQ(fillOf(1), 0x31);
    SQLB_STORAGE_STATS stats{};
    ASSERT_EQ(kvtStorageGetStats(db_, &stats), 0);
    EXPECT_GE(stats.evictions, 5u);
    kvtStorageSetBeforeWrite(db_, nullptr, nullptr);
}

TEST_F(KvtPageCacheTest, AHookThatRefusesKeepsThePageDirtyUntilItAgrees) {
    makeObject(4);
    Hook hook;
    hook.refuse = SQLO_NOT_OPENABLE;
    kvtStorageSetBeforeWrite(db_, &Hook::before, &hook);
    ASSERT_EQ(change(0, 0x77, 40), 0);
    EXPECT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), SQLO_NOT_OPENABLE);
    EXPECT_EQ(readFile(objectFile()).size(), 0u) << "nothing written";
    SQLP_LSN oldest{};
    ASSERT_EQ(kvtStorageOldestDirtyLSN(db_, &oldest), 0);
    EXPECT_EQ(std::memcmp(oldest.bytes, lsn(40).bytes, 6), 0) << "the page is still dirty";
    hook.refuse = 0;
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
    ASSERT_EQ(kvtStorageOldestDirtyLSN(db_, &oldest), 0);
    EXPECT_EQ(std::memcmp(oldest.bytes, lsn(0xFFFFFFFFFFFF).bytes, 6), 0);
    EXPECT_EQ(readFile(objectFile()).size(), 4096u);
    kvtStorageSetBeforeWrite(db_, nullptr, nullptr);
}

TEST_F(KvtPageCacheTest, FlushesUpToAnLsnAndPurgesThatWriteOrDiscard) {
    makeObject(8);
    ASSERT_EQ(sqlbInitEDU(db_), 0);
    ASSERT_EQ(change(0, 0x01, 100), 0);
    ASSERT_EQ(change(1, 0x02, 200), 0);
    const SQLP_LSN upTo = lsn(150);
    ASSERT_EQ(sqlbFlush(&upTo, SQLB_PURGE_LOAD, pool_), 0);
    EXPECT_EQ(readFile(objectFile()).size(), 4096u) << "page 0 only: page 1's LSN is above";
    const SQLP_LSN all = lsn(0xFFFFFFFFFFFF);
    ASSERT_EQ(sqlbFlush(&all, SQLB_PURGE_LOAD, pool_), 0);
    EXPECT_EQ(readFile(objectFile()).size(), 2u * 4096);
    sqlbTermEDU();
    ASSERT_EQ(change(2, 0x03, 300), 0);
    ASSERT_EQ(sqlbPurgeObject(&object_, SQLB_PURGE_LOAD, db_), 0);
    EXPECT_EQ(readFile(objectFile()).size(), 3u * 4096) << "a purge writes a dirty page first";
    ASSERT_EQ(change(2, 0x04, 400), 0);
    ASSERT_EQ(sqlbPurgeAllPagesInRange(db_, &object_, 2, 2, SQLB_ADDR_OBJECT, SQLB_PURGE_DISCARD), 0);
    EXPECT_EQ(fillOf(2), 0x03) << "discarded: the disk's page is read again";
    // A purge waits for a fixed page's release.
    SQLB_FIX_REQUEST held = request(0, SQLB_FIX_SHARED);
    ASSERT_EQ(sqlbfix(&held), 0);
    std::atomic<bool> purged{false};
    std::thread purger([&] {
        EXPECT_EQ(sqlbPurgePool(db_, pool_, SQLB_PURGE_LOAD), 0);
        purged = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(purged) << "the purge waits for the fixed page";
    ASSERT_EQ(sqlbufix(&held, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return purged.load(); }, "the purge's end"));
    purger.join();
}

TEST_F(KvtPageCacheTest, ASyncThatFailedFailsEveryLaterFlushOfTheFile) {
    makeObject(8);
    ASSERT_EQ(change(0, 0x01, 1), 0);
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);  // the pool's first write is noted
    ASSERT_EQ(change(0, 0x02, 2), 0);
    kvtFaultFailSync(1);
    EXPECT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), SQLO_NOT_OPENABLE);
    ASSERT_EQ(change(0, 0x03, 3), 0);
    EXPECT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), SQLO_NOT_OPENABLE)
        << "what went before the failed sync may be lost: never reported as written";
    EXPECT_EQ(kvtStorageClose(db_), SQLO_NOT_OPENABLE);
    db_ = nullptr;
    ASSERT_EQ(reopen(), 0);
}

TEST_F(KvtPageCacheTest, AFullDiskAtAWriteBackKeepsThePageDirty) {
    makeObject(8);
    ASSERT_EQ(change(0, 0x09, 9), 0);
    ASSERT_EQ(kvtFaultSet("write:1:enospc"), 0);
    EXPECT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), SQLO_DEVICE_FULL);
    ASSERT_EQ(sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_), 0);
    ASSERT_EQ(reopen(), 0);
    object_ = object(db_, pool_, 10);
    EXPECT_EQ(fillOf(0), 0x09);
}

TEST_F(KvtPageCacheTest, ACrashAtTheWriteOrTheSyncLeavesThePageOldOrNewAndTheTableWhole) {
    makeObject(8);
    ASSERT_EQ(change(0, 0x01, 1), 0);
    closeDatabase();
    for (const char* point : {"storage.write", "storage.sync"}) {
        SCOPED_TRACE(point);
        const int status = zqtest::inChild([&] {
            SQLB_GLOBALS* db = nullptr;
            if (kvtStorageOpen(dbFolder_.c_str(), &db) != 0) return 1;
            db_ = db;
            object_ = object(db, pool_, 10);
            change(0, 0x02, 2);
            kvtKillPointSet(point, 1);
            sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db);
            return 2;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
        object_ = object(db_, pool_, 10);
        const int fill = fillOf(0);
        EXPECT_TRUE(fill == 0x01 || fill == 0x02) << fill;
        closeDatabase();
    }
}

TEST_F(KvtPageCacheTest, AReadAheadBringsTheRangeAndLeavesChangedAndHostilePagesToTheirFixes) {
    readAheadCase(SQLB_POOL_SMS);
}

TEST_F(KvtPageCacheTest, AReadAheadInADmsPoolFollowsTheObjectsExtents) { readAheadCase(SQLB_POOL_DMS); }

// Reads ahead on the database's thread while fixes and changes of the same
// pages go on, and while their object is deleted and made again: every fix
// finds its page's newest bytes, and a close with requests queued ends them.
TEST_F(KvtPageCacheTest, BackgroundReadAheadsBesideFixesAndChangesOfTheirPages) {
    makeObject(64);
    std::vector<uint8_t> fills(96);
    uint64_t nextLsn = 1;
    auto changeAll = [&](uint8_t base) {
        for (uint32_t p = 0; p < 96; ++p) {
            fills[p] = uint8_t(base + p);
            ASSERT_EQ(change(p, fills[p], nextLsn++), 0);
        }
    };
    changeAll(0);
    ASSERT_EQ(sqlbPurgeObject(&object_, 0, db_), 0);
    for (uint8_t round = 1; round <= 3; ++round) {
        for (uint32_t first = 0; first < 96; first += 16)
            ASSERT_EQ(kvtStoragePrefetch(db_, &object_, first, 16, SQLB_PREFETCH_BACKGROUND), 0);
        for (uint32_t p = 0; p < 96; ++p) ASSERT_EQ(fillOf(p), fills[p]) << "page " << p;
        changeAll(uint8_t(round * 100));
    }
    // An object deleted while its read-aheads wait, and made again: its new
    // pages are what fixes find, never the old file's.
    for (uint32_t first = 0; first < 96; first += 16)
        ASSERT_EQ(kvtStoragePrefetch(db_, &object_, first, 16, SQLB_PREFETCH_BACKGROUND), 0);
    ASSERT_EQ(sqlbDMSDeleteObject(&object_, db_), 0);
    ASSERT_EQ(sqlbCreateObject(&object_, 0, db_), 0);
    for (uint32_t p = 0; p < 96; ++p) EXPECT_EQ(fillOf(p), -1) << "page " << p << " of the new object";
    changeAll(7);
    for (uint32_t first = 0; first < 96; first += 16)
        ASSERT_EQ(kvtStoragePrefetch(db_, &object_, first, 16, SQLB_PREFETCH_BACKGROUND), 0);
    ASSERT_EQ(reopen(), 0);
    object_ = object(db_, pool_, 10);
    EXPECT_EQ(fillOf(95), fills[95]);
}

// A fix that misses the next page of an object for the third time in a
// row reads the pages after it with it (an eighth of the frames), once per
// place the object is read in page order; misses in any other order read
// their page alone, and pages past the object's end are formatted as before.
class IndexKeysReadAhead : public KvtPageCacheTest {};

TEST_F(IndexKeysReadAhead, AFixInPageOrderReadsTheNextPagesWithItsOwn) {
    constexpr uint32_t kPages = 200, kAhead = 16;  // 128 frames
    makeObject(128);
    for (uint32_t p = 0; p < kPages; ++p) ASSERT_EQ(change(p, uint8_t(p % 250 + 1), p + 1), 0);
    ASSERT_EQ(sqlbPurgeObject(&object_, 0, db_), 0);
    // One place read in order: the third miss reads ahead, the next miss
    // comes where that read ended.
    std::vector<uint32_t> inOrder, inOrderReads;
    for (uint32_t p = 0; p < 40; ++p) inOrder.push_back(p);
    for (uint32_t p = 0; p < 40; ++p) inOrderReads.push_back(p < 2 ? 1 : (p - 2) % kAhead == 0 ? kAhead : 0);
    // Two places in turn.
    std::vector<uint32_t> twoPlaces, twoPlacesReads;
    for (uint32_t i = 0; i < 20; ++i) {
        for (uint32_t base : {0u, 100u}) twoPlaces.push_back(base + i);
        const uint32_t reads = i < 2 ? 1 : (i - 2) % kAhead == 0 ? kAhead : 0;
        twoPlacesReads.insert(twoPlacesReads.end(), {reads, reads});
    }
    std::vector<uint32_t> backwards, strided, alone(40, 1);
    for (uint32_t p = 0; p < 40; ++p) backwards.push_back(39 - p), strided.push_back(2 * p);
    const struct {
        const char* what;
        std::vector<uint32_t> pages;
        std::vector<uint32_t> reads;  // pages read at each fix
    } cases[] = {
        {"in page order", inOrder, inOrderReads},
        {"two places in turn", twoPlaces, twoPlacesReads},
        {"backwards", backwards, alone},
        {"every second page", strided, alone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sqlbPurgeObject(&object_, 0, db_), 0);
        std::vector<uint32_t> reads;
        for (uint32_t page : c.pages) {
            SQLB_STORAGE_STATS before{}, after{};
            ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
            ASSERT_EQ(fillOf(page), int(page % 250 + 1)) << "page " << page;
            ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
            reads.push_back(uint32_t(after.pageReads - before.pageReads));
        }
        EXPECT_EQ(reads, c.reads);
    }
    // Past the end: new pages in order, formatted for their fixes.
    for (uint32_t p = kPages; p < kPages + 40; ++p) {
        SQLB_FIX_REQUEST r = request(p, SQLB_FIX_SHARED);
        ASSERT_EQ(sqlbfix(&r), 0) << p;
        EXPECT_EQ(bytes(r.page)[16], uint8_t(p)) << "formatted for its page";
        ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    }
}

TEST_F(KvtPageCacheTest, EightThreadsFixChangeAndEvictAtOnce) {
    makeObject(16, SQLB_POOL_DMS);
    constexpr int kThreads = 8, kPages = 48, kRounds = 400;
    // Each page counts each thread's changes in the thread's own word.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int round = 0; round < kRounds; ++round) {
                const uint32_t page = random() % kPages;
                const bool write = random() % 3 != 0;
                SQLB_FIX_REQUEST r = request(page, write ? SQLB_FIX_EXCLUSIVE : SQLB_FIX_SHARED);
                int rc = sqlbfix(&r);
                while (rc == SQLB_POOL_FULL) {  // the others hold every frame for a moment
                    std::this_thread::yield();
                    rc = sqlbfix(&r);
                }
                if (rc != 0 || bytes(r.page)[16] != page) {
                    failures++;
                    continue;
                }
                uint32_t* words = reinterpret_cast<uint32_t*>(bytes(r.page) + SQLB_PAGE_HEADER_SIZE);
                if (write) words[t] += 1;
                if (sqlbufix(&r, write ? SQLB_UNFIX_DIRTY : SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE) != 0) failures++;
                if (round % 97 == 0 && sqlbFlushObject(&object_, SQLB_FLUSH_WRITE, db_) != 0) failures++;
            }
        });
    std::vector<uint64_t> counted(kThreads);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(reopen(), 0);
    object_ = object(db_, pool_, 10);
    // Every change of every thread is on disk: replay the same random walks.
    std::vector<uint64_t> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        std::mt19937 random(t);
        for (int round = 0; round < kRounds; ++round) {
            random();
            if (random() % 3 != 0) ++expected[t];
        }
    }
    for (uint32_t page = 0; page < kPages; ++page) {
        SQLB_FIX_REQUEST r = request(page, SQLB_FIX_SHARED);
        ASSERT_EQ(sqlbfix(&r), 0);
        const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes(r.page) + SQLB_PAGE_HEADER_SIZE);
        for (int t = 0; t < kThreads; ++t) counted[t] += words[t];
        ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE), 0);
    }
    EXPECT_EQ(counted, expected);
    SQLB_STORAGE_STATS stats{};
    ASSERT_EQ(kvtStorageGetStats(db_, &stats), 0);
}

}  // namespace
