// The page store's services of backup, over a database of the test's own:
// the tracking bits through a full, an incremental and a delta backup, the
// backup identities in pools.tbl, the pool table and the buffer pool file
// read as blocks (byte-equal to the files, and written back they open),
// block reads of a DMS pool and its map of long-object extents, and the
// open that ends a backup left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "StorageTestSupport.h"
#include "bufferpoolfile.h"
#include "pooldef.h"
#include "sqlomem.h"

namespace {

using namespace kvtstoragetest;

constexpr uint32_t kPage = 4096;

class EngineBackupServices : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        sms_ = createPool(smsPool("SMS1"));
        dms_ = createPool(dmsPool("DMS1", 64));
    }
    // Writes `count` pages of an object of the pool, with LSNs from `lsnBase`.
    void writePages(uint16_t pool, uint16_t id, uint8_t kind, uint32_t first, uint32_t count, uint64_t lsnBase) {
        SQLB_OBJECT_DESC o = object(db_, pool, id, kind);
        const int made = sqlbCreateObject(&o, 0, db_);
        ASSERT_TRUE(made == 0 || made == SQLO_FILE_EXISTED) << made;
        Pages pages(count, kPage);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t poolPage = 0;
            ASSERT_EQ(sqlbLoadGetExtent(db_, &o, first + i, &poolPage, nullptr), 0);
            buildPage(pages.page(i), o, first + i, poolPage, uint8_t(0x30 + i), lsnBase + i);
        }
        SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, first, first, SQLB_UNIT_PAGES, pages.data(), db_,
                            SQLB_IO_WRITE_THROUGH, 0};
        ASSERT_EQ(sqlbDirectWrite(&w), 0);
    }
    uint32_t tracking(uint16_t pool) {
        SQLB_POOL_INFO info{};
        EXPECT_EQ(sqlbQryPool(db_, pool, &info), 0);
        return info.flags & SQLB_TRACK_MASK;
    }
    // How a backup's reader decides: for a cumulative incremental backup
    // bits 0 mean unchanged, for a delta one 0 and 0x80.
    bool changed(uint16_t pool, bool delta) {
        const uint32_t bits = tracking(pool);
        return !(bits == 0 || (delta && bits == SQLB_TRACK_BACKUP_1));
    }
    // One backup of the pool: its start flags, a page write while it runs
    // when asked, and the finish as a backup's end makes it (only when the
    // bits are still the start's).
    void backup(uint16_t pool, bool incremental, bool writeDuring) {
        ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, pool, incremental ? 512 : 256), 0);
        EXPECT_EQ(tracking(pool), incremental ? 0x200u : 0x100u);
        if (writeDuring) writePages(pool, 4, SQLB_OBJ_DATA, 0, 1, 5000);
        const uint32_t started = incremental ? 0x200u : 0x100u;
        if (tracking(pool) == started) {
            ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, pool, incremental ? 128 : 0), 0);
        }
    }

    uint16_t sms_ = 0, dms_ = 0;
};

// The end of a restore quiesces the buffer pool services before the log
// closes: every changed page of every pool is on disk then.
TEST_F(EngineBackupServices, TheQuiesceWritesEveryChangedPageOfEveryPoolBack) {
    std::vector<SQLB_OBJECT_DESC> objects;
    for (uint16_t pool : {sms_, dms_}) {
        SQLB_OBJECT_DESC o = object(db_, pool, 7);
        ASSERT_EQ(sqlbCreateObject(&o, 0, db_), 0);
        SQLB_FIX_REQUEST r = fixRequest(db_, o, 0, SQLB_FIX_EXCLUSIVE, SQLB_FIX_READ | SQLB_FIX_NEW_OK);
        ASSERT_EQ(sqlbfix(&r), 0);
        std::memset(bytes(r.page) + SQLB_PAGE_HEADER_SIZE, 0x5A, kPage - SQLB_PAGE_HEADER_SIZE);
        ASSERT_EQ(sqlbufix(&r, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE), 0);
        objects.push_back(o);
    }
    // What the disk holds of the page: a direct read passes the cache.
    const auto onDisk = [&](SQLB_OBJECT_DESC& o) {
        Pages page(1, kPage);
        SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 1, 0, 0, SQLB_UNIT_PAGES, page.data(), db_, 0, 0};
        return sqlbDirectRead(&r) == 0 ? int(page.data(0)[SQLB_PAGE_HEADER_SIZE]) : -1;
    };
    for (SQLB_OBJECT_DESC& o : objects) EXPECT_NE(onDisk(o), 0x5A) << "still only in the cache";
    ASSERT_EQ(sqlbQuiesceBPS(db_), 0);
    for (SQLB_OBJECT_DESC& o : objects) EXPECT_EQ(onDisk(o), 0x5A) << o.poolId;
    EXPECT_EQ(sqlbUnquiesceBPS(db_), 0);
}

