// Data pages, their free-space control records and page 0, checked against
// fixture pages built by hand from the layout's own numbers; rows inserted,
// updated (in place and moved), deleted and fetched by row id; hostile
// pages on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DmTestSupport.h"
#include "datapage.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "tablepages.h"

namespace {

using dmtest::Bytes;
using dmtest::DmTest;
using dmtest::hex;
using dmtest::Person;
using dmtest::RowTable;
using kvt::dm::DataPage;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kHeader = 48;

uint32_t word(const Bytes& page, uint32_t at) { return page[at] | page[at + 1] << 8; }

// A page of the store's header (lengths 48 and 4048) and a zero body.
Bytes storePage() {
    Bytes page(kPage, 0);
    page[0] = kHeader;
    page[2] = uint8_t((kPage - kHeader) & 0xFF);
    page[3] = uint8_t((kPage - kHeader) >> 8);
    return page;
}

TEST(KvtDataPageLayout, ANewPageAndItsFirstRecordAsTheLayoutsNumbersGiveThem) {
    Bytes page = storePage();
    DataPage d(page.data(), kPage);
    d.format();
    // A new data page: total free space body - 20, the free-space end body - 21.
    EXPECT_EQ(word(page, kHeader + 0), 0u);
    EXPECT_EQ(word(page, kHeader + 2), 4048u - 20);
    EXPECT_EQ(word(page, kHeader + 10), 4048u - 21);
    // A record of length 100 by the placement's steps: offset = free end -
    // length + 1, slot 0 holds it, the free end moves below it, the free
    // bytes drop by the length and the slot, the longest record is raised.
    Bytes row(96, 0xAB);
    kvt::dm::RecordParts parts;
    parts.row = row.data();
    parts.rowLength = 96;
    ASSERT_EQ(d.insert(parts, 0), 0);
    Bytes expected = storePage();
    const uint32_t offset = 4027 - 100 + 1;
    expected[kHeader + 0] = 1;
    expected[kHeader + 2] = uint8_t((4028 - 102) & 0xFF);
    expected[kHeader + 3] = uint8_t((4028 - 102) >> 8);
    expected[kHeader + 8] = 100;
    expected[kHeader + 10] = uint8_t((offset - 1) & 0xFF);
    expected[kHeader + 11] = uint8_t((offset - 1) >> 8);
    expected[kHeader + 20] = uint8_t(offset & 0xFF);
    expected[kHeader + 21] = uint8_t(offset >> 8);
    // The record at page base + header length + offset + 20: two zero
    // bytes, its length, then its row.
    const uint32_t at = kHeader + offset + 20;
    expected[at + 2] = 100;
    std::fill(expected.begin() + at + 4, expected.begin() + at + 100, 0xAB);
    EXPECT_EQ(hex(page), hex(expected));
    std::string why;
    EXPECT_TRUE(d.check(&why)) << why;
}

TEST(KvtDataPageLayout, AFreeSpaceControlPageHoldsFiveHundredEntriesTwentyFourBytesIntoItsRecord) {
    Bytes page = storePage();
    kvt::dm::formatFscrPage(page.data(), kPage);
    // Its record at the page's end: kind 1, 0, length 2 x 500 + 4.
    const uint32_t offset = 4028 - 1004;
    EXPECT_EQ(word(page, kHeader + 20), offset);
    EXPECT_EQ(page[kHeader + 20 + offset], 1);
    EXPECT_EQ(word(page, kHeader + 20 + offset + 2), 1004u);
    // Entry 0, 24 bytes into the area at header word 10, is the page's own
    // free bytes; the others those of an empty page.
    const uint32_t entries = kHeader + word(page, kHeader + 20) + 24;
    EXPECT_EQ(word(page, entries), 4028u - 1004 - 2);
    for (uint32_t i = 1; i < 500; ++i) ASSERT_EQ(word(page, entries + 2 * i), 4028u) << "entry " << i;
    EXPECT_EQ(kvt::dm::fscrEntries(page.data(), kPage, 500), page.data() + entries);
    EXPECT_EQ(kvt::dm::fscrEntries(page.data(), kPage, 501), nullptr) << "page 501 holds no control record";
}

TEST(KvtDataPageLayout, PageZerosRecordsLieWhereTheLoadsFormulasFindThem) {
    Bytes page = storePage();
    kvt::dm::TableInfo info;
    info.pages = 7;
    info.firstFree = 3;
    const kvt::dm::TableIdentity identity{2, 4, 5, SQLD_FORMAT_VALUE_COMPRESSION, 1234};
    kvt::dm::formatPage0(page.data(), kPage, info, identity);
    std::string why;
    ASSERT_TRUE(kvt::dm::checkPage0(page.data(), kPage, &why)) << why;
    const uint32_t header = word(page, 0);
    // The page-count word: header length + the word at 20 behind it + 24.
    EXPECT_EQ(word(page, header + word(page, header + 20) + 24), 7u);
    // The FSCR: header length + the word at 22 behind it + 24; page 0's own entry 0.
    const uint32_t fscr = header + word(page, header + 22) + 24;
    EXPECT_EQ(word(page, fscr), 0u);
    EXPECT_EQ(word(page, fscr + 2), 4028u);
    // The table descriptor record D: header length + the word at 24 behind it + 4.
    const uint32_t D = header + word(page, header + 24) + 4;
    EXPECT_EQ(word(page, D + 0), 2u);
    EXPECT_EQ(word(page, D + 2), 4u);
    EXPECT_EQ(word(page, D + 88) | word(page, D + 90) << 16, 0u) << "no flag set on a new table";
    EXPECT_EQ(page[D - 4], SQLD_RECORD_CONTROL);
    EXPECT_EQ(word(page, D - 2), 4u + SQLD_TDR_SIZE);
    const kvt::dm::TableInfo back = kvt::dm::readTableInfo(page.data());
    EXPECT_EQ(back.pages, 7u);
    EXPECT_EQ(back.firstFree, 3);
    EXPECT_EQ(back.format, SQLD_FORMAT_STANDARD);
    // A descriptor slot moved past the area is refused.
    page[header + 24] = 0xF0;
    page[header + 25] = 0x0F;
    EXPECT_FALSE(kvt::dm::checkPage0(page.data(), kPage, &why));
}

TEST(KvtDataPageLayout, HostileHeadersAndSlotsAreRefusedNotFollowed) {
    struct Damage {
        const char* name;
        uint32_t at;
        uint16_t value;
    };
    const std::vector<Damage> damages = {
        {"a slot count of 256", kHeader + 0, 256},
        {"a free-block pointer past the area", kHeader + 10, 4028},
        {"free bytes past the area", kHeader + 2, 4029},
        {"a header length of 64", 0, 64},
        {"a slot into the directory", kHeader + 20, 1},
        {"a slot below the free-block pointer", kHeader + 20, 100},
        {"a slot at the area's last byte", kHeader + 20, 4027},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes page = storePage();
        DataPage dp(page.data(), kPage);
        dp.format();
        Bytes row(20, 1);
        kvt::dm::RecordParts parts;
        parts.row = row.data();
        parts.rowLength = 20;
        ASSERT_EQ(dp.insert(parts, 0), 0);
        page[d.at] = uint8_t(d.value);
        page[d.at + 1] = uint8_t(d.value >> 8);
        kvt::dm::Record r;
        EXPECT_FALSE(dp.check(nullptr));
        EXPECT_TRUE(!dp.headerSound() || dp.record(0, &r) == DataPage::Slot::Bad);
    }
}

class KvtDataPage : public DmTest {
protected:
    Bytes readPage(RowTable& t, uint32_t n) {
        kvtstoragetest::Pages buffer(1, kPage);
        SQLB_OBJECT_DESC o = t.tcb.dataObject;
        SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 1, 0, n, SQLB_UNIT_PAGES, buffer.page(), db_, 0, 0};
        EXPECT_EQ(sqlbDirectRead(&r), 0);
        return Bytes(buffer.data(), buffer.data() + kPage);
    }
    int recordsOfKind(RowTable& t, uint32_t n, uint8_t kind) {
        Bytes page = readPage(t, n);
        DataPage d(page.data(), kPage);
        int count = 0;
        for (uint32_t s = 0; s < d.slots(); ++s) {
            kvt::dm::Record r;
            if (d.record(s, &r) == DataPage::Slot::Record && r.kind() == kind) ++count;
        }
        return count;
    }
};

