// Objects: SMS files and DMS extents made, sized, cut and deleted; a DMS
// object growing by extents and read back after reopen; object table
// records; versions switched; the object map; and what a crash or a
// damaged container leaves: refused with one diagnostic entry, or the
// object as before or as after.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "StorageTestSupport.h"
#include "forkedchildren.h"
#include "objecttable.h"

namespace {

using namespace kvtstoragetest;

class KvtObjectTest : public StorageTest {
protected:
    // Writes `count` pages of the object from page `first`, each filled with
    // `fill` plus its number.
    int writePages(SQLB_OBJECT_DESC& o, uint32_t first, uint32_t count, uint8_t fill) {
        Pages pages(count, o.pageSize);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t poolPage = 0;
            if (int rc = sqlbLoadGetExtent(db_, &o, first + i, &poolPage, nullptr)) return rc;
            buildPage(pages.page(i), o, first + i, poolPage, uint8_t(fill + i), 100 + i);
        }
        SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, 0, first, SQLB_UNIT_PAGES, pages.data(), db_, SQLB_IO_WRITE_THROUGH, 0};
        int rc = sqlbDirectWrite(&w);
        return rc ? rc : sqlbFlushObject(&o, SQLB_FLUSH_WRITE, db_);
    }
    // The fill byte of the object's page as read from disk (-1: refused).
    int fillOf(SQLB_OBJECT_DESC& o, uint32_t page) {
        Pages buffer(1, o.pageSize);
        SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 1, 0, page, SQLB_UNIT_PAGES, buffer.data(), db_, 0, 0};
        if (sqlbDirectRead(&r) != 0 || sqlbcres(buffer.page(), &o, 0, db_) != 0) return -1;
        return buffer.data()[SQLB_PAGE_HEADER_SIZE];
    }
    // The DMS pool's object table as its newest copy holds it.
    static constexpr uint32_t kExtent = 4;
    std::string tableCopy(const std::string& container, int copy) {
        return readFile(container).substr(kExtent * 4096 + copy * kExtent * 4096 / 2, kExtent * 4096 / 2);
    }
};