TEST_F(EngineBackupServices, TrackingBitsFollowFullIncrementalAndDeltaBackups) {
    writePages(sms_, 4, SQLB_OBJ_DATA, 0, 2, 100);
    EXPECT_EQ(tracking(sms_), uint32_t(SQLB_TRACK_PAGE_WRITTEN));
    EXPECT_TRUE(changed(sms_, false));

    backup(sms_, false, false);  // a full backup with no write while it ran
    EXPECT_EQ(tracking(sms_), 0u);
    EXPECT_FALSE(changed(sms_, false));
    EXPECT_FALSE(changed(sms_, true));

    writePages(sms_, 4, SQLB_OBJ_DATA, 1, 1, 200);
    backup(sms_, true, false);  // an incremental one: changed since the full one only
    EXPECT_EQ(tracking(sms_), uint32_t(SQLB_TRACK_BACKUP_1));
    EXPECT_TRUE(changed(sms_, false));  // a cumulative backup still takes it
    EXPECT_FALSE(changed(sms_, true));  // a delta backup does not

    backup(sms_, false, true);  // a full backup with a write while it ran
    EXPECT_EQ(tracking(sms_), uint32_t(SQLB_TRACK_BACKUP_2 | SQLB_TRACK_PAGE_WRITTEN));
    EXPECT_TRUE(changed(sms_, true));

    // The bits live in pools.tbl: a reopen reads them back, and the next
    // write after a reset sets 0x40 again.
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(tracking(sms_), uint32_t(SQLB_TRACK_BACKUP_2 | SQLB_TRACK_PAGE_WRITTEN));
    ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, sms_, 0), 0);
    EXPECT_EQ(tracking(sms_), 0u);
    writePages(sms_, 4, SQLB_OBJ_DATA, 0, 1, 300);
    EXPECT_EQ(tracking(sms_), uint32_t(SQLB_TRACK_PAGE_WRITTEN));
    EXPECT_EQ(tracking(dms_), 0u);  // another pool is not touched
    EXPECT_EQ(sqlbSetTbspaceFlagsForBackup(db_, sms_, 64), SQLB_REQUEST_NOT_VALID);
    EXPECT_EQ(sqlbSetTbspaceFlagsForBackup(db_, 77, 0), SQLB_POOL_NOT_FOUND);
}

TEST_F(EngineBackupServices, WritesDuringTheFlagResetAreNeverLost) {
    // A writer thread and the backup's resets: after the writer's last
    // write, the bits show a write or the reset came after it.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32_t i = 0; !stop; ++i) writePages(dms_, 5, SQLB_OBJ_DATA, i % 8, 1, 1000 + i);
    });
    for (int i = 0; i < 50; ++i) ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, dms_, i % 2 ? 256 : 512), 0);
    stop = true;
    writer.join();
    ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, dms_, 0), 0);
    writePages(dms_, 5, SQLB_OBJ_DATA, 0, 1, 9000);
    EXPECT_EQ(tracking(dms_), uint32_t(SQLB_TRACK_PAGE_WRITTEN));
}