TEST_F(KvtDataPage, Rows256OfOneSmallSizeFillMoreThanOnePageOf255Slots) {
    RowTable& t = makeTable(RowTable({{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL}}));
    std::vector<uint32_t> rids;
    for (int32_t i = 0; i < 256; ++i) {
        dmtest::Values v;
        v.integer(0, i);
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(dmtest::agent(0), &t.tcb, p.data(), 1, &rid), 0);
        rids.push_back(rid);
    }
    for (uint32_t i = 0; i < 255; ++i) ASSERT_EQ(rids[i], 1u << 8 | i) << "row " << i;
    EXPECT_EQ(rids[255], 2u << 8) << "the 256th row starts page 2";
    uint32_t pages = 0;
    ASSERT_EQ(sqldTablePageCount(&t.tcb, &pages), 0);
    EXPECT_EQ(pages, 3u);
}

TEST_F(KvtDataPage, RowsComeBackByRowIdAfterInsertUpdateInPlaceAndMovedAndDelete) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::map<uint32_t, Person> want;
    for (int32_t i = 0; i < 300; ++i) want[insertPerson(t, i, "p" + std::to_string(i))] = {i, "p" + std::to_string(i)};
    // In place (shorter) and moved (every row of page 1 grows until the
    // page cannot hold them all).
    int moved = 0;
    for (auto& [rid, p] : want) {
        if (kvt::dm::pageOf(rid) != 1) continue;
        p.name = p.id % 2 ? "x" : std::string(40, char('a' + p.id % 26));
        ASSERT_EQ(updateName(t, rid, p.name), 0) << "row " << p.id;
        moved += p.id % 2 == 0;
    }
    ASSERT_GT(moved, 0);
    // Page 1 could not keep them all: some home slots point elsewhere now.
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    EXPECT_GT(recordsOfKind(t, 1, SQLD_RECORD_POINTER), 0);
    for (const auto& [rid, p] : want) ASSERT_EQ(fetchPerson(t, rid), p) << "rid " << rid;
    // A moved row moves again, and back home when it shrinks.
    const uint32_t first = want.begin()->first;
    for (const std::string& name : {std::string(40, 'z'), std::string("home")}) {
        ASSERT_EQ(updateName(t, first, name), 0);
        want[first].name = name;
        ASSERT_EQ(fetchPerson(t, first), want[first]);
    }
    // Deleted rows, moved or not, answer "no such row".
    int erased = 0;
    for (auto it = want.begin(); it != want.end(); ++erased) {
        if (erased % 3) {
            ++it;
            continue;
        }
        ASSERT_EQ(sqldDeleteRow(dmtest::agent(0), &t.tcb, it->first), 0);
        int rc = 0;
        fetchPerson(t, it->first, &rc);
        EXPECT_EQ(rc, SQLD_RECORD_NOT_FOUND);
        EXPECT_EQ(sqldDeleteRow(dmtest::agent(0), &t.tcb, it->first), SQLD_RECORD_NOT_FOUND);
        it = want.erase(it);
    }
    for (const auto& [rid, p] : want) ASSERT_EQ(fetchPerson(t, rid), p) << "rid " << rid;
    // Row ids that name no row.
    uint32_t pages = 0;
    sqldTablePageCount(&t.tcb, &pages);
    for (uint32_t rid : {0u << 8 | 2, pages << 8, 1u << 8 | 254, 0xFFFFFF00u}) {
        int rc = 0;
        fetchPerson(t, rid, &rc);
        EXPECT_EQ(rc, SQLD_RECORD_NOT_FOUND) << "rid " << rid;
    }
    // All of it after a restart.
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    restart();
    for (const auto& [rid, p] : want) ASSERT_EQ(fetchPerson(t, rid), p) << "rid " << rid;
}

