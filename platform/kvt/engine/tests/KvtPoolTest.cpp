// Pools: pools.tbl block by block (its fields where the backup and restore
// read them, its checksum, refusal of a block that fails), bufpool.bpf, the
// making and dropping of SMS and DMS pools, their states and quiescers (all
// or nothing), the access test, tracking bits, file tokens.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "StorageTestSupport.h"
#include "crc32c.h"
#include "forkedchildren.h"

namespace {

using namespace kvtstoragetest;

// The helpers build the entry lists that sqlbTestSetDatapoolState takes and read the result back,
// so that each test states only the bits it changes.
class KvtPoolTest : public StorageTest {
protected:
    // One change of one pool. Clear and set bits travel in the same entry, and the quiescer's pool
    // goes into the upper half of its word: pool 3 becomes 0x00030000. Defaults of 0 name no
    // quiescer.
    SQLB_STATE_ENTRY entry(uint16_t pool, uint32_t set, uint32_t operation, uint16_t qPool = 0, uint16_t qTable = 0,
                           uint32_t clear = 0) {
        SQLB_STATE_ENTRY e{};
        e.poolId = pool;
        e.clearStates = clear;
        e.setStates = set;
        e.operation = operation;
        e.quiescerPool = uint32_t(qPool) << 16;
        e.quiescerTable = qTable;
        return e;
    }
    // Closes a request list. The count passed with a list includes this entry, so a single change
    // is sent with 2.
    SQLB_STATE_ENTRY end() {
        SQLB_STATE_ENTRY e{};
        e.poolId = SQLB_STATE_END_OF_LIST;
        return e;
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. If the call fails,
    // that failure is reported here.
    uint32_t stateOf(uint16_t pool) {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(db_, &pool, 1, &s), 0);
        return s.state;
    }
    // Each char passes through uint8_t first; otherwise a byte of 0x80 or more could be
    // sign-extended and fill the upper bits.
    static uint32_t le32(const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    }
};

TEST_F(KvtPoolTest, ThePoolTableHoldsABlockPerIdWithTheFieldsTheBackupReads) {
    // A pool can only be made when a buffer pool of its page size exists, so this comes before the
    // 8 KB pool below.
    ASSERT_EQ(kvtStorageCreateBufferPool(db_, "BP8K", 8192, 16, nullptr), 0);
    const uint16_t first = createPool(smsPool("USERSPACE1"));
    SQLB_POOL_DEF second = dmsPool("LONGSPACE", 64, 8192);
    second.poolId = 3;  // ids 1 and 2 stay holes
    ASSERT_EQ(createPool(second), 3);
    EXPECT_EQ(first, 0);
    const std::string table = readFile(dbFile("pools.tbl"));
    // A block's place follows from its id alone, at id * 65536. The highest id is 3, so the file
    // has four blocks, the two holes included.
    ASSERT_EQ(table.size(), 4u * 65536);
    for (uint32_t id : {0u, 1u, 2u, 3u}) {
        const std::string block = table.substr(id * 65536, 65536);
        // A hole is marked by the id 0xFFFF and still carries a good checksum, so a damaged block
        // cannot be taken for an unused one.
        const uint16_t blockId = uint16_t(uint8_t(block[8]) | uint8_t(block[9]) << 8);
        EXPECT_EQ(blockId, id == 1 || id == 2 ? 0xFFFF : id) << "block " << id;
        // The checksum at +4 covers the first 1288 bytes with its word zero.
        std::string summed = block.substr(0, 1288);
        std::memset(summed.data() + 4, 0, 4);
        EXPECT_EQ(le32(block, 4), sqlbCheckSum(summed.data(), 1288)) << "block " << id;
    }
    // The name starts at +10 and ends at its first zero byte, where the string built from the
    // pointer stops.
    EXPECT_EQ(std::string(table.data() + 10), "USERSPACE1");
    EXPECT_EQ(std::string(table.data() + 3 * 65536 + 10), "LONGSPACE");
    // A block is whole in itself: a restore that renames a pool rewrites the
    // name and the checksum, and the database reads it.
    std::string renamed = table;
    // The whole field is cleared first. Writing the 7 letters over USERSPACE1 alone would leave
    // RENAMEDCE1.
    std::memset(renamed.data() + 10, 0, 20);
    std::memcpy(renamed.data() + 10, "RENAMED", 7);
    // The word has to be zero while the sum is taken, and the sum is stored into it only
    // afterwards. Any other order gives a value that the open refuses.
    std::memset(renamed.data() + 4, 0, 4);
    const uint32_t sum = sqlbCheckSum(renamed.data(), 1288);
    std::memcpy(renamed.data() + 4, &sum, 4);
    // The file is replaced only while the database is closed, and the reopen then has to read the
    // name from it.
    closeDatabase();
    writeFile(dbFile("pools.tbl"), renamed);
    ASSERT_EQ(reopen(), 0);
    // Room for 18 characters and the ending zero.
    char name[19] = {};
    EXPECT_EQ(sqlbGetPoolName(0, name, db_), 0);
    EXPECT_STREQ(name, "RENAMED");
}

TEST_F(KvtPoolTest, ABlockThatFailsItsChecksumIsRefusedWithOneDiagnosticEntry) {
    createPool(smsPool("P0"));
    createPool(dmsPool("P1"));
    closeDatabase();
    const std::string good = readFile(dbFile("pools.tbl"));
    struct Damage {
        const char* what;
        size_t at;
        uint8_t flip;
    };
    // Each entry flips one bit. The offsets with 65536 fall in pool 1's block, the state word in
    // pool 0's. Byte 4000 of a block lies beyond the 1288 summed bytes, so the checksum cannot
    // notice it and the open has to check that part separately.
    const Damage damages[] = {
        {.what = "a byte of the name", .at = 65536 + 12, .flip = 0x01},
        {.what = "the checksum itself", .at = 65536 + 4, .flip = 0x80},
        {.what = "the state word", .at = 44, .flip = 0x20},
        {.what = "a byte past the checked part", .at = 65536 + 4000, .flip = 0x01},
    };
    for (const Damage& d : damages) {
        // Starts from the good table each time, so every refusal has a single cause.
        std::string bad = good;
        bad[d.at] = char(bad[d.at] ^ d.flip);
        writeFile(dbFile("pools.tbl"), bad);
        const int entries = diagEntries();
        EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLB_POOL_TABLE_NOT_VALID) << d.what;
        // One entry for each refused open: none would hide the damage, and several would make one
        // fault look like many.
        EXPECT_EQ(diagEntries(), entries + 1) << d.what;
        // A refused open leaves no handle behind for the fixture to use or close.
        EXPECT_EQ(db_, nullptr);
    }
    writeFile(dbFile("pools.tbl"), good.substr(0, 65536 + 100));  // not whole blocks
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLB_POOL_TABLE_NOT_VALID);
    writeFile(dbFile("pools.tbl"), good);
    // The undamaged bytes open again, so the refusals came from the damage, and none of the failed
    // opens left the database locked.
    EXPECT_EQ(reopen(), 0);
}