TEST_F(EngineBackupServices, BackupIdentitiesLiveInThePoolBlock) {
    const SQLP_LSN full = lsn(0x0102030405), last = lsn(0x0A0B0C0D0E);
    ASSERT_EQ(sqlbSetFullBackupID(db_, dms_, &full, 1700000000u), 0);
    ASSERT_EQ(sqlbSetLastBackupID(db_, dms_, &last, 1700000500u), 0);
    ASSERT_EQ(sqlbSetPoolBackupTimes(db_, dms_, 1700000500u, SQLB_BACKUP_ONLINE), 0);
    ASSERT_EQ(sqlbSetPoolsLogAtBkp(db_, dms_, &last, 7, -1, -1), 0);
    EXPECT_EQ(sqlbSetPoolBackupTimes(db_, dms_, 1, 5), SQLB_REQUEST_NOT_VALID);
    ASSERT_EQ(reopen(), 0);
    SQLP_LSN got{};
    uint32_t time = 0;
    ASSERT_EQ(sqlbGetFullBackupID(db_, dms_, &got, &time), 0);
    EXPECT_EQ(std::memcmp(got.bytes, full.bytes, 6), 0);
    EXPECT_EQ(time, 1700000000u);
    ASSERT_EQ(sqlbGetLastBackupID(db_, dms_, &got, &time), 0);
    EXPECT_EQ(std::memcmp(got.bytes, last.bytes, 6), 0);
    EXPECT_EQ(time, 1700000500u);
    // The restore reads them from the image's block at +1148 and +1152,
    // under the block's checksum.
    const std::string table = readFile(dbFile("pools.tbl"));
    const size_t block = size_t(dms_) * SQLB_POOL_BLOCK_SIZE;
    uint32_t atFull = 0, atLast = 0;
    std::memcpy(&atFull, table.data() + block + 1148, 4);
    std::memcpy(&atLast, table.data() + block + 1152, 4);
    EXPECT_EQ(atFull, 1700000000u);
    EXPECT_EQ(atLast, 1700000500u);
    std::string copy = table.substr(block, SQLB_POOL_BLOCK_CHECKED);
    uint32_t stored = 0;
    std::memcpy(&stored, copy.data() + 4, 4);
    std::memset(copy.data() + 4, 0, 4);
    EXPECT_EQ(sqlbCheckSum(copy.data(), SQLB_POOL_BLOCK_CHECKED), stored);
}

TEST_F(EngineBackupServices, PoolStatsAndTheRebalancerThatIsNone) {
    writePages(dms_, 6, SQLB_OBJ_DATA, 0, 9, 10);
    SQLB_POOL_STATS stats{};
    ASSERT_EQ(sqlbGetPoolStats(db_, dms_, &stats), 0);
    uint32_t hwm = 0;
    ASSERT_EQ(sqlbHighWaterMark(db_, dms_, &hwm), 0);
    EXPECT_EQ(stats.highWater, hwm);
    EXPECT_EQ(stats.totalPages, 64u);
    EXPECT_EQ(stats.usedPages + stats.freePages, stats.usablePages);
    EXPECT_GE(stats.usedPages, 12u);  // three extents of four pages
    uint32_t state = 9;
    EXPECT_EQ(sqlbGetRebalancerState(db_, dms_, &state), 0);
    EXPECT_EQ(state, 0u);
    for (uint32_t command : {2u, 8u, 16u}) EXPECT_EQ(sqlbTriggerRebalancer(db_, dms_, command), 0);
    EXPECT_EQ(sqlbTriggerRebalancer(db_, dms_, 3), SQLB_REQUEST_NOT_VALID);
    EXPECT_EQ(sqlbTriggerRebalancer(db_, 99, 2), SQLB_POOL_NOT_FOUND);
    EXPECT_EQ(sqlbDestroyRebalancers(db_), 0);
    EXPECT_EQ(sqlbUnsetPoolSkipContainerFlag(db_), 0);
    EXPECT_EQ(sqlbAcquirePhantomQuiesce(db_, dms_), 0);
    EXPECT_EQ(sqlbWritePool(db_, dms_), 0);
}