TEST_F(KvtDataPage, FreedRoomIsFoundAgainThroughTheFreeSpaceControlRecords) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::vector<uint32_t> rids;
    for (int32_t i = 0; i < 400; ++i) rids.push_back(insertPerson(t, i, std::string(30, 'q')));
    uint32_t pages = 0;
    sqldTablePageCount(&t.tcb, &pages);
    // Room on page 1 is taken before the last page's.
    ASSERT_EQ(sqldDeleteRow(dmtest::agent(0), &t.tcb, rids[3]), 0);
    const uint32_t again = insertPerson(t, 1000, std::string(30, 'r'));
    EXPECT_EQ(again, rids[3]) << "the freed slot of page 1";
    uint32_t after = 0;
    sqldTablePageCount(&t.tcb, &after);
    EXPECT_EQ(after, pages);
}

// A run of deletes on one page writes its free-space entry a few times,
// not once a row: the entry promises what the page has once it promised
// too little for a freed record, and otherwise never lags by a sixteenth
// of a page or more; the room is found again all the same.
TEST_F(KvtDataPage, ARunOfDeletesOnAPageWritesItsFreeSpaceEntryAFewTimesAndNeverLagsASixteenth) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::vector<uint32_t> page1;
    for (int32_t i = 0; i < 400; ++i) {
        const uint32_t rid = insertPerson(t, i, std::string(30, 'q'));
        if (kvt::dm::pageOf(rid) == 1) page1.push_back(rid);
    }
    ASSERT_GT(page1.size(), 30u);
    auto entryAndFree = [&] {
        EXPECT_EQ(sqldFlushTable(&t.tcb), 0);
        Bytes p0 = readPage(t, 0), p1 = readPage(t, 1);
        const uint8_t* e = kvt::dm::fscrEntries(p0.data(), kPage, 0);
        EXPECT_NE(e, nullptr);
        return std::pair<uint32_t, uint32_t>{e ? uint32_t(e[2] | e[3] << 8) : 0u, DataPage(p1.data(), kPage).usableFree()};
    };
    uint32_t writes = 0, last = entryAndFree().first;
    for (size_t k = 0; k < 30; ++k) {
        ASSERT_EQ(sqldDeleteRow(dmtest::agent(0), &t.tcb, page1[k]), 0);
        const auto [entry, free] = entryAndFree();
        EXPECT_LE(entry, free) << "after " << k + 1 << " deletes";
        EXPECT_LT(free - entry, kPage / 16) << "after " << k + 1 << " deletes";
        writes += entry != last;
        last = entry;
    }
    EXPECT_GE(writes, 2u);
    EXPECT_LE(writes, 8u) << "30 deletes of 30-byte rows";
    const uint32_t again = insertPerson(t, 1000, std::string(30, 'r'));
    EXPECT_EQ(kvt::dm::pageOf(again), 1u) << "the room is found again";
}

