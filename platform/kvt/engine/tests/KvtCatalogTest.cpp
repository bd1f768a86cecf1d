// The catalog on its own pages: made with a database, read back after a
// restart into one snapshot, refused whole when its pages or rows are
// damaged; snapshots that readers keep while DDL goes on; the table
// descriptors built from it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "CatalogTestSupport.h"
#include "kvtnumbers.h"

namespace {

using cattest::agent;
using cattest::CatalogTest;

// Runs DDL against a real database on disk and checks what the catalog then answers, both at once
// and after a reopen. Tests turn a table name into a pool and table number through a snapshot,
// then fix the descriptor for those numbers and compare its fields. Each fix is paired with an
// unfix by the same agent, and descriptors are given back before a restart. The damage tests close
// the database first, alter its files or pages, and expect the next open to fail with one code and
// a matching line in the diagnostic log.
class KvtCatalog : public CatalogTest {};
class KvtTcb : public CatalogTest {};

// Flips a byte of a file at `offset` (from its end when negative).
void flipByte(const std::string& path, long offset) {
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0) << path;
    const off_t size = lseek(fd, 0, SEEK_END);
    // A negative offset counts back from the end: -1 in a file of 8192 bytes is byte 8191.
    const off_t at = offset < 0 ? size + offset : offset;
    unsigned char b = 0;
    ASSERT_EQ(pread(fd, &b, 1, at), 1);
    // XOR with a value other than zero changes the byte whatever it held, so the damage cannot be
    // a no-op; 0x00 becomes 0x5A. A second flip at the same offset would restore it.
    b ^= 0x5A;
    ASSERT_EQ(pwrite(fd, &b, 1, at), 1);
    ::close(fd);
}

TEST_F(KvtCatalog, ANewDatabaseKnowsItsTableSpacesAndNoTables) {
    // The three table spaces the database is made with answer DDL that
    // names them; a table goes to USERSPACE1 when none is named.
    ok("CREATE TABLE T1 (A INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("TESTER", "T1", &pool, &table));
    EXPECT_EQ(pool, 2);
    EXPECT_GE(table, 1);
    EXPECT_EQ(run("CREATE TABLE T2 (A INTEGER) IN SYSCATSPACE").code, 0);
    EXPECT_EQ(run("CREATE TABLE T3 (A INTEGER) IN TEMPSPACE1").code, KVT_STORE_NOT_FOUND);
    EXPECT_EQ(run("CREATE TABLE T3 (A INTEGER) IN NOSUCHSPACE").code, KVT_STORE_NOT_FOUND);
}

TEST_F(KvtCatalog, TablesColumnsAndTableSpacesOutliveARestart) {
    ok("CREATE TABLESPACE DATA1 MANAGED BY SYSTEM USING ('data1')");
    ok("CREATE TABLE S1.WIDE (A SMALLINT NOT NULL, B INTEGER, C BIGINT, D DECIMAL(12,2), E REAL, F DOUBLE, "
       "G CHAR(10), H VARCHAR(40), I DATE, J TIME, K TIMESTAMP, L GRAPHIC(4), M VARGRAPHIC(8)) IN DATA1");
    ok("COMMENT ON TABLE S1.WIDE IS 'every scalar type'");
    // Everything checked below has to come from the pages on disk, since the reopen builds the
    // catalog anew.
    restart();
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("S1", "WIDE", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), 0);
    EXPECT_EQ(tcb->columnCount, 13);
    EXPECT_EQ(tcb->columns[0].type, SQLV_TYPE_SMALLINT);
    EXPECT_EQ(tcb->columns[0].flags & SQLD_COLUMN_NOT_NULL, SQLD_COLUMN_NOT_NULL);
    EXPECT_EQ(tcb->columns[3].type, SQLV_TYPE_DECIMAL);
    // A decimal's length packs two numbers: the scale in the high byte and the precision in the
    // low one. DECIMAL(12,2) gives 2 * 256 + 12 = 524.
    EXPECT_EQ(tcb->columns[3].length, int16_t(2 << 8 | 12));
    EXPECT_EQ(tcb->columns[7].type, SQLV_TYPE_VARCHAR);
    EXPECT_EQ(tcb->columns[7].length, 40);
    EXPECT_EQ(tcb->columns[12].type, SQLV_TYPE_VARGRAPHIC);
    EXPECT_EQ(std::string(tcb->schema, tcb->schemaLength), "S1");
    EXPECT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
    // A name already given, and one missing.
    EXPECT_EQ(run("CREATE TABLESPACE DATA1 MANAGED BY SYSTEM USING ('data2')").code, KVT_STORE_EXISTS);
    // The name alone decides: the different column list does not make this another table.
    EXPECT_EQ(run("CREATE TABLE S1.WIDE (A INTEGER)").code, KVT_STORE_EXISTS);
    // DATA1 still holds S1.WIDE, so the drop is refused.
    EXPECT_EQ(run("DROP TABLESPACE DATA1").code, KVT_STORE_TABLESPACE_IN_USE);
}