TEST_F(KvtPoolTest, TheBufferPoolFileNamesTheFramesAndABadOneIsRefused) {
    closeDatabase();
    std::string file = readFile(dbFile("bufpool.bpf"));
    // A 16-byte header and one entry of 32 bytes: the name at 16, the page size at 40 and the
    // frame count at 44.
    ASSERT_EQ(file.size(), 48u);
    EXPECT_EQ(file.substr(0, 4), "KVTB");
    EXPECT_EQ(std::string(file.data() + 16), "DEFAULT4K");
    EXPECT_EQ(le32(file, 16 + 24), 4096u);
    EXPECT_EQ(le32(file, 16 + 28), 0xFFFFFFFFu) << "-1 frames: BUFFPAGE of db.cfg";
    // Turns the U of DEFAULT4K into a T. The name would still be readable, so only a check over
    // the file's contents can refuse it.
    file[20] ^= 1;
    writeFile(dbFile("bufpool.bpf"), file);
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLB_POOL_TABLE_NOT_VALID);
    std::remove(dbFile("bufpool.bpf").c_str());
    // A missing file gets a code of its own, apart from a damaged one, and is not quietly made
    // anew.
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), SQLO_NOT_FOUND);
}

TEST_F(KvtPoolTest, OneDatabaseIsOpenOnceAndACreateRefusesAnExistingOne) {
    SQLB_GLOBALS* second = nullptr;
    // The fixture already has this database open. The second open fails at once and does not wait
    // for the first to close.
    EXPECT_EQ(kvtStorageOpen(dbFolder_.c_str(), &second), SQLO_FILE_LOCKED);
    EXPECT_EQ(kvtStorageCreate(dbFolder_.c_str()), SQLO_ALREADY_EXISTS);
}