TEST_F(KvtObjectTest, SmsObjectsAreFilesOfTheirKindsSizedCutAndDeleted) {
    const uint16_t p = createPool(smsPool("SMS", 4096, 2));
    SQLB_OBJECT_DESC data = object(db_, p, 5), index = object(db_, p, 5, SQLB_OBJ_INDEX),
                     lob = object(db_, p, 6, SQLB_OBJ_LOB_ALLOC);
    ASSERT_EQ(sqlbCreateObject(&data, 3, db_), 0);
    ASSERT_EQ(sqlbCreateObject(&index, 0, db_), 0);
    ASSERT_EQ(sqlbCreateObject(&lob, 0, db_), 0);
    EXPECT_EQ(sqlbCreateObject(&data, 0, db_), SQLO_FILE_EXISTED) << "as the shadow creation expects";
    // Object 5 in the second container, 6 in the first: by the id's turn.
    EXPECT_TRUE(scratch_.exists("db/SMS.c1/O00005.DAT") && scratch_.exists("db/SMS.c1/O00005.INX"));
    EXPECT_TRUE(scratch_.exists("db/SMS.c0/O00006.LBA"));
    struct stat st {};
    ASSERT_EQ(stat(dbFile("SMS.c1/O00005.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    uint32_t size = 0;
    ASSERT_EQ(sqlbGetObjSize(db_, &data, 4096, &size), 0);
    EXPECT_EQ(size, 3u);
    ASSERT_EQ(sqlbGetObjSize(db_, &data, 512, &size), 0);
    EXPECT_EQ(size, 24u);
    ASSERT_EQ(sqlbGetObjSize(db_, &data, 1024, &size), 0);
    EXPECT_EQ(size, 12u);
    uint8_t map[SQLB_OBJECT_MAP_SIZE];
    ASSERT_EQ(sqlbGetObjectMap(db_, p, map), 0);
    EXPECT_EQ(map[0], 0x06) << "bits 5 and 6, most significant first";
    ASSERT_EQ(writePages(data, 0, 8, 0x10), 0);
    ASSERT_EQ(sqlbSMSTruncateObject(&data, 2, db_), 0);
    ASSERT_EQ(sqlbGetObjSize(db_, &data, 4096, &size), 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(fillOf(data, 1), 0x11);
    EXPECT_EQ(sqlbDMSTruncateObject(&data, 0, db_), SQLB_REQUEST_NOT_VALID) << "not a DMS pool";
    ASSERT_EQ(sqlbDMSDeleteObject(&lob, db_), 0);
    EXPECT_FALSE(scratch_.exists("db/SMS.c0/O00006.LBA"));
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(sqlbGetObjSize(db_, &lob, 4096, &size), SQLO_NOT_FOUND);
    ASSERT_EQ(sqlbGetObjectMap(db_, p, map), 0);
    EXPECT_EQ(map[0], 0x04);
    EXPECT_EQ(fillOf(data, 1), 0x11);
}

TEST_F(KvtObjectTest, ADmsObjectGrowsByExtentsAndItsPagesReadBackAfterReopen) {
    SQLB_POOL_DEF d = dmsPool("DMS", 40);
    d.extentSize = kExtent;
    const uint16_t p = createPool(d);
    SQLB_OBJECT_DESC a = object(db_, p, 8), b = object(db_, p, 9);
    ASSERT_EQ(sqlbCreateObject(&a, 0, db_), 0);
    ASSERT_EQ(sqlbCreateObject(&b, 1, db_), 0);  // one extent at once: extent 2
    uint32_t poolPage = 0, size = 0;
    EXPECT_EQ(sqlbDMSMapObj2Pool(db_, &a, 0, &poolPage), SQLO_END_OF_FILE);
    // Page 5 of a lies in its second extent: both are taken, in order.
    Pages page(1, 4096);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &a, 5, &poolPage, page.page()), 0);
    EXPECT_EQ(poolPage, 4u * kExtent + 1) << "extents 3 and 4; page 5 is the second of extent 4";
    EXPECT_EQ(page.data()[16], 5) << "the object page stamped";
    EXPECT_EQ(page.data()[4], poolPage) << "the pool page stamped";
    ASSERT_EQ(sqlbGetObjSize(db_, &a, 4096, &size), 0);
    EXPECT_EQ(size, 2 * kExtent);
    ASSERT_EQ(sqlbDMSMapObj2Pool(db_, &a, 0, &poolPage), 0);
    EXPECT_EQ(poolPage, 3 * kExtent);
    ASSERT_EQ(writePages(a, 0, 2 * kExtent, 0x40), 0);
    ASSERT_EQ(writePages(b, 0, 2, 0x70), 0);
    uint32_t high = 0;
    ASSERT_EQ(sqlbHighWaterMark(db_, p, &high), 0);
    EXPECT_EQ(high, 5 * kExtent);
    ASSERT_EQ(reopen(), 0);
    for (uint32_t i = 0; i < 2 * kExtent; ++i) EXPECT_EQ(fillOf(a, i), 0x40 + int(i)) << "page " << i;
    EXPECT_EQ(fillOf(b, 1), 0x71);
    // Cut to one page: its second extent goes back to the pool and is taken
    // by the next object that grows.
    ASSERT_EQ(sqlbDMSTruncateObject(&a, 1, db_), 0);
    ASSERT_EQ(sqlbGetObjSize(db_, &a, 4096, &size), 0);
    EXPECT_EQ(size, kExtent);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &b, kExtent, &poolPage, nullptr), 0);
    EXPECT_EQ(poolPage, 4 * kExtent);
    // The containers hold 10 extents, 2 of them the store's: 8 for objects.
    ASSERT_EQ(sqlbLoadGetExtent(db_, &b, 5 * kExtent, &poolPage, nullptr), 0);
    EXPECT_EQ(sqlbLoadGetExtent(db_, &b, 7 * kExtent, &poolPage, nullptr), SQLB_TABLESPACE_FULL);
    EXPECT_EQ(sqlbLoadGetExtent(db_, &b, 0x1000000, &poolPage, nullptr), SQLD_MAX_PAGE_REACHED);
    ASSERT_EQ(sqlbDMSDeleteObject(&a, db_), 0);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &b, 6 * kExtent, &poolPage, nullptr), 0) << "a's extent is free again";
}

