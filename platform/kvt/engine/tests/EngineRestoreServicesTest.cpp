// The page store's services of restore: a pool's definition taken from an
// image's pool block (under a new name, its containers made in a fresh
// database folder), its pages written back and read equal; hostile blocks
// answered with a code and nothing written; containers that cannot be
// made; kills at the restore's kill points leave the old file or the new.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "StorageTestSupport.h"
#include "forkedchildren.h"

namespace {

using namespace kvtstoragetest;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kBlock = SQLB_POOL_BLOCK_SIZE;

// The block's checksum after a change, as the restore's caller recomputes it.
void reseal(std::string& block) {
    std::memset(block.data() + 4, 0, 4);
    const uint32_t sum = sqlbCheckSum(block.data(), SQLB_POOL_BLOCK_CHECKED);
    std::memcpy(block.data() + 4, &sum, 4);
}

void rename(std::string& block, const std::string& name) {
    std::memset(block.data() + 10, 0, 20);
    std::memcpy(block.data() + 10, name.data(), name.size());
    reseal(block);
}

class EngineRestoreServices : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        sms_ = createPool(smsPool("SMS1"));
        dms_ = createPool(dmsPool("DMS1", 64));
        for (uint16_t id : {uint16_t(4), uint16_t(5)}) {
            SQLB_OBJECT_DESC o = object(db_, dms_, id);
            ASSERT_EQ(sqlbCreateObject(&o, 0, db_), 0);
            ASSERT_EQ(writeDms(id), 0);
        }
        ASSERT_EQ(sqlbFlushPool(db_, dms_, SQLB_FLUSH_WRITE), 0);
    }
    // Six pages of the DMS object, written through (its extents taken as needed).
    int writeDms(uint16_t id) {
        SQLB_OBJECT_DESC o = object(db_, dms_, id);
        Pages pages(6, kPage);
        for (uint32_t i = 0; i < 6; ++i) {
            uint32_t poolPage = 0;
            if (int rc = sqlbLoadGetExtent(db_, &o, i, &poolPage, nullptr)) return rc;
            buildPage(pages.page(i), o, i, poolPage, uint8_t(id * 16 + i), 100 + i);
        }
        SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 6, 0, 0, SQLB_UNIT_PAGES, pages.data(), db_, SQLB_IO_WRITE_THROUGH, 0};
        return sqlbDirectWrite(&w);
    }
    // The image's view of the source: the pool's block and its pages 0 to the high-water mark.
    std::string block(uint16_t pool) {
        SQLB_PTF_HANDLE* h = nullptr;
        EXPECT_EQ(sqlbOpenPTF(1, 0, db_, &h), 0);
        std::string b(kBlock, '\0');
        EXPECT_EQ(sqlbReadPoolAsBlk(h, uint64_t(pool) * kBlock, kBlock, b.data()), 0);
        EXPECT_EQ(sqlbClosePTF(h), 0);
        return b;
    }
    std::string pages(SQLB_GLOBALS* db, uint16_t pool, uint32_t count) {
        Pages slot(count, kPage);
        SQLB_OBJECT_DESC d = object(db, pool, 0);
        uint32_t first = 0, got = 0;
        EXPECT_EQ(sqlbDirectReadBlock(&d, 0, count, slot.data(), nullptr, &first, &got, db), 0);
        EXPECT_EQ(got, count);
        return std::string(reinterpret_cast<const char*>(slot.data()), size_t(count) * kPage);
    }
    uint32_t highWater(SQLB_GLOBALS* db, uint16_t pool) {
        uint32_t hwm = 0;
        EXPECT_EQ(sqlbHighWaterMark(db, pool, &hwm), 0);
        return hwm;
    }
    // A restore of the block and the pages into the database.
    int restore(SQLB_GLOBALS* db, uint16_t pool, const std::string& b, const std::string& data) {
        if (int rc = sqlbOpenPoolRestore(db, 0, SQLB_RESTORE_DATABASE, 0, 0, 0)) return rc;
        int rc = sqlbRestorePoolDef(db, pool, b.data(), kBlock);
        const int closed = sqlbClosePoolRestore(db, rc == 0, 1);
        if (rc || closed) return rc ? rc : closed;
        if ((rc = sqlbStartPoolRestore(db, pool, 1))) return rc;
        Pages slot(uint32_t(data.size() / kPage), kPage);
        std::memcpy(slot.data(), data.data(), data.size());
        SQLB_OBJECT_DESC d = object(db, pool, 0);
        SQLB_DIRECT_IO_CB w{&d, SQLB_ADDR_POOL, uint32_t(data.size() / kPage), 0, 0, SQLB_UNIT_PAGES, slot.data(), db,
                            SQLB_IO_WRITE_THROUGH, 0};
        if ((rc = sqlbpfParallelDirectIO(nullptr, SQLB_PIO_WRITE, &w, 0, 0))) return rc;
        return sqlbEndPoolRestore(db, &pool, 1, 0);
    }
    std::string objectPages(SQLB_GLOBALS* db, uint16_t pool, uint16_t id) {
        SQLB_OBJECT_DESC o = object(db, pool, id);
        Pages got(6, kPage);
        SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 6, 0, 0, SQLB_UNIT_PAGES, got.data(), db, 0, 0};
        EXPECT_EQ(sqlbDirectRead(&r), 0);
        return std::string(reinterpret_cast<const char*>(got.data()), 6 * kPage);
    }

    uint16_t sms_ = 0, dms_ = 0;
};