TEST_F(KvtPoolTest, PoolsAreMadeWithTheirContainersAndQueriedAfterReopen) {
    uint16_t bufferPool = 0;
    ASSERT_EQ(kvtStorageCreateBufferPool(db_, "BP8K", 8192, 16, &bufferPool), 0);
    // A new database already has the buffer pool DEFAULT4K, so this one is the second.
    EXPECT_EQ(bufferPool, 2);
    const uint16_t sms = createPool(smsPool("SMS1", 8192, 2));
    SQLB_POOL_DEF d = dmsPool("DMS1", 40, 4096, 2);
    d.extentSize = 8;
    const uint16_t dms = createPool(d);
    EXPECT_TRUE(scratch_.exists("db/SMS1.c0") && scratch_.exists("db/SMS1.c1"));
    struct stat st {};
    ASSERT_EQ(stat(dbFile("DMS1.c1").c_str(), &st), 0);
    // A DMS container gets its full size when it is made: 40 pages of 4096 bytes are 163840.
    EXPECT_EQ(st.st_size, 40 * 4096);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // What the queries return from here on can only come from the files.
    ASSERT_EQ(reopen(), 0);
    SQLB_POOL_INFO info{};
    ASSERT_EQ(sqlbQryPool(db_, dms, &info), 0);
    EXPECT_STREQ(info.name, "DMS1");
    EXPECT_EQ(info.kind, uint32_t(SQLB_POOL_DMS));
    EXPECT_EQ(info.extentSize, 8u);
    EXPECT_EQ(info.prefetchSize, 8u);
    // Two containers of 40 pages give 80. One extent of 8 goes to each container's tag and one to
    // the object table, which leaves 56 usable pages.
    EXPECT_EQ(info.totalPages, 80u - 8 - 8 - 8) << "less the two tags and the object table";
    EXPECT_EQ(info.usedPages, 16u) << "the first container's tag and the object table";
    // There is room for four, so the count has to come from the pools that exist and not from the
    // size of the array.
    SQLB_POOL_INFO all[4] = {};
    uint32_t count = 0;
    ASSERT_EQ(sqlbQryPools(db_, all, 4, &count), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(all[0].poolId, sms);
    EXPECT_EQ(all[0].pageSize, 8192u);
    EXPECT_EQ(all[0].bufferPoolId, 2u) << "the test's buffer pool of 8 KB pages";
}

TEST_F(KvtPoolTest, APoolIsRefusedForWhatNoWriterStores) {
    struct Case {
        const char* what;
        // Applied to a definition that is otherwise accepted, so the code returned belongs to this
        // one change.
        void (*change)(SQLB_POOL_DEF&);
        int32_t code;
    };
    const Case cases[] = {
        {.what = "an empty name", .change = [](SQLB_POOL_DEF& d) { d.name[0] = 0; }, .code = SQLB_REQUEST_NOT_VALID},
        {.what = "a name of 19 bytes",
         .change = [](SQLB_POOL_DEF& d) { std::strcpy(d.name, "ABCDEFGHIJKLMNOPQRS"); },
         .code = SQLB_REQUEST_NOT_VALID},
        {.what = "a page size that is none", .change = [](SQLB_POOL_DEF& d) { d.pageSize = 6144; }, .code = SQLB_REQUEST_NOT_VALID},
        {.what = "a path that climbs out",
         .change = [](SQLB_POOL_DEF& d) { std::strcpy(d.containers[0].path, "x/../../escape"); },
         .code = SQLB_REQUEST_NOT_VALID},
        {.what = "no container", .change = [](SQLB_POOL_DEF& d) { d.containerCount = 0; }, .code = SQLB_REQUEST_NOT_VALID},
        {.what = "a DMS container below three extents",
         .change = [](SQLB_POOL_DEF& d) { d.kind = SQLB_POOL_DMS, d.containers[0].pages = 8; },
         .code = SQLB_REQUEST_NOT_VALID},
        {.what = "a page size without a buffer pool of it",
         .change = [](SQLB_POOL_DEF& d) { d.pageSize = 16384, d.bufferPoolId = 1; },
         .code = SQLB_NO_BUFFER_POOL},
    };
    for (const Case& c : cases) {
        // Built anew for each case; a change made by one case does not reach the next.
        SQLB_POOL_DEF d = smsPool("REFUSED");
        c.change(d);
        uint16_t id = 0;
        EXPECT_EQ(kvtStorageCreatePool(db_, &d, &id), c.code) << c.what;
    }
    createPool(smsPool("TAKEN"));
    SQLB_POOL_DEF again = smsPool("TAKEN");
    // A different container path leaves the repeated name as the only reason to refuse.
    std::strcpy(again.containers[0].path, "other");
    uint16_t id = 0;
    EXPECT_EQ(kvtStorageCreatePool(db_, &again, &id), SQLO_ALREADY_EXISTS) << "a name twice";
    SQLB_POOL_DEF sameFile = dmsPool("OTHER");
    std::strcpy(sameFile.containers[0].path, "TAKEN.c0");
    // Any failure code will do here. What counts is that two pools never share a container.
    EXPECT_NE(kvtStorageCreatePool(db_, &sameFile, &id), 0) << "another pool's container";
    // The failed create has to clean up only what it made itself. Removing the container it
    // collided with would destroy the first pool's data.
    EXPECT_TRUE(scratch_.exists("db/TAKEN.c0"));
}

TEST_F(KvtPoolTest, ADroppedPoolLeavesTheTableAndItsContainersGo) {
    const uint16_t keep = createPool(smsPool("KEEP"));
    const uint16_t drop = createPool(dmsPool("DROP"));
    ASSERT_EQ(kvtStorageDropPool(db_, drop), 0);
    EXPECT_FALSE(scratch_.exists("db/DROP.c0"));
    SQLB_POOL_INFO info{};
    // The pool is gone for the open database at once; the same query after the reopen shows that
    // the drop reached the disk too.
    EXPECT_EQ(sqlbQryPool(db_, drop, &info), SQLB_POOL_NOT_FOUND);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(sqlbQryPool(db_, drop, &info), SQLB_POOL_NOT_FOUND);
    EXPECT_EQ(sqlbQryPool(db_, keep, &info), 0);
    // KEEP has id 0 and DROP id 1, so the table shrinks to one block. A hole below an id in use
    // does keep its block, because blocks are found by id.
    EXPECT_EQ(readFile(dbFile("pools.tbl")).size(), 65536u) << "the hole at the end is not kept";
    EXPECT_EQ(kvtStorageDropPool(db_, drop), SQLB_POOL_NOT_FOUND);
}

TEST_F(KvtPoolTest, AStateRequestWithOneRefusedEntryChangesNone) {
    const uint16_t a = createPool(smsPool("A")), b = createPool(smsPool("B")), c = createPool(smsPool("C"));
    // This puts the third pool of the load below in conflict while the first two are free.
    SQLB_STATE_ENTRY backup[] = {entry(c, SQLB_POOL_BACKUP_IN_PROGRESS, SQLB_STATE_SET), end()};
    ASSERT_EQ(sqlbTestSetDatapoolState(db_, backup, 2), 0);
    // A load on three pools, the third of which a backup reads.
    SQLB_STATE_ENTRY load[] = {entry(a, SQLB_POOL_LOAD_IN_PROGRESS, SQLB_STATE_SET),
                               entry(b, SQLB_POOL_LOAD_IN_PROGRESS, SQLB_STATE_SET),
                               entry(c, SQLB_POOL_LOAD_IN_PROGRESS, SQLB_STATE_SET), end()};
    // Compared byte for byte afterwards: the refusal must not write the table, not even with the
    // same states.
    const std::string before = readFile(dbFile("pools.tbl"));
    // The entries for a and b would succeed alone and come before the refused one, so the list has
    // to be checked as a whole before any entry is applied.
    EXPECT_EQ(sqlbTestSetDatapoolState(db_, load, 4), SQLB_STATE_CONFLICT);
    EXPECT_EQ(stateOf(a), 0u);
    EXPECT_EQ(stateOf(b), 0u);
    EXPECT_EQ(stateOf(c), uint32_t(SQLB_POOL_BACKUP_IN_PROGRESS));
    EXPECT_EQ(readFile(dbFile("pools.tbl")), before) << "nothing written";
    // The backup ends; the load goes ahead on all three, and it lasts.
    SQLB_STATE_ENTRY done[] = {entry(c, 0, SQLB_STATE_CLEAR, 0, 0, SQLB_POOL_BACKUP_IN_PROGRESS), end()};
    ASSERT_EQ(sqlbTestSetDatapoolState(db_, done, 2), 0);
    ASSERT_EQ(sqlbTestSetDatapoolState(db_, load, 4), 0);
    ASSERT_EQ(reopen(), 0);
    for (uint16_t p : {a, b, c}) EXPECT_EQ(stateOf(p), uint32_t(SQLB_POOL_LOAD_IN_PROGRESS));
    // An unknown operation, a bit no state has, a missing pool: refused.
    SQLB_STATE_ENTRY badOp[] = {entry(a, SQLB_POOL_BACKUP_PENDING, 4), end()};
    EXPECT_EQ(sqlbTestSetDatapoolState(db_, badOp, 2), SQLB_STATE_REQUEST_NOT_VALID);
    SQLB_STATE_ENTRY badBit[] = {entry(a, 0x400, SQLB_STATE_SET), end()};
    EXPECT_EQ(sqlbTestSetDatapoolState(db_, badBit, 2), SQLB_STATE_REQUEST_NOT_VALID);
    // The entry for pool a is good, and pool 9 does not exist. The check of a's state below shows
    // that the good entry was not applied.
    SQLB_STATE_ENTRY missing[] = {entry(a, SQLB_POOL_BACKUP_PENDING, SQLB_STATE_SET), entry(9, SQLB_POOL_BACKUP_PENDING, SQLB_STATE_SET), end()};
    EXPECT_EQ(sqlbTestSetDatapoolState(db_, missing, 3), SQLB_POOL_NOT_FOUND);
    EXPECT_EQ(stateOf(a), uint32_t(SQLB_POOL_LOAD_IN_PROGRESS));
}

TEST_F(KvtPoolTest, QuiescersAreKeptListedAndLiftedByTheirResets) {
    const uint16_t p = createPool(smsPool("Q"));
    // Acts for the quiescer made up of this pool and the given table. Setting sends no clear bits;
    // the resets send a clear mask together with a mode of 0.
    const auto quiesce = [&](uint32_t mode, uint16_t table, uint32_t operation = SQLB_STATE_SET) {
        SQLB_STATE_ENTRY e[] = {entry(p, mode, operation, p, table, operation == SQLB_STATE_SET ? 0 : 7), end()};
        return sqlbTestSetDatapoolState(db_, e, 2);
    };
    // Shares go together with each other and with one update, so these three succeed; the two
    // requests after them do not.
    ASSERT_EQ(quiesce(SQLB_POOL_QUIESCED_SHARE, 10), 0);
    ASSERT_EQ(quiesce(SQLB_POOL_QUIESCED_SHARE, 11), 0);
    ASSERT_EQ(quiesce(SQLB_POOL_QUIESCED_UPDATE, 12), 0);
    EXPECT_EQ(quiesce(SQLB_POOL_QUIESCED_EXCLUSIVE, 13), SQLB_STATE_CONFLICT) << "others hold it";
    EXPECT_EQ(quiesce(SQLB_POOL_QUIESCED_UPDATE, 13), SQLB_STATE_CONFLICT) << "one update at a time";
    ASSERT_EQ(reopen(), 0);
    SQLB_POOL_STATE s{};
    ASSERT_EQ(sqlbGetDatapoolState(db_, &p, 1, &s), 0);
    EXPECT_EQ(s.state, uint32_t(SQLB_POOL_QUIESCED_SHARE | SQLB_POOL_QUIESCED_UPDATE));
    // Quiescers survive a reopen as single entries in the order they came, so each table can still
    // lift its own.
    ASSERT_EQ(s.quiescerCount, 3u);
    EXPECT_EQ(s.quiescers[1].tableId, 11);
    EXPECT_EQ(s.quiescers[2].state, uint32_t(SQLB_POOL_QUIESCED_UPDATE));
    EXPECT_EQ(s.quiescerTable, 12) << "the current quiescer holds the strongest quiesce";
    // Table 12 resets its quiesce; table 10 becomes the only one and goes exclusive.
    ASSERT_EQ(quiesce(0, 12, SQLB_STATE_QUIESCE_RESET), 0);
    ASSERT_EQ(quiesce(0, 11, SQLB_STATE_QUIESCE_RESET), 0);
    // Table 10 still holds its share. It can go exclusive only because 11 and 12 have left: its
    // own entry does not stand in its way, those of others do.
    ASSERT_EQ(quiesce(SQLB_POOL_QUIESCED_EXCLUSIVE, 10), 0);
    EXPECT_EQ(stateOf(p), uint32_t(SQLB_POOL_QUIESCED_SHARE | SQLB_POOL_QUIESCED_EXCLUSIVE) & ~1u);
    // An exclusive quiesce keeps out even a share, which would have been accepted beside an
    // update.
    EXPECT_EQ(quiesce(SQLB_POOL_QUIESCED_SHARE, 11), SQLB_STATE_CONFLICT);
    // The list is bounded; the second reset lifts every quiesce.
    ASSERT_EQ(quiesce(0, 0, SQLB_STATE_QUIESCE_RESET_ALL), 0);
    // Each table number is new, so each call takes another place in the list until
    // SQLB_MAX_QUIESCERS are in use.
    for (uint16_t t = 1; t <= SQLB_MAX_QUIESCERS; ++t) ASSERT_EQ(quiesce(SQLB_POOL_QUIESCED_SHARE, t), 0);
    EXPECT_EQ(quiesce(SQLB_POOL_QUIESCED_SHARE, 99), SQLB_TOO_MANY_QUIESCERS);
    ASSERT_EQ(quiesce(0, 0, SQLB_STATE_QUIESCE_RESET_ALL), 0);
    EXPECT_EQ(stateOf(p), 0u);
}

// Load pending and delete pending name the table whose entry set them on a
// pool that had neither: a later entry of another table leaves that owner,
// the owner lasts (pools.tbl) while either bit is set and goes with both.
TEST_F(KvtPoolTest, LoadAndDeletePendingKeepTheTableThatSetThemAsTheirOwner) {
    const uint16_t p = createPool(smsPool("OWN"));
    // The table named in the entry is the one recorded if the change gives the pool an owner.
    const auto change = [&](uint32_t set, uint32_t operation, uint16_t table, uint32_t clear = 0) {
        SQLB_STATE_ENTRY e[] = {entry(p, set, operation, p, table, clear), end()};
        return sqlbTestSetDatapoolState(db_, e, 2);
    };
    // The pool of this test has id 0, so the owner's pool reads 0 both with and without an owner.
    // The table number is what tells Owner(p, 4) from none.
    const auto owner = [&] {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(db_, &p, 1, &s), 0);
        return std::pair<int, int>(s.pendingOwnerPool, s.pendingOwnerTable);
    };
    using Owner = std::pair<int, int>;
    EXPECT_EQ(owner(), Owner(0, 0));
    ASSERT_EQ(change(SQLB_POOL_BACKUP_PENDING, SQLB_STATE_SET, 4), 0);
    EXPECT_EQ(owner(), Owner(0, 0)) << "backup pending has no owner";
    ASSERT_EQ(change(SQLB_POOL_LOAD_PENDING, SQLB_STATE_SET, 4), 0);
    EXPECT_EQ(owner(), Owner(p, 4));
    // The pool already has load pending, so table 9 adds its bit without becoming the owner.
    ASSERT_EQ(change(SQLB_POOL_DELETE_PENDING, SQLB_STATE_SET, 9), 0);
    EXPECT_EQ(owner(), Owner(p, 4)) << "the first owner stays";
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(owner(), Owner(p, 4));
    // Clears one of the two bits. The owner may go only when neither is left, which the next clear
    // brings about.
    ASSERT_EQ(change(0, SQLB_STATE_CLEAR, 4, SQLB_POOL_LOAD_PENDING), 0);
    EXPECT_EQ(owner(), Owner(p, 4)) << "delete pending is still set";
    ASSERT_EQ(change(0, SQLB_STATE_CLEAR, 4, SQLB_POOL_DELETE_PENDING), 0);
    EXPECT_EQ(owner(), Owner(0, 0));
    // A refused request leaves no owner behind; a forced set records one.
    SQLB_STATE_ENTRY refused[] = {entry(p, SQLB_POOL_LOAD_PENDING, SQLB_STATE_SET, p, 7), entry(p, 0x400, SQLB_STATE_SET),
                                  end()};
    EXPECT_EQ(sqlbTestSetDatapoolState(db_, refused, 3), SQLB_STATE_REQUEST_NOT_VALID);
    EXPECT_EQ(owner(), Owner(0, 0));
    ASSERT_EQ(change(SQLB_POOL_DELETE_PENDING, SQLB_STATE_FORCE, 7), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(owner(), Owner(p, 7));
    // Backup pending was set at the start and never cleared. The forced set adds its bit and
    // leaves the others alone, since the entry clears none.
    EXPECT_EQ(stateOf(p), uint32_t(SQLB_POOL_BACKUP_PENDING | SQLB_POOL_DELETE_PENDING));
}

TEST_F(KvtPoolTest, AccessFollowsTheStatesThatKeepCallersOut) {
    const uint16_t p = createPool(smsPool("ACCESS"));
    struct Case {
        uint32_t state;
        int32_t access;
    };
    // Not every state shuts callers out: backup pending and rollforward in progress still let a
    // write through. The others each give the caller a code that tells why.
    const Case cases[] = {
        {.state = 0, .access = 0},
        {.state = SQLB_POOL_BACKUP_PENDING, .access = 0},
        {.state = SQLB_POOL_RESTORE_PENDING, .access = SQLB_POOL_NOT_RESTORED},
        {.state = SQLB_POOL_RESTORE_IN_PROGRESS, .access = SQLB_POOL_NOT_RESTORED},
        {.state = SQLB_POOL_ROLLFORWARD_PENDING, .access = SQLB_POOL_NOT_ROLLED_FORWARD},
        {.state = SQLB_POOL_DELETE_PENDING, .access = SQLB_POOL_BEING_DROPPED},
        {.state = SQLB_POOL_ROLLFORWARD_IN_PROGRESS, .access = 0},
    };
    // All the states in the table together. Used as the clear mask, it makes each case start
    // without what the one before it set.
    uint32_t all = 0;
    for (const Case& c : cases) all |= c.state;
    for (const Case& c : cases) {
        // The same bit is in both the clear and the set mask. The set has to win, or every case
        // would end with no state and an access of 0.
        SQLB_STATE_ENTRY e[] = {entry(p, c.state, SQLB_STATE_FORCE, 0, 0, all), end()};
        ASSERT_EQ(sqlbTestSetDatapoolState(db_, e, 2), 0);
        EXPECT_EQ(sqlbIsAllowed(db_, p, SQLB_ACCESS_WRITE), c.access) << std::hex << c.state;
    }
    EXPECT_EQ(sqlbIsAllowed(db_, 77, SQLB_ACCESS_WRITE), SQLB_POOL_NOT_FOUND);
}

TEST_F(KvtPoolTest, LsnsAndTrackingBitsLastAndThe0x40BitComesWithAPageWrite) {
    SQLB_POOL_DEF d = smsPool("TRACK");
    d.lifeLSN = lsn(0x1234);
    const uint16_t p = createPool(d);
    SQLP_LSN l{};
    ASSERT_EQ(sqlbGetPoolLifeLSN(db_, p, &l), 0);
    // An LSN is six bytes, and all of them are compared.
    EXPECT_EQ(std::memcmp(l.bytes, d.lifeLSN.bytes, 6), 0);
    const SQLP_LSN recovery = lsn(0x998877);
    ASSERT_EQ(sqlbSetPoolRecoveryLSN(db_, p, &recovery), 0);
    uint32_t flags = 99;
    // The third argument holds the bits to clear, the fourth those to set, and the flags returned
    // are those after the change.
    ASSERT_EQ(kvtStorageSetTracking(db_, p, 0, SQLB_TRACK_BACKUP_1 | SQLB_TRACK_BACKUP_3, &flags), 0);
    EXPECT_EQ(flags, uint32_t(SQLB_TRACK_BACKUP_1 | SQLB_TRACK_BACKUP_3));
    // A bit that is no tracking bit is refused instead of being stored.
    EXPECT_EQ(kvtStorageSetTracking(db_, p, 0, 0x1000, &flags), SQLB_REQUEST_NOT_VALID);
    SQLB_OBJECT_DESC o = object(db_, p, 4);
    ASSERT_EQ(sqlbCreateObject(&o, 0, db_), 0);
    Pages page(1, 4096);
    buildPage(page.page(), o, 0, 0, 7, 1);
    SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, 1, 0, 0, SQLB_UNIT_PAGES, page.data(), db_, SQLB_IO_WRITE_THROUGH, 0};
    // Nothing in this test sets SQLB_TRACK_PAGE_WRITTEN by a call; this write is what turns it on.
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    ASSERT_EQ(reopen(), 0);
    // The reopen gave the database a new handle, and the block still holds the old one. It has to
    // be replaced before w is used again below.
    w.globals = db_;
    ASSERT_EQ(sqlbGetPoolRecoveryLSN(db_, p, &l), 0);
    EXPECT_EQ(std::memcmp(l.bytes, recovery.bytes, 6), 0);
    ASSERT_EQ(kvtStorageSetTracking(db_, p, SQLB_TRACK_BACKUP_1, 0, &flags), 0);
    // Only the first backup's bit was cleared. The third's and the page-written bit, read after
    // the reopen, show that both were kept on disk.
    EXPECT_EQ(flags, uint32_t(SQLB_TRACK_PAGE_WRITTEN | SQLB_TRACK_BACKUP_3));
    // Cleared by a backup, set again by the next page write.
    ASSERT_EQ(kvtStorageSetTracking(db_, p, SQLB_TRACK_PAGE_WRITTEN, 0, &flags), 0);
    ASSERT_EQ(sqlbDirectWrite(&w), 0);
    // With both masks 0 the call changes nothing and only reads the flags.
    ASSERT_EQ(kvtStorageSetTracking(db_, p, 0, 0, &flags), 0);
    EXPECT_EQ(flags & SQLB_TRACK_PAGE_WRITTEN, uint32_t(SQLB_TRACK_PAGE_WRITTEN));
}