TEST_F(EngineBackupServices, PoolTableReadAsBlocksEqualsTheFileInEitherUnit) {
    writePages(sms_, 4, SQLB_OBJ_DATA, 0, 2, 100);
    std::string file;
    for (uint32_t unit : {16384u, 65536u}) {
        SCOPED_TRACE(unit);
        file = readFile(dbFile("pools.tbl"));
        SQLB_PTF_HANDLE* h = nullptr;
        ASSERT_EQ(sqlbOpenPTF(1, 0, db_, &h), 0);
        uint32_t highest = 0;
        ASSERT_EQ(sqlb_counts(h, &highest), 0);
        EXPECT_EQ(highest, uint32_t(dms_));
        // A change after the open does not reach this reader: it reads one version.
        ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, sms_, 256), 0);
        std::string read((highest + 1) * size_t(SQLB_POOL_BLOCK_SIZE), '\0');
        for (uint64_t at = 0; at < read.size(); at += unit) ASSERT_EQ(sqlbReadPoolAsBlk(h, at, unit, read.data() + at), 0);
        char extra[16];
        EXPECT_EQ(sqlbReadPoolAsBlk(h, read.size() - 8, 16, extra), SQLO_END_OF_FILE);
        ASSERT_EQ(sqlbClosePTF(h), 0);
        EXPECT_TRUE(read == file);
        ASSERT_EQ(sqlbSetTbspaceFlagsForBackup(db_, sms_, 0), 0);
    }
    // The image's bytes open as a pool table.
    std::vector<std::optional<kvt::storage::PoolDef>> pools;
    std::string why;
    EXPECT_EQ(kvt::storage::decodePoolTable(reinterpret_cast<const uint8_t*>(file.data()), file.size(), pools, why), 0)
        << why;
}

TEST_F(EngineBackupServices, BufferPoolFileReadInPiecesAndWrittenIntoAFreshFolder) {
    uint16_t bp = 0;
    ASSERT_EQ(kvtStorageCreateBufferPool(db_, "BP8K", 8192, 100, &bp), 0);
    const std::string file = readFile(dbFile("bufpool.bpf"));
    SQLB_BPF_HANDLE* r = nullptr;
    ASSERT_EQ(sqlbOpenBPF(1, 0, dbFolder_.c_str(), &r), 0);
    uint32_t size = 0;
    ASSERT_EQ(sqlbGetBPFSize(r, &size), 0);
    ASSERT_EQ(size, file.size());
    std::string read(size, '\0');
    for (uint32_t at = 0; at < size; at += 7) ASSERT_EQ(sqlbReadBPFAsBlk(r, at, std::min(7u, size - at), read.data() + at), 0);
    EXPECT_EQ(sqlbReadBPFAsBlk(r, size - 1, 2, read.data()), SQLO_END_OF_FILE);
    ASSERT_EQ(sqlbCloseBPF(r), 0);
    EXPECT_TRUE(read == file);

    // Into a fresh database folder, pieces out of order: the new file is
    // there only after the close, and it opens.
    const std::string fresh = scratch_.folder("fresh");
    ASSERT_EQ(kvtStorageCreate(fresh.c_str()), 0);
    const std::string before = readFile(fresh + "/bufpool.bpf");
    SQLB_BPF_HANDLE* w = nullptr;
    ASSERT_EQ(sqlbOpenBPF(SQLB_BPF_WRITE, 2, fresh.c_str(), &w), 0);
    const uint32_t half = size / 2;
    ASSERT_EQ(sqlbWriteBPFAsBlk(w, half, size - half, read.data() + half), 0);
    ASSERT_EQ(sqlbWriteBPFAsBlk(w, 0, half, read.data()), 0);
    EXPECT_TRUE(readFile(fresh + "/bufpool.bpf") == before);
    ASSERT_EQ(sqlbCloseBPF(w), 0);
    EXPECT_TRUE(readFile(fresh + "/bufpool.bpf") == file);
    std::vector<kvt::storage::BufferPoolDef> pools;
    std::string why;
    const std::string back = readFile(fresh + "/bufpool.bpf");
    EXPECT_EQ(kvt::storage::decodeBufferPools(reinterpret_cast<const uint8_t*>(back.data()), back.size(), pools, why), 0);
    EXPECT_EQ(pools.size(), 2u);
    SQLB_GLOBALS* other = nullptr;
    ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &other), 0);
    EXPECT_EQ(kvtStorageClose(other), 0);

    // Bytes that are no buffer pool file never replace one.
    ASSERT_EQ(sqlbOpenBPF(SQLB_BPF_WRITE, 2, fresh.c_str(), &w), 0);
    std::string bad = file;
    bad[bad.size() - 1] ^= 0x5A;
    ASSERT_EQ(sqlbWriteBPFAsBlk(w, 0, uint32_t(bad.size()), bad.data()), 0);
    EXPECT_EQ(sqlbWriteBPFAsBlk(w, 65000, 1000, bad.data()), SQLB_POOL_TABLE_NOT_VALID);
    EXPECT_EQ(sqlbCloseBPF(w), SQLB_POOL_TABLE_NOT_VALID);
    EXPECT_TRUE(readFile(fresh + "/bufpool.bpf") == file);
}