// Extents given back, in runs of neighbours and across two containers,
// read as zeros for the object that takes them next; the extent of another
// object between them keeps its pages.
TEST_F(KvtObjectTest, ExtentsGivenBackInRunsReadAsZerosForTheNextObject) {
    SQLB_POOL_DEF d = dmsPool("DMS", 24, 4096, 2);  // pool extents 0-5 and 6-11; 0, 1 and 6 the store's
    d.extentSize = kExtent;
    const uint16_t p = createPool(d);
    SQLB_OBJECT_DESC a = object(db_, p, 8), b = object(db_, p, 9), c = object(db_, p, 10);
    ASSERT_EQ(sqlbCreateObject(&a, 0, db_), 0);
    uint32_t poolPage = 0;
    ASSERT_EQ(sqlbLoadGetExtent(db_, &a, 3 * kExtent - 1, &poolPage, nullptr), 0);  // extents 2, 3, 4
    ASSERT_EQ(sqlbCreateObject(&b, 1, db_), 0);                                        // extent 5
    ASSERT_EQ(sqlbLoadGetExtent(db_, &a, 5 * kExtent - 1, &poolPage, nullptr), 0);  // extents 7, 8
    EXPECT_EQ(poolPage, 9 * kExtent - 1);
    ASSERT_EQ(writePages(a, 0, 5 * kExtent, 0x40), 0);
    ASSERT_EQ(writePages(b, 0, kExtent, 0x70), 0);
    // Extents 3, 4 and 7, 8 go back: two runs, one in each container.
    ASSERT_EQ(sqlbDMSTruncateObject(&a, 1, db_), 0);
    ASSERT_EQ(sqlbCreateObject(&c, 0, db_), 0);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &c, 4 * kExtent - 1, &poolPage, nullptr), 0);
    EXPECT_EQ(poolPage, 9 * kExtent - 1) << "c holds the four extents a gave back";
    Pages page(1, 4096);
    for (uint32_t n = 0; n < 4 * kExtent; ++n) {
        SQLB_DIRECT_IO_CB r{&c, SQLB_ADDR_OBJECT, 1, 0, n, SQLB_UNIT_PAGES, page.data(), db_, 0, 0};
        ASSERT_EQ(sqlbDirectRead(&r), 0) << "page " << n;
        EXPECT_TRUE(std::all_of(page.data(), page.data() + 4096, [](uint8_t x) { return x == 0; })) << "page " << n;
    }
    for (uint32_t n = 0; n < kExtent; ++n) EXPECT_EQ(fillOf(a, n), 0x40 + int(n)) << "a's page " << n;
    for (uint32_t n = 0; n < kExtent; ++n) EXPECT_EQ(fillOf(b, n), 0x70 + int(n)) << "b's page " << n;
}

TEST_F(KvtObjectTest, ObjectTableRecordsAnswerTheCodesTheRestartTakesAsNothingToDo) {
    for (const SQLB_POOL_DEF& def : {smsPool("OTRSMS"), dmsPool("OTRDMS")}) {
        SCOPED_TRACE(def.name);
        const uint16_t p = createPool(def);
        SQLB_OBJECT_DESC data = object(db_, p, 12);
        data.wordA = 7;
        data.wordB = 8;
        data.lifeLSN = lsn(0x4444);
        ASSERT_EQ(sqlbCreateObject(&data, 0, db_), 0);
        SQLD_OTR r{};
        ASSERT_EQ(sqldoftc(db_, &data, &r, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), 0);
        EXPECT_EQ(r.wordA, 7u);
        EXPECT_EQ(r.wordB, 8u);
        EXPECT_EQ(std::memcmp(r.objectLSN.bytes, data.lifeLSN.bytes, 6), 0);
        SQLD_OTR next{70, 80, lsn(0x5555), 0x27};
        ASSERT_EQ(sqldoupd(db_, &data, &next, SQLD_OTR_UPDATE_ALL), 0);
        SQLB_OBJECT_DESC index = object(db_, p, 12, SQLB_OBJ_INDEX), none = object(db_, p, 13), elsewhere = object(db_, 99, 12);
        EXPECT_EQ(sqldoftc(db_, &index, &r, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), SQLD_RECORD_NOT_FOUND);
        EXPECT_EQ(sqldoftc(db_, &none, &r, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), SQLD_TABLE_NOT_FOUND);
        EXPECT_EQ(sqldoftc(db_, &elsewhere, &r, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), SQLB_POOL_NOT_DEFINED);
        EXPECT_EQ(sqldoupd(db_, &index, &next, SQLD_OTR_UPDATE_ALL), SQLD_RECORD_NOT_FOUND);
        ASSERT_EQ(reopen(), 0);
        ASSERT_EQ(sqldoftc(db_, &data, &r, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), 0);
        EXPECT_EQ(r.wordA, 70u);
        EXPECT_EQ(r.state, 0x27);
        EXPECT_EQ(std::memcmp(r.objectLSN.bytes, next.objectLSN.bytes, 6), 0);
    }
}