TEST_F(KvtPoolTest, FileTokensAreObjectIdsKeptInTheTableAndTakenBackWhenNoObjectCame) {
    const uint16_t p = createPool(smsPool("TOKENS"));
    // An existing object takes its id out of the tokens' range, so the first token is 3.
    SQLB_OBJECT_DESC taken = object(db_, p, 2);
    ASSERT_EQ(sqlbCreateObject(&taken, 0, db_), 0);
    uint16_t first = 0, second = 0, third = 0;
    ASSERT_EQ(sqlbGenFileToken(db_, p, &first), 0);
    ASSERT_EQ(sqlbGenFileToken(db_, p, &second), 0);
    EXPECT_EQ(first, 3) << "object 2 is in use";
    EXPECT_EQ(second, 4);
    // An object made under the second token's id. It decides which of the two tokens survives the
    // reopen.
    SQLB_OBJECT_DESC shadow = object(db_, p, second, SQLB_OBJ_INDEX);
    ASSERT_EQ(sqlbCreateObject(&shadow, 0, db_), 0);
    // A crash now: the token without an object comes back, the other stays.
    ASSERT_EQ(reopen(), 0);
    ASSERT_EQ(sqlbGenFileToken(db_, p, &third), 0);
    // Token 3 was taken back, but its id is not given out again; a reused id could be mistaken for
    // the file of its earlier holder.
    EXPECT_EQ(third, 5) << "the next id is kept";
    EXPECT_EQ(sqlbReleaseFileToken(db_, first, p), SQLB_REQUEST_NOT_VALID) << "taken back at the open";
    // Still valid after the reopen, because an object exists under its id.
    EXPECT_EQ(sqlbReleaseFileToken(db_, second, p), 0);
    EXPECT_EQ(sqlbReleaseFileToken(db_, third, p), 0);
    // All earlier tokens are released by now, so the full SQLB_MAX_TOKENS can be taken. One token
    // left over would make the last round fail.
    for (unsigned i = 0; i < SQLB_MAX_TOKENS; ++i) ASSERT_EQ(sqlbGenFileToken(db_, p, &first), 0);
    EXPECT_EQ(sqlbGenFileToken(db_, p, &first), SQLB_TABLESPACE_FULL);
}