TEST_F(EngineRestoreServices, ADmsPoolRestoredUnderANewNameIntoAFreshFolderReadsBackEqual) {
    std::string b = block(dms_);
    const std::string data = pages(db_, dms_, highWater(db_, dms_));
    const std::string source4 = objectPages(db_, dms_, 4), source5 = objectPages(db_, dms_, 5);
    rename(b, "RESTORED1");

    const std::string fresh = scratch_.folder("fresh");
    ASSERT_EQ(kvtStorageCreate(fresh.c_str()), 0);
    SQLB_GLOBALS* target = nullptr;
    ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &target), 0);
    ASSERT_EQ(restore(target, dms_, b, data), 0);
    char name[19];
    ASSERT_EQ(sqlbGetPoolName(dms_, name, target), 0);
    EXPECT_STREQ(name, "RESTORED1");
    EXPECT_TRUE(objectPages(target, dms_, 4) == source4);
    EXPECT_TRUE(objectPages(target, dms_, 5) == source5);
    SQLB_POOL_STATE state{};
    ASSERT_EQ(sqlbGetDatapoolState(target, &dms_, 1, &state), 0);
    EXPECT_EQ(state.state & SQLB_POOL_RESTORE_IN_PROGRESS, 0u);
    // Closed and opened again: its containers, object table and block hold.
    ASSERT_EQ(kvtStorageClose(target), 0);
    ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &target), 0);
    EXPECT_TRUE(objectPages(target, dms_, 5) == source5);
    EXPECT_TRUE(readFile(fresh + "/DMS1.c0").substr(0, data.size()) == data);
    ASSERT_EQ(kvtStorageClose(target), 0);
}

TEST_F(EngineRestoreServices, APoolRestoredOverItselfGetsItsOldPagesBack) {
    const std::string b = block(dms_);
    const std::string data = pages(db_, dms_, highWater(db_, dms_));
    const std::string source = objectPages(db_, dms_, 4);
    // Changed after the backup: the restore puts the image's pages back.
    SQLB_OBJECT_DESC o = object(db_, dms_, 4);
    Pages page(1, kPage);
    uint32_t poolPage = 0;
    ASSERT_EQ(sqlbLoadGetExtent(db_, &o, 2, &poolPage, nullptr), 0);
    buildPage(page.page(), o, 2, poolPage, 0xEE, 900);
    SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 1, 2, 2, SQLB_UNIT_PAGES, page.data(), db_, SQLB_IO_WRITE_THROUGH, 0};
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_FALSE(objectPages(db_, dms_, 4) == source);
    ASSERT_EQ(restore(db_, dms_, b, data), 0);
    EXPECT_TRUE(objectPages(db_, dms_, 4) == source);
    ASSERT_EQ(reopen(), 0);
    EXPECT_TRUE(objectPages(db_, dms_, 4) == source);
}