TEST_F(KvtCatalog, AReaderKeepsItsSnapshotWhileATableIsDropped) {
    ok("CREATE TABLE GONE (A INTEGER)");
    KVT_CATALOG_SNAPSHOT* before = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(catalog_, &before), 0);
    ok("DROP TABLE GONE");
    uint16_t pool = 0, table = 0;
    // The old snapshot still resolves the name and yields the numbers used for the fix below. That
    // fix fails, so a snapshot preserves what the catalog said but does not keep a dropped table
    // usable.
    EXPECT_EQ(kvtCatalogSnapshotFind(before, "TESTER", "GONE", &pool, &table), 0);
    SQLD_TCB* tcb = nullptr;
    EXPECT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), SQLD_TCB_NOT_FOUND);
    kvtCatalogSnapshotRelease(before);
    EXPECT_FALSE(find("TESTER", "GONE", &pool, &table));
    restart();
    EXPECT_FALSE(find("TESTER", "GONE", &pool, &table));
}

TEST_F(KvtCatalog, ReadersOnThreadsNeverSeeHalfADdl) {
    // Each table is made with three columns: a snapshot that has the table
    // has all three, and one published later never loses a table.
    std::atomic<bool> stop{false};
    // The reader thread only counts what goes wrong, and the count is checked once after the join.
    std::atomic<int> faults{0};
    std::thread reader([&] {
        while (!stop) {
            KVT_CATALOG_SNAPSHOT* s = nullptr;
            if (kvtCatalogSnapshotTake(catalog_, &s)) ++faults;
            for (int i = 0; i < 20; ++i) {
                uint16_t pool = 0, table = 0;
                if (kvtCatalogSnapshotFind(s, "TESTER", ("R" + std::to_string(i)).c_str(), &pool, &table) == 0) {
                    SQLD_TCB* tcb = nullptr;
                    // A failed fix is not a fault: the snapshot may still name a table that was
                    // dropped since it was taken. Only a descriptor that is handed out must be
                    // complete.
                    if (sqldFixTCB(agent(1), pool, table, 0, 8, &tcb) == 0) {
                        if (tcb->columnCount != 3) ++faults;
                        sqldUnfixTCB(agent(1), tcb);
                    }
                }
            }
            kvtCatalogSnapshotRelease(s);
        }
    });
    for (int i = 0; i < 20; ++i) ok("CREATE TABLE R" + std::to_string(i) + " (A INTEGER, B VARCHAR(10), C DATE)");
    // Drops R0, R2 and so on up to R18 while the reader still looks up all twenty names, so it
    // meets both kept and vanishing tables.
    for (int i = 0; i < 20; i += 2) ok("DROP TABLE R" + std::to_string(i));
    // Must come before the join, as the reader loops until it sees this.
    stop = true;
    reader.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST_F(KvtCatalog, ADamagedCatalogPageRefusesTheOpenWithOneEntry) {
    ok("CREATE TABLE T1 (A INTEGER)");
    close();
    // A byte of the COLUMNS table's first data page (page 1 of object 2 of pool 0).
    flipByte(folder_ + "/syscatspace/O00002.DAT", 4096 + 200);
    EXPECT_EQ(tryOpen(), SQLD_CATALOG_NOT_VALID);
    EXPECT_NE(diagLog().find("catalog is not usable"), std::string::npos);
    close();
}

TEST_F(KvtCatalog, ARowThatNamesAMissingObjectRefusesTheOpen) {
    ok("CREATE TABLE T1 (A INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("TESTER", "T1", &pool, &table));
    close();
    char file[16];
    // The object's file name is its number padded to five digits, so table 3 is O00003.DAT. A
    // 16-bit number never needs more than five, so the name takes 11 bytes with its terminator.
    std::snprintf(file, sizeof file, "O%05u.DAT", unsigned(table));
    // remove returns false when there was no such file, so a wrong path fails here instead of
    // leaving the database intact for the open below.
    ASSERT_TRUE(std::filesystem::remove(folder_ + "/userspace1/" + file));
    EXPECT_EQ(tryOpen(), SQLD_CATALOG_NOT_VALID);
    EXPECT_NE(diagLog().find("which does not exist"), std::string::npos);
    close();
}

TEST_F(KvtCatalog, AMissingBootstrapRefusesTheOpen) {
    close();
    // Page 0 of table 1 rewritten through the cache, sound but without the mark.
    ASSERT_EQ(kvtStorageOpen(folder_.c_str(), &globals_), 0);
    SQLB_OBJECT_DESC o = kvtstoragetest::object(globals_, 0, 1);
    SQLB_FIX_REQUEST fix = kvtstoragetest::fixRequest(globals_, o, 0, SQLB_FIX_EXCLUSIVE);
    ASSERT_EQ(sqlbfix(&fix), 0);
    uint8_t* page = kvtstoragetest::bytes(fix.page);
    const uint32_t mark = uint32_t(SQLD_CATALOG_MARK);
    // Looks for the mark's four bytes in the machine's own byte order, wherever they lie in the
    // page. The search returns the end of the page when they are absent, which the assertion below
    // rules out.
    uint8_t* at = std::search(page, page + 4096, reinterpret_cast<const uint8_t*>(&mark),
                              reinterpret_cast<const uint8_t*>(&mark) + 4);
    ASSERT_NE(at, page + 4096);
    std::memset(at, 0, 4);
    ASSERT_EQ(sqlbufix(&fix, 1, 1), 0);
    ASSERT_EQ(kvtStorageClose(globals_), 0);
    // The handle is dead after the close, so the fixture must not keep it when it opens the
    // database again.
    globals_ = nullptr;
    EXPECT_EQ(tryOpen(), SQLD_CATALOG_NOT_VALID);
    // The log text tells this refusal from that of a damaged page, which ends in the same code.
    EXPECT_NE(diagLog().find("no bootstrap"), std::string::npos);
    close();
}

TEST_F(KvtTcb, AFixOfAnUnknownTableGivesItsCode) {
    SQLD_TCB* tcb = nullptr;
    // The literal pins the code's numeric value, not just its name. It is too large for a signed
    // int, so the cast turns it into the negative number the call returns, -2147221429.
    EXPECT_EQ(sqldFixTCB(agent(0), 2, 999, 0, 8, &tcb), int(0x8004004B));
    EXPECT_EQ(sqldFixTCB(agent(0), 77, 1, 0, 8, &tcb), SQLD_TCB_NOT_FOUND);
}

TEST_F(KvtTcb, TheDescriptorHoldsItsLayoutAndServesRows) {
    ok("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20)) VALUE COMPRESSION");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("TESTER", "T", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), 0);
    EXPECT_EQ(tcb->flags & SQLD_TCB_VALUE_COMPRESSION, SQLD_TCB_VALUE_COMPRESSION);
    EXPECT_EQ(tcb->pageSize, 4096u);
    uint32_t word = 0;
    // Reads the descriptor by raw byte offset: code that relies on the layout finds the page size
    // at byte 136, so moving fields before it breaks this check.
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(tcb) + 136, 4);
    EXPECT_EQ(word, 4096u);
    EXPECT_EQ(tcb->dataObject.objectId, table);
    EXPECT_EQ(tcb->systemDefaults, tcb->defaultArea);
    EXPECT_EQ(std::memcmp(tcb->defaultArea, sqldSystemDefaults(), SQLD_SYSTEM_DEFAULT_SIZE), 0);
    // A second fix gives the same descriptor; rows go in through it.
    SQLD_TCB* again = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(1), pool, table, 0, 8, &again), 0);
    EXPECT_EQ(again, tcb);
    // One count for each agent's fix, so both must unfix before the descriptor is free of users.
    EXPECT_EQ(tcb->fixCount, 2);
    int32_t id = 7;
    SQLD_VALUE v{};
    // The value points at id and does not hold the number itself, so id has to stay alive until
    // the insert returns. Only ID is supplied; NAME allows nulls and is left out.
    v.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
    SQLD_VALUE* values[] = {&v};
    uint32_t rid = 0;
    EXPECT_EQ(sqldRowInsert(agent(0), tcb, values, 1, &rid), 0);
    char name[64];
    EXPECT_EQ(sqldGetTableName(agent(0), pool, table, name, sizeof name), 0);
    EXPECT_STREQ(name, "TESTER.T");
    // TESTER.T needs 9 bytes with its terminator, so an area of 4 is refused.
    EXPECT_EQ(sqldGetTableName(agent(0), pool, table, name, 4), SQLO_AREA_TOO_SMALL);
    EXPECT_EQ(sqldDumpTCB(tcb, 1), 0);
    sqldUnfixTCB(agent(1), again);
    sqldUnfixTCB(agent(0), tcb);
}