TEST_F(KvtDataPage, Page500IsAFreeSpaceControlPageAndEachPagesEntrySitsOnItsGroupsPage) {
    // Rows of 1,000 bytes: four a page, so 2,100 rows pass page 500.
    RowTable& t =
        makeTable(RowTable({{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL}, {SQLV_TYPE_CHAR, 990, SQLD_COLUMN_NOT_NULL}}));
    std::map<uint32_t, int32_t> ids;
    const std::string text(990, 'w');
    for (int32_t i = 0; i < 2100; ++i) {
        dmtest::Values v;
        v.integer(0, i).chars(1, text);
        std::vector<SQLD_VALUE*> p = v.pointers();
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(dmtest::agent(0), &t.tcb, p.data(), 2, &rid), 0);
        ids[rid] = i;
    }
    uint32_t pages = 0;
    ASSERT_EQ(sqldTablePageCount(&t.tcb, &pages), 0);
    ASSERT_GT(pages, 502u);
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    auto readPage = [&](uint32_t n) { return this->readPage(t, n); };
    // Page 500: its control record in slot 0, rows in the others.
    Bytes p500 = readPage(500);
    uint8_t* entries = kvt::dm::fscrEntries(p500.data(), kPage, 500);
    ASSERT_NE(entries, nullptr);
    DataPage d500(p500.data(), kPage);
    EXPECT_GT(d500.slots(), 1u);
    kvt::dm::Record control;
    ASSERT_EQ(d500.record(0, &control), DataPage::Slot::Record);
    EXPECT_EQ(control.kind(), SQLD_RECORD_CONTROL);
    EXPECT_TRUE(ids.count(500u << 8 | 1)) << "a row on page 500";
    // Page 501's entry lies on page 500 and records its free bytes.
    Bytes p501 = readPage(501);
    EXPECT_EQ(entries[2] | entries[3] << 8, DataPage(p501.data(), kPage).usableFree());
    // Page 499's lies on page 0.
    Bytes p0 = readPage(0);
    uint8_t* group0 = kvt::dm::fscrEntries(p0.data(), kPage, 0);
    ASSERT_NE(group0, nullptr);
    Bytes p499 = readPage(499);
    EXPECT_EQ(group0[2 * 499] | group0[2 * 499 + 1] << 8, DataPage(p499.data(), kPage).usableFree());
    // A scan reads them all once, page 500's among them.
    size_t scanned = 0;
    for (const auto& [rid, p] : scanAll(t)) {
        ASSERT_EQ(ids.at(rid), p.id);
        ++scanned;
    }
    EXPECT_EQ(scanned, ids.size());
}