TEST_F(KvtObjectTest, ASwitchPutsTheShadowInTheOriginalsPlace) {
    for (const SQLB_POOL_DEF& def : {smsPool("SWSMS"), dmsPool("SWDMS")}) {
        SCOPED_TRACE(def.name);
        const uint16_t p = createPool(def);
        SQLB_OBJECT_DESC original = object(db_, p, 20, SQLB_OBJ_INDEX);
        uint16_t token = 0;
        ASSERT_EQ(sqlbGenFileToken(db_, p, &token), 0);
        SQLB_OBJECT_DESC shadow = object(db_, p, token, SQLB_OBJ_INDEX | SQLB_OBJ_SHADOW);
        shadow.tableObjectId = 20;
        ASSERT_EQ(sqlbCreateObject(&original, 0, db_), 0);
        ASSERT_EQ(sqlbCreateObject(&shadow, 0, db_), 0);
        ASSERT_EQ(writePages(original, 0, 2, 0x01), 0);
        ASSERT_EQ(writePages(shadow, 0, 3, 0x60), 0);
        ASSERT_EQ(sqlbCreateVersionEntry(db_, &original, &shadow), 0);
        SQLB_VERSION_ENTRY* entry = nullptr;
        ASSERT_EQ(sqlbLookUpVersionEntry(db_, &shadow, &entry), 0);
        ASSERT_EQ(sqlbSwitchVersion(db_, entry), 0);
        EXPECT_EQ(sqlbLookUpVersionEntry(db_, &shadow, &entry), SQLD_RECORD_NOT_FOUND) << "the entry is done";
        ASSERT_EQ(reopen(), 0);
        // The original's id has the shadow's pages.
        EXPECT_EQ(fillOf(original, 2), 0x62);
        if (def.kind == SQLB_POOL_SMS) {
            uint32_t size = 0;
            EXPECT_EQ(sqlbGetObjSize(db_, &shadow, 4096, &size), SQLO_NOT_FOUND) << "its file took the original's name";
        } else {
            EXPECT_EQ(fillOf(shadow, 1), 0x02) << "the shadow's entry holds the original's extents";
        }
    }
}