TEST_F(EngineRestoreServices, HostileBlocksAnswerACodeAndWriteNothing) {
    const std::string good = block(dms_);
    const std::string fresh = scratch_.folder("fresh");
    ASSERT_EQ(kvtStorageCreate(fresh.c_str()), 0);
    SQLB_GLOBALS* target = nullptr;
    ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &target), 0);
    const std::string tableBefore = readFile(fresh + "/pools.tbl");
    const size_t container = 176 + 8;  // the first container entry's path
    const struct {
        const char* what;
        std::function<void(std::string&)> spoil;
        uint32_t length;
    } cases[] = {
        {"a flipped byte", [](std::string& b) { b[40] ^= 1; }, kBlock},
        {"another pool's id", [](std::string& b) { b[8] = 9; reseal(b); }, kBlock},
        {"a name of 19 bytes", [](std::string& b) { std::memset(b.data() + 10, 'N', 19); reseal(b); }, kBlock},
        {"a path that climbs", [&](std::string& b) { std::memset(b.data() + container, 0, 204);
                                   std::memcpy(b.data() + container, "../../escape", 12); reseal(b); }, kBlock},
        {"an absolute path elsewhere", [&](std::string& b) { std::memset(b.data() + container, 0, 204);
                                           std::memcpy(b.data() + container, "/tmp/escape", 11); reseal(b); }, kBlock},
        {"a short block", [](std::string&) {}, kBlock - 1},
        {"bytes past the checked part", [](std::string& b) { b[kBlock - 1] = 1; }, kBlock},
    };
    ASSERT_EQ(sqlbOpenPoolRestore(target, 0, SQLB_RESTORE_DATABASE, 1, 0, 0), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = good;
        c.spoil(b);
        EXPECT_EQ(sqlbRestorePoolDef(target, dms_, b.data(), c.length), SQLB_POOL_TABLE_NOT_VALID);
        EXPECT_TRUE(readFile(fresh + "/pools.tbl") == tableBefore);
        EXPECT_FALSE(std::filesystem::exists(fresh + "/DMS1.c0"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/escape"));
    }
    // A container that cannot be made: its folder's place holds a file.
    std::string blocked = block(sms_);
    writeFile(fresh + "/blocker", "x");
    std::memset(blocked.data() + container, 0, 204);
    std::memcpy(blocked.data() + container, "blocker/c0", 10);
    reseal(blocked);
    EXPECT_EQ(sqlbRestorePoolDef(target, sms_, blocked.data(), kBlock), SQLB_CONTAINERS_NOT_AVAILABLE);
    EXPECT_TRUE(readFile(fresh + "/pools.tbl") == tableBefore);
    EXPECT_EQ(sqlbOpenPoolRestore(target, 0, SQLB_RESTORE_DATABASE, 1, 0, 0), SQLB_STATE_CONFLICT);
    ASSERT_EQ(sqlbClosePoolRestore(target, 0, 0), 0);
    EXPECT_EQ(sqlbRestorePoolDef(target, dms_, good.data(), kBlock), SQLB_STATE_REQUEST_NOT_VALID);
    EXPECT_EQ(sqlbEndPoolRestore(target, &dms_, 1, 0), SQLB_POOL_NOT_FOUND);
    ASSERT_EQ(kvtStorageClose(target), 0);
}

TEST_F(EngineRestoreServices, AKillAtEachRestoreKillPointLeavesTheOldFileOrTheNew) {
    const std::string b = block(dms_);
    const std::string bpf = readFile(dbFile("bufpool.bpf"));
    const std::string fresh = scratch_.folder("fresh");
    ASSERT_EQ(kvtStorageCreate(fresh.c_str()), 0);
    closeDatabase();
    const std::string tableBefore = readFile(fresh + "/pools.tbl");
    const std::string bpfBefore = readFile(fresh + "/bufpool.bpf");
    for (const char* point : {"restore.pooldef", "restore.bpf"}) {
        SCOPED_TRACE(point);
        const int status = zqtest::inChild([&] {
            SQLB_GLOBALS* target = nullptr;
            if (kvtStorageOpen(fresh.c_str(), &target) != 0) return 1;
            kvtKillPointSet(point, 1);
            SQLB_BPF_HANDLE* w = nullptr;
            if (sqlbOpenBPF(SQLB_BPF_WRITE, 2, fresh.c_str(), &w) || sqlbWriteBPFAsBlk(w, 0, uint32_t(bpf.size()), bpf.data()) ||
                sqlbCloseBPF(w))
                return 3;
            if (sqlbOpenPoolRestore(target, 0, SQLB_RESTORE_DATABASE, 0, 0, 0) ||
                sqlbRestorePoolDef(target, dms_, b.data(), kBlock))
                return 4;
            return 2;
        });
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
        // The database opens whole, with the old table and file or the new.
        SQLB_GLOBALS* again = nullptr;
        ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &again), 0);
        ASSERT_EQ(kvtStorageClose(again), 0);
        const std::string table = readFile(fresh + "/pools.tbl"), file = readFile(fresh + "/bufpool.bpf");
        EXPECT_TRUE(file == bpfBefore || file == bpf);
        EXPECT_TRUE(table == tableBefore);
    }
    // Run through to the end, the restore completes over what the kills left.
    SQLB_GLOBALS* target = nullptr;
    ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &target), 0);
    ASSERT_EQ(sqlbOpenPoolRestore(target, 0, SQLB_RESTORE_DATABASE, 0, 0, 0), 0);
    EXPECT_EQ(sqlbRestorePoolDef(target, dms_, b.data(), kBlock), 0);
    ASSERT_EQ(sqlbClosePoolRestore(target, 1, 1), 0);
    ASSERT_EQ(kvtStorageClose(target), 0);
}