TEST_F(KvtDataPage, APagePastThePoolsLastPageIsRefused) {
    RowTable& t = makeTable(RowTable({{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL}}));
    // Page 0 says every page up to 0xFFFFFF exists, and the last is full
    // (its directory in the cache only, dropped unwritten afterwards).
    {
        SQLB_FIX_REQUEST f = kvtstoragetest::fixRequest(db_, t.tcb.dataObject, 0, SQLB_FIX_EXCLUSIVE);
        ASSERT_EQ(sqlbfix(&f), 0);
        kvt::dm::TableInfo info = kvt::dm::readTableInfo(kvtstoragetest::bytes(f.page));
        info.pages = 0x1000000;
        kvt::dm::writeTableInfo(kvtstoragetest::bytes(f.page), info);
        sqlbufix(&f, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE);
        SQLB_FIX_REQUEST last = kvtstoragetest::fixRequest(db_, t.tcb.dataObject, 0xFFFFFF, SQLB_FIX_EXCLUSIVE);
        ASSERT_EQ(sqlbfix(&last), 0);
        uint8_t* page = kvtstoragetest::bytes(last.page);
        DataPage d(page, kPage);
        d.format();
        page[kHeader] = 255;
        page[kHeader + 2] = 0;  // no free bytes
        page[kHeader + 3] = 0;
        page[kHeader + 10] = 0xFF;
        page[kHeader + 11] = 0x0E;
        for (uint32_t s = 0; s < 255; ++s) page[kHeader + 20 + 2 * s] = 0xF0, page[kHeader + 21 + 2 * s] = 0x0E;
        sqlbufix(&last, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE);
    }
    ASSERT_EQ(sqldTableClose(&t.tcb), 0);
    ASSERT_EQ(sqldTableOpen(dm_, &t.tcb), 0);
    dmtest::Values v;
    v.integer(0, 1);
    std::vector<SQLD_VALUE*> p = v.pointers();
    uint32_t rid = 0;
    EXPECT_EQ(sqldRowInsert(dmtest::agent(0), &t.tcb, p.data(), 1, &rid), SQLD_MAX_PAGE_REACHED);
    EXPECT_NE(diagLog().find("The maximum pool page number has been reached."), std::string::npos);
    EXPECT_EQ(sqlbPurgeObject(&t.tcb.dataObject, SQLB_PURGE_DISCARD, db_), 0);
}

TEST_F(KvtDataPage, AHostilePageOnDiskMarksTheTableInErrorAndIsNeverFollowed) {
    RowTable& t = makeTable(dmtest::peopleTable());
    const uint32_t rid = insertPerson(t, 1, "one");
    insertPerson(t, 2, "two");
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    ASSERT_EQ(sqlbPurgeObject(&t.tcb.dataObject, SQLB_PURGE_LOAD, db_), 0);
    // Slot 0 of page 1 points past the area, on a page whose checksum holds.
    kvtstoragetest::Pages buffer(1, kPage);
    SQLB_OBJECT_DESC o = t.tcb.dataObject;
    SQLB_DIRECT_IO_CB r{&o, SQLB_ADDR_OBJECT, 1, 0, 1, SQLB_UNIT_PAGES, buffer.page(), db_, 0, 0};
    ASSERT_EQ(sqlbDirectRead(&r), 0);
    buffer.data()[kHeader + 20] = 0xFF;
    buffer.data()[kHeader + 21] = 0x7F;
    sqlbSetChkSum(buffer.page(), kPage);
    SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 1, 0, 1, SQLB_UNIT_PAGES, buffer.page(), db_, SQLB_IO_WRITE_THROUGH, 0};
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(sqlbFlushObject(&o, SQLB_FLUSH_WRITE, db_), 0);
    int rc = 0;
    fetchPerson(t, rid, &rc);
    EXPECT_EQ(rc, SQLD_BAD_DATA_PAGE);
    fetchPerson(t, rid | 1, &rc);
    EXPECT_EQ(rc, SQLD_OBJECT_IN_ERROR) << "the table is in error from then on";
    EXPECT_NE(diagLog().find("data page 1"), std::string::npos);
}