TEST_F(KvtObjectTest, ACrashBetweenTheTwoRenamesOfASwitchLeavesTheObjectAsBefore) {
    const uint16_t p = createPool(smsPool("CUT"));
    SQLB_OBJECT_DESC original = object(db_, p, 30, SQLB_OBJ_INDEX), shadow = object(db_, p, 31, SQLB_OBJ_INDEX);
    ASSERT_EQ(sqlbCreateObject(&original, 0, db_), 0);
    ASSERT_EQ(sqlbCreateObject(&shadow, 0, db_), 0);
    ASSERT_EQ(writePages(original, 0, 1, 0x0A), 0);
    ASSERT_EQ(writePages(shadow, 0, 1, 0x0B), 0);
    closeDatabase();
    const int status = zqtest::inChild([&] {
        SQLB_GLOBALS* db = nullptr;
        if (kvtStorageOpen(dbFolder_.c_str(), &db) != 0) return 1;
        SQLB_VERSION_ENTRY* entry = nullptr;
        sqlbCreateVersionEntry(db, &original, &shadow);
        sqlbLookUpVersionEntry(db, &shadow, &entry);
        kvtKillPointSet("storage.switch", 1);
        sqlbSwitchVersion(db, entry);
        return 2;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    EXPECT_TRUE(scratch_.exists("db/CUT.c0/O00030.INX.OLD")) << "the original stepped aside";
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    EXPECT_EQ(fillOf(original, 0), 0x0A);
    EXPECT_EQ(fillOf(shadow, 0), 0x0B);
    EXPECT_FALSE(scratch_.exists("db/CUT.c0/O00030.INX.OLD"));
}

TEST_F(KvtObjectTest, ACrashAfterAnObjectFileIsMadeLeavesItThereOrNotAndTheTablesOpen) {
    const uint16_t p = createPool(smsPool("MADE"));
    closeDatabase();
    SQLB_OBJECT_DESC o{};
    const int status = zqtest::inChild([&] {
        SQLB_GLOBALS* db = nullptr;
        if (kvtStorageOpen(dbFolder_.c_str(), &db) != 0) return 1;
        o = object(db, p, 40);
        kvtKillPointSet("storage.create", 1);
        sqlbCreateObject(&o, 0, db);
        return 2;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    o = object(db_, p, 40);
    uint32_t size = 99;
    const int rc = sqlbGetObjSize(db_, &o, 4096, &size);
    EXPECT_TRUE(rc == 0 || rc == SQLO_NOT_FOUND) << rc;
    SQLD_OTR r{};
    if (rc == 0) {
        EXPECT_EQ(sqldoftc(db_, &o, &r, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), 0) << "the file got its record";
    }
    EXPECT_NE(sqlbCreateObject(&o, 0, db_), SQLB_OBJECT_TABLE_NOT_VALID);
}

TEST_F(KvtObjectTest, ADamagedContainerIsRefusedWithOneDiagnosticEntry) {
    SQLB_POOL_DEF d = dmsPool("HURT", 40);
    d.extentSize = kExtent;
    const uint16_t p = createPool(d);
    SQLB_OBJECT_DESC o = object(db_, p, 3);
    ASSERT_EQ(sqlbCreateObject(&o, 8, db_), 0);
    closeDatabase();
    const std::string container = dbFile("HURT.c0"), whole = readFile(container);
    struct Damage {
        const char* what;
        std::string (*change)(std::string);
        int32_t code;
    };
    const Damage damages[] = {
        {.what = "shorter than its recorded size",
         .change = [](std::string c) { return c.substr(0, c.size() - 4096); },
         .code = SQLB_CONTAINER_NOT_VALID},
        {.what = "a tag of another pool",
         .change = [](std::string c) { return c[12] = char(c[12] ^ 1), c; },
         .code = SQLB_CONTAINER_NOT_VALID},
        {.what = "both object table copies broken",
         .change = [](std::string c) {
             c[kExtent * 4096 + 24] ^= 1;
             c[kExtent * 4096 + kExtent * 2048 + 24] ^= 1;
             return c;
         },
         .code = SQLB_OBJECT_TABLE_NOT_VALID},
    };
    for (const Damage& damage : damages) {
        writeFile(container, damage.change(whole));
        const int entries = diagEntries();
        EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), damage.code) << damage.what;
        EXPECT_EQ(diagEntries(), entries + 1) << damage.what;
    }
    // The older copy broken: the newer holds the table. (A broken newer copy
    // leaves the older one, the table as it was before its last change.)
    std::string oneCopy = whole;
    oneCopy[kExtent * 4096 + 20] ^= 1;
    writeFile(container, oneCopy);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    uint32_t size = 0;
    EXPECT_EQ(sqlbGetObjSize(db_, &o, 4096, &size), 0);
    EXPECT_EQ(size, 8u);
    closeDatabase();
    std::remove(container.c_str());
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLB_CONTAINER_NOT_VALID);
}

TEST_F(KvtObjectTest, AnObjectTableEntryPointingPastTheContainersIsRefused) {
    SQLB_POOL_DEF d = dmsPool("PAST", 40);
    d.extentSize = kExtent;
    createPool(d);
    SQLB_OBJECT_DESC o = object(db_, 0, 3);
    ASSERT_EQ(sqlbCreateObject(&o, 4, db_), 0);
    closeDatabase();
    const std::string container = dbFile("PAST.c0");
    std::string bytes = readFile(container);
    // The newest copy, rewritten whole and sealed, with an extent past the
    // ten the container holds: it reads as a table, and is refused for it.
    kvt::storage::ObjectTable table;
    std::string why;
    int newest = -1;
    for (int copy = 0; copy < 2; ++copy) {
        kvt::storage::ObjectTable t;
        const std::string c = tableCopy(container, copy);
        if (kvt::storage::decodeObjectTable(reinterpret_cast<const uint8_t*>(c.data()), c.size(), 10, {0, 1}, t, why) == 0 &&
            (newest < 0 || t.sequence > table.sequence)) {
            table = t;
            newest = copy;
        }
    }
    ASSERT_GE(newest, 0) << why;
    table.entries[0].extents[0] = 12;
    table.sequence += 5;
    const std::vector<uint8_t> sealed = kvt::storage::encodeObjectTable(table, kExtent * 2048);
    ASSERT_FALSE(sealed.empty());
    std::memcpy(bytes.data() + kExtent * 4096 + (1 - newest) * kExtent * 2048, sealed.data(), sealed.size());
    writeFile(container, bytes);
    const int entries = diagEntries();
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0) << "the older copy is the table";
    closeDatabase();
    std::memcpy(bytes.data() + kExtent * 4096 + newest * kExtent * 2048, sealed.data(), sealed.size());
    writeFile(container, bytes);
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLB_OBJECT_TABLE_NOT_VALID);
    EXPECT_EQ(diagEntries(), entries + 1);
    EXPECT_NE(diagLog().find("an extent past the containers"), std::string::npos);
}