TEST_F(EngineRestoreServices, APoolOfOtherStorageIsReplacedOnlyOnceTheNewContainersAreMade) {
    // The image's pool of this id was a DMS pool; the database's is SMS now.
    std::string b = block(dms_);
    const std::string data = pages(db_, dms_, highWater(db_, dms_));
    const std::string source = objectPages(db_, dms_, 5);
    ASSERT_EQ(kvtStorageDropPool(db_, dms_), 0);
    SQLB_POOL_DEF other = smsPool("OTHER1");
    other.poolId = dms_;
    ASSERT_EQ(createPool(other), dms_);
    const std::string tableBefore = readFile(dbFile("pools.tbl"));
    // A container that cannot be made: the SMS pool stays, pools.tbl too.
    std::filesystem::create_directories(dbFile("DMS1.c0"));  // a folder where the file must go
    EXPECT_NE(restore(db_, dms_, b, data), 0);
    EXPECT_TRUE(readFile(dbFile("pools.tbl")) == tableBefore);
    char name[19];
    ASSERT_EQ(sqlbGetPoolName(dms_, name, db_), 0);
    EXPECT_STREQ(name, "OTHER1");
    std::filesystem::remove(dbFile("DMS1.c0"));
    // Made, the old pool goes and the image's takes its id.
    rename(b, "DMS1");
    ASSERT_EQ(restore(db_, dms_, b, data), 0);
    ASSERT_EQ(sqlbGetPoolName(dms_, name, db_), 0);
    EXPECT_STREQ(name, "DMS1");
    EXPECT_FALSE(std::filesystem::exists(dbFile("OTHER1.c0")));
    EXPECT_TRUE(objectPages(db_, dms_, 5) == source);
    ASSERT_EQ(reopen(), 0);
}

// The pages of an SMS object as the restore below writes them: two, filled with the object's id.
int writeObject(SQLB_GLOBALS* db, uint16_t pool, uint16_t id) {
    SQLB_OBJECT_DESC o = object(db, pool, id);
    const int made = sqlbCreateObject(&o, 2, db);
    if (made != 0 && made != SQLO_FILE_EXISTED) return made;
    Pages p(2, kPage);
    for (uint32_t i = 0; i < 2; ++i) buildPage(p.page(i), o, i, i, uint8_t(id), 7);
    SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 2, 0, 0, SQLB_UNIT_PAGES, p.data(), db, SQLB_IO_WRITE_THROUGH, 0};
    return sqlbDirectWrite(&w);
}

uint32_t restoreState(SQLB_GLOBALS* db, uint16_t pool) {
    SQLB_POOL_STATE state{};
    EXPECT_EQ(sqlbGetDatapoolState(db, &pool, 1, &state), 0);
    return state.state & SQLB_POOL_RESTORE_IN_PROGRESS;
}

SQLB_STORAGE_STATS statsOf(SQLB_GLOBALS* db) {
    SQLB_STORAGE_STATS stats{};
    EXPECT_EQ(kvtStorageGetStats(db, &stats), 0);
    return stats;
}