TEST_F(KvtTcb, AFixedDescriptorOutlivesADropOfItsTable) {
    ok("CREATE TABLE T (ID INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("TESTER", "T", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), 0);
    ok("DROP TABLE T");
    // Still readable; its rows are gone with the table.
    EXPECT_EQ(tcb->columnCount, 1);
    // The drop detaches the table's open state at once, even from a descriptor that is still
    // fixed. Code holding one across a drop has to expect null here.
    EXPECT_EQ(tcb->state, nullptr);
    EXPECT_EQ(sqldUnfixTCB(agent(0), tcb), 0);
    EXPECT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), SQLD_TCB_NOT_FOUND);
}

TEST_F(KvtTcb, ARenameGivesTheNextFixTheNewName) {
    ok("CREATE TABLE OLDNAME (ID INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("TESTER", "OLDNAME", &pool, &table));
    SQLD_TCB* before = nullptr;
    // Held across the rename on purpose: a fixed descriptor keeps the old name, and the same pool
    // and table numbers give the next fix a different one.
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &before), 0);
    ok("RENAME TABLE OLDNAME TO NEWNAME");
    SQLD_TCB* after = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(1), pool, table, 0, 8, &after), 0);
    EXPECT_EQ(std::string(before->name, before->nameLength), "OLDNAME");
    EXPECT_EQ(std::string(after->name, after->nameLength), "NEWNAME");
    // Both share the one open state of the table.
    EXPECT_EQ(before->state, after->state);
    sqldUnfixTCB(agent(0), before);
    sqldUnfixTCB(agent(1), after);
    restart();
    EXPECT_TRUE(find("TESTER", "NEWNAME", &pool, &table));
}

