// The page store's services of restore: a pool's definition taken from an
// image's pool block (under a new name, its containers made in a fresh
// database folder), its pages written back and read equal; hostile blocks
// answered with a code and nothing written; containers that cannot be
// made; kills at the restore's kill points leave the old file or the new.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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
            Pages pages(6, kPage);
            for (uint32_t i = 0; i < 6; ++i) {
                uint32_t poolPage = 0;
                ASSERT_EQ(sqlbLoadGetExtent(db_, &o, i, &poolPage, nullptr), 0);
                buildPage(pages.page(i), o, i, poolPage, uint8_t(id * 16 + i), 100 + i);
            }
            SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 6, 0, 0, SQLB_UNIT_PAGES, pages.data(), db_, SQLB_IO_WRITE_THROUGH, 0};
            ASSERT_EQ(sqlbDirectWrite(&w), 0);
        }
        ASSERT_EQ(sqlbFlushPool(db_, dms_, SQLB_FLUSH_WRITE), 0);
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

}  // namespace