TEST_F(EngineRestoreServices, ObjectsMadeInARestoreShareOneFolderSyncAndAKillBeforeItIsMendedByRunningAgain) {
    constexpr uint16_t kFirst = 10, kObjects = 12;
    // Outside a restore each object made syncs its folder at once.
    const uint64_t plain = statsOf(db_).folderSyncs;
    for (uint16_t id = 100; id < 103; ++id) ASSERT_EQ(writeObject(db_, sms_, id), 0);
    EXPECT_EQ(statsOf(db_).folderSyncs - plain, 3u);
    closeDatabase();
    // The restore of the pool: its objects made and written, then its end.
    auto run = [&](SQLB_GLOBALS* db) {
        if (int rc = sqlbStartPoolRestore(db, sms_, 0)) return rc;
        for (uint16_t id = kFirst; id < kFirst + kObjects; ++id)
            if (int rc = writeObject(db, sms_, id)) return rc;
        return sqlbEndPoolRestore(db, &sms_, 1, 0);
    };
    // Killed half-way through making the objects, their folder's sync still owed.
    const int status = zqtest::inChild([&] {
        SQLB_GLOBALS* db = nullptr;
        if (kvtStorageOpen(dbFolder_.c_str(), &db) != 0) return 1;
        kvtKillPointSet("storage.create", kObjects / 2);
        run(db);
        return 2;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    EXPECT_NE(restoreState(db_, sms_), 0u) << "the pool shows that its restore was cut";
    // Run again, it completes over what the kill left, with one folder sync
    // for all the objects, paid before the pool leaves its restore.
    const SQLB_STORAGE_STATS before = statsOf(db_);
    ASSERT_EQ(run(db_), 0);
    EXPECT_EQ(statsOf(db_).folderSyncs - before.folderSyncs, 1u);
    EXPECT_EQ(restoreState(db_, sms_), 0u);
    ASSERT_EQ(reopen(), 0);
    for (uint16_t id = kFirst; id < kFirst + kObjects; ++id) {
        SQLB_OBJECT_DESC o = object(db_, sms_, id);
        Pages got(2, kPage);
        SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 2, 0, 0, SQLB_UNIT_PAGES, got.data(), db_, 0, 0};
        ASSERT_EQ(sqlbDirectRead(&r), 0) << id;
        EXPECT_EQ(got.data(1)[SQLB_PAGE_HEADER_SIZE], uint8_t(id));
    }
    // A pool's flush pays what objects made in its restore owe.
    ASSERT_EQ(sqlbStartPoolRestore(db_, sms_, 0), 0);
    ASSERT_EQ(writeObject(db_, sms_, 200), 0);
    ASSERT_EQ(writeObject(db_, sms_, 201), 0);
    const uint64_t owed = statsOf(db_).folderSyncs;
    ASSERT_EQ(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
    EXPECT_EQ(statsOf(db_).folderSyncs - owed, 1u);
    ASSERT_EQ(sqlbEndPoolRestore(db_, &sms_, 1, 0), 0);
    EXPECT_EQ(statsOf(db_).folderSyncs - owed, 1u) << "nothing left to pay at the end";
}

TEST_F(EngineRestoreServices, ASetOfPoolChangesIsWrittenOnceAndAFailedWritePutsItsPoolsBack) {
    const SQLP_LSN at = lsn(0x123456);
    const std::string tableBefore = readFile(dbFile("pools.tbl"));
    const uint64_t writes = statsOf(db_).poolTableWrites;
    ASSERT_EQ(kvtStorageBeginPoolChanges(db_), 0);
    ASSERT_EQ(sqlbSetFullBackupID(db_, sms_, &at, 1111), 0);
    ASSERT_EQ(sqlbSetLastBackupID(db_, sms_, &at, 2222), 0);
    ASSERT_EQ(sqlbSetPoolBackupTimes(db_, dms_, 3333, SQLB_BACKUP_OFFLINE), 0);
    SQLB_STATE_ENTRY states[2] = {};
    for (int i = 0; i < 2; ++i) {
        states[i].poolId = i ? dms_ : sms_;
        states[i].setStates = SQLB_POOL_RESTORE_PENDING;
        states[i].operation = SQLB_STATE_FORCE;
    }
    ASSERT_EQ(sqlbTestSetDatapoolState(db_, states, 2), 0);
    ASSERT_EQ(kvtStorageBeginPoolChanges(db_), 0);  // a set within the set
    ASSERT_EQ(sqlbStartPoolRestore(db_, dms_, 0), 0);
    ASSERT_EQ(kvtStorageEndPoolChanges(db_), 0);
    // In effect at once, written by the outermost end alone.
    uint32_t time = 0;
    SQLP_LSN read{};
    ASSERT_EQ(sqlbGetFullBackupID(db_, sms_, &read, &time), 0);
    EXPECT_EQ(time, 1111u);
    EXPECT_EQ(restoreState(db_, dms_), uint32_t(SQLB_POOL_RESTORE_IN_PROGRESS));
    EXPECT_EQ(statsOf(db_).poolTableWrites, writes);
    EXPECT_TRUE(readFile(dbFile("pools.tbl")) == tableBefore);
    ASSERT_EQ(kvtStorageEndPoolChanges(db_), 0);
    EXPECT_EQ(statsOf(db_).poolTableWrites, writes + 1);
    EXPECT_EQ(kvtStorageEndPoolChanges(db_), SQLB_STATE_REQUEST_NOT_VALID) << "no set is open";
    ASSERT_EQ(reopen(), 0);
    ASSERT_EQ(sqlbGetLastBackupID(db_, sms_, &read, &time), 0);
    EXPECT_EQ(time, 2222u);
    SQLB_POOL_STATE state{};
    ASSERT_EQ(sqlbGetDatapoolState(db_, &dms_, 1, &state), 0);
    EXPECT_EQ(state.state & (SQLB_POOL_RESTORE_PENDING | SQLB_POOL_RESTORE_IN_PROGRESS),
              uint32_t(SQLB_POOL_RESTORE_PENDING | SQLB_POOL_RESTORE_IN_PROGRESS));

    // One thread's set defers no other thread's write: that write takes the
    // set's changes with it, and the end has nothing left to write.
    ASSERT_EQ(kvtStorageBeginPoolChanges(db_), 0);
    ASSERT_EQ(sqlbSetPoolBackupTimes(db_, sms_, 4444, SQLB_BACKUP_ONLINE), 0);
    std::thread([&] { EXPECT_EQ(sqlbSetPoolBackupTimes(db_, dms_, 5555, SQLB_BACKUP_ONLINE), 0); }).join();
    const uint64_t other = statsOf(db_).poolTableWrites;
    ASSERT_EQ(kvtStorageEndPoolChanges(db_), 0);
    EXPECT_EQ(statsOf(db_).poolTableWrites, other);
    // A reader of pools.tbl gets a set's changes: the table is written first.
    ASSERT_EQ(kvtStorageBeginPoolChanges(db_), 0);
    ASSERT_EQ(sqlbSetFullBackupID(db_, sms_, &at, 6666), 0);
    const std::string shown = block(sms_);
    ASSERT_EQ(kvtStorageEndPoolChanges(db_), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_TRUE(block(sms_) == shown);
    ASSERT_EQ(sqlbGetFullBackupID(db_, sms_, &read, &time), 0);
    EXPECT_EQ(time, 6666u);

    // A set's write that fails answers its code and puts the set's pools
    // back as pools.tbl holds them.
    const std::string tableNow = readFile(dbFile("pools.tbl"));
    ASSERT_EQ(kvtStorageBeginPoolChanges(db_), 0);
    ASSERT_EQ(sqlbSetFullBackupID(db_, sms_, &at, 7777), 0);
    ASSERT_EQ(sqlbSetPoolBackupTimes(db_, dms_, 8888, SQLB_BACKUP_OFFLINE), 0);
    ASSERT_EQ(kvtFaultSet("fsync:1"), 0);  // the new table's own sync, before its rename
    EXPECT_NE(kvtStorageEndPoolChanges(db_), 0);
    kvtFaultReset();
    ASSERT_EQ(sqlbGetFullBackupID(db_, sms_, &read, &time), 0);
    EXPECT_EQ(time, 6666u);
    EXPECT_TRUE(readFile(dbFile("pools.tbl")) == tableNow);
    // A thread has one database's set at a time.
    const std::string fresh = scratch_.folder("fresh");
    ASSERT_EQ(kvtStorageCreate(fresh.c_str()), 0);
    SQLB_GLOBALS* other2 = nullptr;
    ASSERT_EQ(kvtStorageOpen(fresh.c_str(), &other2), 0);
    ASSERT_EQ(kvtStorageBeginPoolChanges(db_), 0);
    EXPECT_EQ(kvtStorageBeginPoolChanges(other2), SQLB_STATE_CONFLICT);
    ASSERT_EQ(kvtStorageEndPoolChanges(db_), 0);
    ASSERT_EQ(kvtStorageClose(other2), 0);
}

TEST_F(EngineRestoreServices, APoolFlushSyncsItsFilesTogetherAndAnswersAnyThatFails) {
    for (uint16_t id = 20; id < 30; ++id) ASSERT_EQ(writeObject(db_, sms_, id), 0);
    ASSERT_EQ(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
    for (const char* fault : {"fsync:1", "fsync:5", "fsync:10"}) {
        SCOPED_TRACE(fault);
        for (uint16_t id = 20; id < 30; ++id) ASSERT_EQ(writeObject(db_, sms_, id), 0);
        ASSERT_EQ(kvtFaultSet(fault), 0);
        EXPECT_NE(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
        kvtFaultReset();
        // What was written before a failed sync may be lost: the file keeps
        // answering it, up to the close.
        EXPECT_NE(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
        EXPECT_NE(kvtStorageClose(db_), 0);
        db_ = nullptr;
        ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
        ASSERT_EQ(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
    }
}

// One call flushes objects and whole pools of both kinds and syncs their
// files together: each file that was written is synced exactly once (a
// file named by several entries too), an entry that cannot be found is
// answered while every other one is still synced, and a failed sync is
// answered.
TEST_F(EngineRestoreServices, ObjectsAndPoolsFlushedTogetherSyncEachWrittenFileOnce) {
    for (uint16_t id = 20; id < 30; ++id) ASSERT_EQ(writeObject(db_, sms_, id), 0);
    ASSERT_EQ(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
    // Ten SMS object files and the DMS pool's one container are written;
    // object 20 and the container are named twice.
    constexpr unsigned kWritten = 11;
    struct Case {
        unsigned failingSync;  // 0: none
        bool missingPool;
        int answer;
    };
    const Case cases[] = {
        {kWritten + 1, false, 0},                  // no more than one sync a file
        {kWritten, false, SQLO_NOT_OPENABLE},      // and every file synced
        {1, false, SQLO_NOT_OPENABLE},             // the first sync failing is answered
        {0, true, SQLB_POOL_NOT_FOUND},            // the rest synced all the same
    };
    for (const Case& c : cases) {
        const std::string fault = "fsync:" + std::to_string(c.failingSync);
        SCOPED_TRACE(c.missingPool ? "a pool that is gone" : fault);
        for (uint16_t id = 20; id < 30; ++id) ASSERT_EQ(writeObject(db_, sms_, id), 0);
        ASSERT_EQ(writeDms(4), 0);
        std::vector<SQLB_OBJECT_DESC> objects;
        for (uint16_t id = 20; id < 30; ++id) objects.push_back(object(db_, sms_, id));
        objects.push_back(object(db_, sms_, 20));
        objects.push_back(object(db_, dms_, 4));
        std::vector<uint16_t> pools{dms_};
        if (c.missingPool) pools.insert(pools.begin(), uint16_t(77));
        if (c.failingSync) ASSERT_EQ(kvtFaultSet(fault.c_str()), 0);
        EXPECT_EQ(kvtStorageFlushTogether(db_, objects.data(), uint32_t(objects.size()), pools.data(),
                                          uint32_t(pools.size())),
                  c.answer);
        kvtFaultReset();
        if (c.answer == 0 || c.missingPool) {
            // Nothing is left to sync: a sync failing now would be answered.
            ASSERT_EQ(kvtFaultSet("fsync:1"), 0);
            EXPECT_EQ(sqlbFlushPool(db_, sms_, SQLB_FLUSH_WRITE), 0);
            EXPECT_EQ(sqlbFlushPool(db_, dms_, SQLB_FLUSH_WRITE), 0);
            kvtFaultReset();
        } else {
            // What was written before a failed sync may be lost: it keeps
            // being answered up to the close.
            EXPECT_NE(kvtStorageClose(db_), 0);
            db_ = nullptr;
            ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
        }
    }
    EXPECT_EQ(kvtStorageFlushTogether(db_, nullptr, 1, nullptr, 0), SQLB_REQUEST_NOT_VALID);
    EXPECT_EQ(kvtStorageFlushTogether(db_, nullptr, 0, nullptr, 0), 0);
}

}  // namespace