TEST_F(KvtPoolTest, TheTableSpaceLatchIsHeldApartFromTheCallsAndADropWaitsForIt) {
    const uint16_t p = createPool(smsPool("LATCHED"));
    // Exclusive, so that the drop started below has to wait for it.
    ASSERT_EQ(sqlbLatchPool(db_, p, SQLO_LATCH_EXCLUSIVE), 0);
    // Its holder may use the pool's own calls: none of them takes it.
    uint16_t token = 0;
    EXPECT_EQ(sqlbGenFileToken(db_, p, &token), 0);
    EXPECT_EQ(sqlbReleaseFileToken(db_, token, p), 0);
    EXPECT_EQ(stateOf(p), 0u);
    // The conditional flag makes the call return a conflict at once. Without it this thread would
    // wait for a latch that it holds itself.
    EXPECT_EQ(sqlbLatchPool(db_, p, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL), SQLO_LATCH_CONFLICT);
    // Written by the other thread and read by this one while both run, so it has to be atomic.
    std::atomic<bool> dropped{false};
    std::thread dropper([&] {
        EXPECT_EQ(kvtStorageDropPool(db_, p), 0);
        dropped = true;
    });
    // The drop cannot end while the latch is held; it ends once it is free.
    SQLB_POOL_INFO info{};
    // A query works while the latch is held and a drop is waiting, and it still finds the pool.
    EXPECT_EQ(sqlbQryPool(db_, p, &info), 0);
    EXPECT_FALSE(dropped.load());
    // Has to come before the join: the dropper waits for this latch, and joining first would block
    // both threads for ever.
    EXPECT_EQ(sqlbUnlatchPool(db_, p), 0);
    dropper.join();
    EXPECT_TRUE(dropped.load());
    // The pool went with the drop, so its latch can no longer be taken or freed, and both calls
    // say that the pool is not found.
    EXPECT_EQ(sqlbLatchPool(db_, p, SQLO_LATCH_EXCLUSIVE), SQLB_POOL_NOT_FOUND);
    EXPECT_EQ(sqlbUnlatchPool(db_, p), SQLB_POOL_NOT_FOUND);
    EXPECT_EQ(sqlbLatchPool(nullptr, 0, SQLO_LATCH_EXCLUSIVE), SQLB_REQUEST_NOT_VALID);
}