// A load's growth is written without a sync into the copy the last sync
// did not make whole, and counts from the next sync: a crash before it
// (the unsynced copy torn) leaves the table as it was synced.
TEST_F(KvtObjectTest, ALoadsGrowthCountsFromTheNextSyncAndACrashBeforeItLeavesTheSyncedTable) {
    SQLB_POOL_DEF d = dmsPool("GROW", 40);
    d.extentSize = kExtent;
    createPool(d);
    SQLB_OBJECT_DESC o = object(db_, 0, 3);
    ASSERT_EQ(sqlbCreateObject(&o, 0, db_), 0);
    const std::string container = dbFile("GROW.c0");
    uint32_t poolPage = 0;
    // The table of each copy as the file holds it now: its extents of
    // object 3 (-1 for a copy that is not whole) and its sequence.
    auto copies = [&] {
        std::vector<std::pair<int, uint64_t>> out;
        for (int copy = 0; copy < 2; ++copy) {
            kvt::storage::ObjectTable t;
            std::string why;
            const std::string c = tableCopy(container, copy);
            if (kvt::storage::decodeObjectTable(reinterpret_cast<const uint8_t*>(c.data()), c.size(), 10, {0, 1}, t, why))
                out.push_back({-1, 0});
            else
                out.push_back({t.entries.empty() ? 0 : int(t.entries[0].extents.size()), t.sequence});
        }
        return out;
    };
    auto extentsNow = [&] {
        uint32_t pages = 0;
        return sqlbGetObjSize(db_, &o, 4096, &pages) == 0 ? int(pages / kExtent) : -1;
    };
    ASSERT_EQ(sqlbLoadGetExtent(db_, &o, 0, &poolPage, nullptr), 0);  // the first extent counts at once
    const auto first = copies();
    const int synced = first[0].second > first[1].second ? 0 : 1;
    ASSERT_EQ(first[synced].first, 1);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &o, kExtent, &poolPage, nullptr), 0);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &o, 2 * kExtent + 1, &poolPage, nullptr), 0);
    EXPECT_EQ(extentsNow(), 3);
    const auto grown = copies();
    EXPECT_EQ(grown[synced], first[synced]) << "the synced copy is never written over before a sync";
    EXPECT_EQ(grown[1 - synced].first, 3);
    const std::string unsynced = readFile(container);

    // The crash: the unsynced copy torn, or whole.
    closeDatabase();
    std::string torn = unsynced;
    std::memset(torn.data() + kExtent * 4096 + (1 - synced) * kExtent * 2048, 0x5A, 64);
    writeFile(container, torn);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    EXPECT_EQ(extentsNow(), 1) << "the table as it was synced";
    closeDatabase();
    writeFile(container, unsynced);
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
    EXPECT_EQ(extentsNow(), 3) << "the unsynced copy, whole, is the newer table";

    // A sync makes the growth count: the next growth goes into the other copy.
    ASSERT_EQ(sqlbLoadGetExtent(db_, &o, 3 * kExtent, &poolPage, nullptr), 0);
    ASSERT_EQ(sqlbFlushObject(&o, SQLB_FLUSH_WRITE, db_), 0);
    const auto settled = copies();
    const int now = settled[0].second > settled[1].second ? 0 : 1;
    EXPECT_EQ(settled[now].first, 4);
    ASSERT_EQ(sqlbLoadGetExtent(db_, &o, 4 * kExtent, &poolPage, nullptr), 0);
    const auto after = copies();
    EXPECT_EQ(after[now], settled[now]) << "the copy the sync made whole stays as it is";
    EXPECT_EQ(after[1 - now].first, 5);
}

TEST_F(KvtObjectTest, AMissingSmsContainerFolderIsRefused) {
    createPool(smsPool("GONE"));
    closeDatabase();
    ASSERT_EQ(rename(dbFile("GONE.c0").c_str(), dbFile("elsewhere").c_str()), 0);
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLB_CONTAINER_NOT_VALID);
    ASSERT_EQ(rename(dbFile("elsewhere").c_str(), dbFile("GONE.c0").c_str()), 0);
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0);
}

}  // namespace