TEST_F(EngineBackupServices, DmsBlockReadsEqualTheContainerAndTheLongObjectMapMarksTheirExtents) {
    writePages(dms_, 7, SQLB_OBJ_DATA, 0, 6, 100);   // extents of the data object
    writePages(dms_, 7, SQLB_OBJ_LONG, 0, 5, 200);   // two of the long-field object
    writePages(dms_, 7, SQLB_OBJ_INDEX, 0, 1, 300);  // one of the index object
    ASSERT_EQ(sqlbFlushPool(db_, dms_, SQLB_FLUSH_WRITE), 0);
    uint32_t hwm = 0;
    ASSERT_EQ(sqlbHighWaterMark(db_, dms_, &hwm), 0);
    SQLB_OBJECT_DESC pool = object(db_, dms_, 0);
    Pages slot(64 + 5, kPage);
    // Read in blocks of 5 pages, and past the end: what is there comes back.
    uint32_t next = 0;
    while (next < 64 + 5) {
        uint32_t first = 0, got = 0;
        const int rc = sqlbpfParallelDirectIO(nullptr, 9, nullptr, 0, 0);
        EXPECT_EQ(rc, SQLB_REQUEST_NOT_VALID);
        ASSERT_EQ(sqlbDirectReadBlock(&pool, next, 5, slot.data(next), nullptr, &first, &got, db_), 0);
        EXPECT_EQ(first, next);
        next += got;
        if (got < 5) break;
    }
    const std::string container = readFile(dbFile("DMS1.c0"));
    ASSERT_EQ(next, container.size() / kPage);
    EXPECT_EQ(std::memcmp(slot.data(), container.data(), container.size()), 0);

    uint8_t* map = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(sqlbMapLongObjectExtents(db_, dms_, &map, &length), 0);
    ASSERT_EQ(length, (hwm / 4 + 7) / 8);
    uint32_t marked = 0;
    for (uint32_t x = 0; x < hwm / 4; ++x) {
        const bool bit = (map[x / 8] & (0x80 >> (x % 8))) != 0;
        marked += bit;
    }
    EXPECT_EQ(marked, 2u);
    sqlofmblkEx(map);
    ASSERT_EQ(sqlbMapLongObjectExtents(db_, sms_, &map, &length), 0);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST_F(EngineBackupServices, AnOpenEndsTheBackupOfAProcessThatDiedButKeepsRestoreStates) {
    SQLB_STATE_ENTRY set[2]{};
    set[0].poolId = sms_;
    set[0].setStates = SQLB_POOL_BACKUP_IN_PROGRESS;
    set[0].operation = SQLB_STATE_SET;
    set[1].poolId = dms_;
    set[1].setStates = SQLB_POOL_RESTORE_PENDING;
    set[1].operation = SQLB_STATE_FORCE;
    ASSERT_EQ(sqlbTestSetDatapoolState(db_, set, 2), 0);
    const int entries = diagEntries();
    ASSERT_EQ(reopen(), 0);
    SQLB_POOL_STATE states[2]{};
    const uint16_t ids[2] = {sms_, dms_};
    ASSERT_EQ(sqlbGetDatapoolState(db_, ids, 2, states), 0);
    EXPECT_EQ(states[0].state, 0u);
    EXPECT_EQ(states[1].state, uint32_t(SQLB_POOL_RESTORE_PENDING));
    EXPECT_EQ(diagEntries(), entries + 1);
    EXPECT_NE(diagLog().find("BACKUP_IN_PROGRESS"), std::string::npos);
}

}  // namespace