TEST_F(KvtPoolTest, APoolTableWriteCutByACrashLeavesTheTableWhole) {
    const uint16_t p = createPool(smsPool("CRASH"));
    // The child opens the same database, and a database can be open only once.
    closeDatabase();
    const int status = zqtest::inChild([&] {
        SQLB_GLOBALS* db = nullptr;
        // The exit status tells the outcomes apart: 1 if the open failed, 2 if the change ran
        // through without meeting the kill point, and KVT_KILLPOINT_STATUS if it died there as
        // intended.
        if (kvtStorageOpen(dbFolder_.c_str(), &db) != 0) return 1;
        // Set after the open, so that the kill point meets the write of the state change and not
        // one the open might make.
        kvtKillPointSet("safewrite.rename", 1);
        SQLB_STATE_ENTRY e[] = {entry(p, SQLB_POOL_BACKUP_PENDING, SQLB_STATE_SET), end()};
        sqlbTestSetDatapoolState(db, e, 2);
        return 2;
    });
    EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
    // The child died without closing the database, and this open also shows that its lock did not
    // outlive it.
    ASSERT_EQ(kvtStorageOpen(dbFolder_.c_str(), &db_), 0) << "the table's checksum holds";
    // The child died before the new table took the old one's place, so the change is lost as a
    // whole and no half-written table is left.
    EXPECT_EQ(stateOf(p), 0u) << "as before the change";
}

}  // namespace