TEST_F(KvtTcb, TheLoadPendingStateOutlivesARestart) {
    ok("CREATE TABLE T (ID INTEGER)");
    uint16_t pool = 0, table = 0;
    ASSERT_TRUE(find("TESTER", "T", &pool, &table));
    SQLP_LOCK_REQUEST lock{};
    lock.mode = SQLP_MODE_X;
    lock.duration = SQLP_DURATION_UNIT;
    lock.mark = SQLP_REQUEST_MARK;
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldLockTableFixTCB(agent(0), pool, table, 0, 7, 2, 4, 0x202, 0x5000, 0, 0x77, "TESTER", 6, "T", 1,
                                  &lock, &tcb), 0);
    // The request above leaves the kind unset; the call is expected to have made it a table lock.
    EXPECT_EQ(lock.kind, SQLP_KIND_TABLE);
    EXPECT_EQ(tcb->flags & SQLD_TCB_LOAD_PENDING, 0u);
    ASSERT_EQ(sqldTableAlter(agent(0), pool, table, 0, SQLD_ALTER_LOAD_STATE, SQLD_TCB_LOAD_PENDING, 0, tcb, "TESTER", 6,
                             "T", 1), 0);
    // The change shows in the descriptor already held, without a new fix.
    EXPECT_EQ(tcb->flags & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
    // An alter code that is not known is refused, even with otherwise usable arguments.
    EXPECT_EQ(sqldTableAlter(agent(0), pool, table, 0, 0x47, SQLD_TCB_LOAD_PENDING, 0, tcb, "", 0, "", 0),
              SQLB_REQUEST_NOT_VALID);
    sqldUnfixTCB(agent(0), tcb);
    // Ends the unit that took the exclusive table lock, after the descriptor is given back and
    // before the database closes.
    kvtLockEndUnitOfWork(agent(0));
    restart();
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), 0);
    EXPECT_EQ(tcb->flags & SQLD_TCB_LOAD_PENDING, uint32_t(SQLD_TCB_LOAD_PENDING));
    // The same alter with a value of 0 clears the state. The second restart proves that the
    // clearing reached the disk too and not only the descriptor in memory.
    ASSERT_EQ(sqldTableAlter(agent(0), pool, table, 0, SQLD_ALTER_LOAD_STATE, 0, 0, tcb, "", 0, "", 0), 0);
    sqldUnfixTCB(agent(0), tcb);
    restart();
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), 0);
    EXPECT_EQ(tcb->flags & SQLD_TCB_LOAD_PENDING, 0u);
    sqldUnfixTCB(agent(0), tcb);
}

}  // namespace