TEST_F(KvtDataPage, ARefusalOfTheTablesStateNamesTheTableAndTheLifeLsnIsDurable) {
    RowTable& t = makeTable(dmtest::peopleTable());
    const char schema[] = "SALES", name[] = "ORDERS";
    EXPECT_EQ(sqldSetupSQLCA(SQLD_TABLE_STATE_REFUSED, t.tcb.poolId, t.tcb.tableId, 0, schema, 5, name, 6, "sqldmupd", 21),
              SQLD_TABLE_STATE_REFUSED);
    sqlca ca{};
    sqlzelsc(nullptr, &ca, SQLD_TABLE_STATE_REFUSED);
    EXPECT_EQ(ca.sqlcode, -668);
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "SALES.ORDERS");
    EXPECT_NE(diagLog().find("sqldmupd, probe 21"), std::string::npos);
    // A new life LSN of the data object, in its descriptor and its record.
    const SQLP_LSN lsn = kvtstoragetest::lsn(0x123456);
    ASSERT_EQ(sqldChangeLifeLSN(dmtest::agent(0), &t.tcb, SQLB_OBJ_DATA, &lsn, 4), 0);
    EXPECT_EQ(std::memcmp(t.tcb.dataObject.lifeLSN.bytes, lsn.bytes, 6), 0);
    restart();
    SQLD_OTR record{};
    ASSERT_EQ(sqldoftc(db_, &t.tcb.dataObject, &record, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT), 0);
    EXPECT_EQ(std::memcmp(record.objectLSN.bytes, lsn.bytes, 6), 0);
    EXPECT_EQ(sqldChangeLifeLSN(dmtest::agent(0), &t.tcb, SQLB_OBJ_INDEX, &lsn, 4), SQLB_REQUEST_NOT_VALID)
        << "the table has no index object";
    // An object marked in error refuses the row calls.
    ASSERT_EQ(sqldMarkObjInErr(dmtest::agent(0), &t.tcb, SQLB_OBJ_DATA, 2048, 21, 662, 0), 0);
    int rc = 0;
    fetchPerson(t, 1u << 8, &rc);
    EXPECT_EQ(rc, SQLD_OBJECT_IN_ERROR);
}

TEST_F(KvtDataPage, PageChangesCarryRisingLsnsAcrossARestart) {
    RowTable& t = makeTable(dmtest::peopleTable());
    const uint32_t rid = insertPerson(t, 1, "a");
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    auto pageLsn = [&] {
        Bytes page = readPage(t, kvt::dm::pageOf(rid));
        return hex(Bytes(page.begin() + 10, page.begin() + 16));
    };
    const std::string first = pageLsn();
    restart();
    ASSERT_EQ(updateName(t, rid, "b"), 0);
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    EXPECT_GT(pageLsn(), first) << "big-endian: a later LSN is a greater hex text";
}

// Crashes by kill point in a child process, then the restart: with a
// buffer pool of eight frames the child's pages reach the disk in whatever
// order evictions take them, so the disk holds a mix of old and new pages.
class KvtDataPageCrash : public KvtDataPage {
protected:
    int bufferPoolFrames() override { return 8; }

    // Every row a scan finds is one of those given, once, and fetches back
    // by its row id as the scan gave it; `must` are all there.
    std::map<int32_t, Person> checkRows(RowTable& t, int32_t below, const std::set<int32_t>& must) {
        std::map<int32_t, Person> found;
        for (const auto& [rid, p] : scanAll(t)) {
            EXPECT_TRUE(p.id >= 0 && p.id < below) << "row " << p.id;
            EXPECT_TRUE(found.emplace(p.id, p).second) << "row " << p.id << " twice";
            EXPECT_EQ(fetchPerson(t, rid), p) << "rid " << rid;
        }
        for (int32_t id : must) EXPECT_TRUE(found.count(id)) << "row " << id << " lost";
        return found;
    }
};

TEST_F(KvtDataPageCrash, ACrashWhilePagesAreAddedLeavesTheTableReadableEachRowOnce) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::set<int32_t> durable;
    for (int32_t i = 0; i < 300; ++i) {
        insertPerson(t, i, "durable" + std::to_string(i));
        durable.insert(i);
    }
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    const int status = inChildProcess([&](SQLD_DATABASE*) {
        kvtKillPointSet("dm.newpage", 6);
        for (int32_t i = 300; i < 5000; ++i) {
            dmtest::Values v;
            v.integer(0, i).varchar(1, std::string(size_t(i % 37), 'n'));
            std::vector<SQLD_VALUE*> p = v.pointers();
            uint32_t rid = 0;
            if (sqldRowInsert(dmtest::agent(0), &t.tcb, p.data(), 2, &rid)) return 1;
        }
        return 2;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    checkRows(t, 5000, durable);
    // The table takes rows again, and keeps them.
    std::map<uint32_t, Person> more;
    for (int32_t i = 6000; i < 6100; ++i) more[insertPerson(t, i, "after")] = {i, "after"};
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    restart();
    for (const auto& [rid, p] : more) ASSERT_EQ(fetchPerson(t, rid), p);
    for (int32_t i = 6000; i < 6100; ++i) durable.insert(i);
    checkRows(t, 6100, durable);
}

TEST_F(KvtDataPageCrash, ACrashBetweenAMovedRowsNewRecordAndItsPointerLosesNoRow) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::map<uint32_t, int32_t> rids;
    std::set<int32_t> all;
    for (int32_t i = 0; i < 400; ++i) {
        rids[insertPerson(t, i, "s")] = i;
        all.insert(i);
    }
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    const int status = inChildProcess([&](SQLD_DATABASE*) {
        kvtKillPointSet("dm.update.moved", 60);
        for (const auto& [rid, id] : rids) {
            dmtest::Values v;
            v.varchar(1, std::string(40, 'L'));
            std::vector<SQLD_VALUE*> p = v.pointers();
            if (sqldRowUpdate(dmtest::agent(0), &t.tcb, rid, p.data(), 1)) return 1;
        }
        return 2;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    const std::map<int32_t, Person> found = checkRows(t, 400, all);
    for (const auto& [id, p] : found) EXPECT_TRUE(p.name == "s" || p.name == std::string(40, 'L')) << "row " << id;
    // Every row id still leads to its row, and every row still moves.
    for (const auto& [rid, id] : rids) {
        ASSERT_EQ(fetchPerson(t, rid).id, id);
        ASSERT_EQ(updateName(t, rid, std::string(39, 'M')), 0) << "row " << id;
        ASSERT_EQ(fetchPerson(t, rid), (Person{id, std::string(39, 'M')}));
    }
}

TEST_F(KvtDataPageCrash, ACrashInsideAFlushLeavesEveryRowOnce) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::set<int32_t> durable;
    for (int32_t i = 0; i < 200; ++i) {
        insertPerson(t, i, "d");
        durable.insert(i);
    }
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    const int status = inChildProcess([&](SQLD_DATABASE*) {
        for (int32_t i = 200; i < 1500; ++i) {
            dmtest::Values v;
            v.integer(0, i).varchar(1, "x");
            std::vector<SQLD_VALUE*> p = v.pointers();
            uint32_t rid = 0;
            if (sqldRowInsert(dmtest::agent(0), &t.tcb, p.data(), 2, &rid)) return 1;
        }
        kvtKillPointSet("storage.write", 1);  // the first of its writes (runs of pages)
        sqldFlushTable(&t.tcb);
        return 2;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    checkRows(t, 1500, durable);
}

}  // namespace
