// The image's table-space list and pool table restored into a harness
// database: the pool table's blocks come from the database's own
// pools.tbl, the list from its current table spaces, as a backup of it
// would hold them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "imagefixture.h"
#include "restorebuffer.h"
#include "restorefiles.h"
#include "restorepools.h"
#include "sqlb.h"
#include "sqlubufman.h"

namespace {

using imagefixture::Bytes;
using imagefixture::Piece;

// Stores the value low byte first whatever the host's byte order: 0x0102 becomes the bytes 02 01.
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Each test starts with a fresh database holding one SMS and one DMS table space besides those the
// harness made. feed queues image buffers on bm_.fullQ, then restoreList and restoreTable consume
// them in that order. Both work through bm_, and the table spaces they settle on are read from
// agent_.rst. TearDown releases what the restore left there.
class RestorePoolTable : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        globals_ = harness_->database().globals;
        sms_ = makePool("RPSMS", SQLB_POOL_SMS);
        dms_ = makePool("RPDMS", SQLB_POOL_DMS);
        agent_.rst.storage = globals_;
        bm_.agent = &agent_;
        char a[SQLO_QUEUE_NAME_SIZE], b[SQLO_QUEUE_NAME_SIZE], c[SQLO_QUEUE_NAME_SIZE];
        ASSERT_EQ(sqluCreateQueue(&bm_.fullQ, a), 0);
        ASSERT_EQ(sqluCreateQueue(&bm_.emptyQ, b), 0);
        ASSERT_EQ(sqluCreateQueue(&bm_.listenQ, c), 0);
        sqluMediaHeaderFields fields;
        sqluPutMediaHeader(fields, header_);
        bm_.mediaHeader = &header_;
        // The snapshot is taken after makePool, so current_ holds both test table spaces. It is
        // not refreshed later in a test.
        SQLB_POOL_INFO pools[64];
        ASSERT_EQ(sqlbQryPools(globals_, pools, 64, &poolCount_), 0);
        current_.assign(pools, pools + poolCount_);
    }
    void TearDown() override {
        (void)sqluDestroyQueue(&bm_.fullQ);
        (void)sqluDestroyQueue(&bm_.emptyQ);
        (void)sqluDestroyQueue(&bm_.listenQ);
        // Both lists are released here with delete[], so a test that installs its own list must
        // allocate it with new[] and must not free it.
        delete[] agent_.rst.pools;
        delete[] agent_.rst.savedPools;
        harness_.reset();
    }
    uint16_t makePool(const char* name, uint32_t kind) {
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "%s", name);
        def.kind = kind;
        def.pageSize = 4096;
        def.extentSize = 4;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "c%s", name);
        def.containers[0].pages = kind == SQLB_POOL_DMS ? 256 : 0;
        // The kind goes into the life LSN so that the two table spaces have different identities.
        // With equal ones, a match on the LSN could not tell them apart.
        def.lifeLSN.bytes[3] = uint8_t(kind + 1);
        uint16_t id = 0;
        EXPECT_EQ(kvtStorageCreatePool(globals_, &def, &id), 0);
        return id;
    }
    // A LIST.OF.DATA.POOLS entry of the level's size for a current pool.
    Bytes listEntry(const SQLB_POOL_INFO& p, uint16_t level, uint32_t pages) {
        // An entry is 72 bytes at level 0x900 and 48 at any other level given here, so three table
        // spaces take 216 or 144 bytes.
        const size_t size = level == 0x900 ? 72 : 48;
        Bytes e(size);
        std::memcpy(e.data(), p.name, 20);
        put16(e.data() + 20, p.poolId);
        SQLP_LSN lsn{};
        EXPECT_EQ(sqlbGetPoolLifeLSN(globals_, p.poolId, &lsn), 0);
        // The first four LSN bytes are read as one big-endian number and stored low byte first: 01
        // 02 03 04 becomes 0x01020304 and lies at +32 as 04 03 02 01. Byte 0 is widened first
        // because a value of 0x80 or more shifted by 24 does not fit an int.
        put32(e.data() + 32, uint32_t(lsn.bytes[0]) << 24 | lsn.bytes[1] << 16 | lsn.bytes[2] << 8 | lsn.bytes[3]);
        put16(e.data() + 36, uint16_t(lsn.bytes[4] << 8 | lsn.bytes[5]));
        put32(e.data() + (level == 0x900 ? 64 : 40), pages);
        return e;
    }
    // Entries follow the order of ids, not that of current_, and an id with no current table space
    // adds nothing. The page count is 100 plus the id, so table space 2 gets 102 and a test can
    // tell whose count it reads.
    Bytes listOf(const std::vector<uint16_t>& ids, uint16_t level = 0xA00) {
        Bytes all;
        for (uint16_t id : ids)
            for (const auto& p : current_)
                if (p.poolId == id) {
                    const Bytes e = listEntry(p, level, 100 + id);
                    all.insert(all.end(), e.begin(), e.end());
                }
        return all;
    }
    // The database's own block of a pool id (65536 bytes).
    Bytes block(uint16_t id) {
        SQLB_PTF_HANDLE* h = nullptr;
        EXPECT_EQ(sqlbOpenPTF(1, 0, globals_, &h), 0);
        Bytes b(SQLB_POOL_BLOCK_SIZE);
        // A block lies at its pool id times the block size, so id 2 starts at byte 131072. The id
        // is widened first because the product passes 31 bits from id 32768 on.
        EXPECT_EQ(sqlbReadPoolAsBlk(h, uint64_t(id) * SQLB_POOL_BLOCK_SIZE, SQLB_POOL_BLOCK_SIZE, b.data()), 0);
        EXPECT_EQ(sqlbClosePTF(h), 0);
        return b;
    }
    // Feeds a list section and a pool table section of the given blocks.
    void feed(const Bytes& list, const std::vector<Bytes>& blocks) {
        // The list is one whole piece. The blocks are pieces of a single table object: each
        // carries the size of the whole table and its own offset, so with four blocks the third
        // has size 262144 and position 131072. The position comes from the index in the vector,
        // not from the pool id inside the block.
        std::vector<Piece> pieces;
        pieces.push_back({.type = 9, .name = "LIST.OF.DATA.POOLS", .size = uint32_t(list.size()), .data = list});
        for (size_t i = 0; i < blocks.size(); ++i)
            pieces.push_back({.type = 11, .name = "DATA.POOL.TABLE", .size = uint32_t(blocks.size() * SQLB_POOL_BLOCK_SIZE),
                              .position = uint32_t(i * SQLB_POOL_BLOCK_SIZE), .data = blocks[i]});
        for (const Bytes& buffer : imagefixture::pieceBuffers(SQLB_POOL_BLOCK_SIZE + 4096, pieces)) {
            // The queue record carries only a pointer, so the bytes and the buffer descriptor are
            // kept in fixture members that outlive this call. Growing areas_ moves its elements,
            // and the pointer taken below relies on that move leaving their storage in place.
            auto& area = areas_.emplace_back(buffer);
            auto& x = buffers_.emplace_back(std::make_unique<SQLU_XFER_BUFFER>());
            x->size = x->used = uint32_t(area.size());
            x->data = area.data();
            SQLU_BUF_ADDR_MSG record{};
            record.head.length = sizeof record;
            record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
            record.buffer = x.get();
            // A failed ASSERT in a helper returns from the helper only; the calling test goes on
            // with fewer buffers queued.
            ASSERT_EQ(sqluWriteBufAddr(&bm_.fullQ, &record, nullptr), 0);
        }
        bm_.rst.imageTransferSize = SQLB_POOL_BLOCK_SIZE + 4096;
    }
    // Moves to the next object in the queued buffers, then restores it as the list. It has to run
    // before restoreTable because feed queues the list first. A nonzero code from either step is
    // returned as it is.
    int32_t restoreList() {
        if (const int32_t code = sqludGetNextObject(&bm_)) return code;
        return sqludRestorePoolList(&bm_);
    }
    int32_t restoreTable() {
        if (const int32_t code = sqludGetNextObject(&bm_)) return code;
        return sqludRestorePoolTable(&bm_);
    }
    // The result is indexed by pool id, which lets tests write blocks[dms_]. Ids that no table
    // space uses are read as well: with ids 0, 1 and 4 there are five blocks.
    std::vector<Bytes> allBlocks() {
        uint16_t highest = 0;
        for (const auto& p : current_) highest = std::max(highest, p.poolId);
        std::vector<Bytes> blocks;
        for (uint16_t id = 0; id <= highest; ++id) blocks.push_back(block(id));
        return blocks;
    }
    // List entries hold the pool id as a signed 16-bit number. Without the cast an id such as
    // 0xFFFF would compare as -1 and never equal the unsigned argument.
    const SQLU_POOL_LIST_ENTRY* entryOf(uint16_t id) const {
        for (uint32_t i = 0; i < agent_.rst.poolCount; ++i)
            if (uint16_t(agent_.rst.pools[i].poolId) == id) return &agent_.rst.pools[i];
        return nullptr;
    }
    zqtest::ScratchFolder scratch_{"restorepools"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    SQLB_GLOBALS* globals_ = nullptr;
    uint16_t sms_ = 0, dms_ = 0;
    uint32_t poolCount_ = 0;
    std::vector<SQLB_POOL_INFO> current_;
    SQLU_MEDIA_HEADER header_{};
    SQLU_BAGT_CB agent_;
    SQLU_BUFMAN_CB bm_;
    std::vector<Bytes> areas_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
};

TEST_F(RestorePoolTable, ALevel900ListOfThreeTableSpacesIs216Bytes) {
    const Bytes list = listOf({0, sms_, dms_}, 0x900);
    ASSERT_EQ(list.size(), 216u);
    EXPECT_EQ(sqluPoolListCount(216, 0x900), 3);
    // The level has to be set before the list is read because the entry size depends on it: 216
    // bytes are three entries of 72 but four and a half of 48.
    bm_.rst.level = 0x900;
    feed(list, {});
    ASSERT_EQ(restoreList(), 0) << bm_.errorRecord.ca.sqlcode;
    ASSERT_EQ(agent_.rst.poolCount, 3u);
    EXPECT_EQ(agent_.rst.pools[2].poolId, int16_t(dms_));
    EXPECT_EQ(agent_.rst.pools[2].value5, 100u + dms_) << "the page count at +64";
    EXPECT_EQ(agent_.rst.savedCount, 3u);
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestorePoolTable, DatabaseRestoreTakesEveryBlockAndTheImagePages) {
    std::vector<uint16_t> ids;
    for (const auto& p : current_) ids.push_back(p.poolId);
    std::vector<Bytes> blocks = allBlocks();
    // The list entry gives this table space 100 plus its id as page count and its block now says
    // 77, so the final value shows which of the two was used.
    put32(blocks[dms_].data() + 1040, 77);
    // The checksum at +4 lies within the 1288 bytes it covers. It is computed with that field zero
    // and stored afterwards; without this the changed block would no longer match its checksum.
    put32(blocks[dms_].data() + 4, 0);
    put32(blocks[dms_].data() + 4, sqlbCheckSum(blocks[dms_].data(), 1288));
    feed(listOf(ids), blocks);
    ASSERT_EQ(restoreList(), 0) << bm_.errorRecord.ca.sqlcode;
    ASSERT_EQ(restoreTable(), 0) << bm_.errorRecord.ca.sqlcode;
    ASSERT_NE(entryOf(dms_), nullptr);
    EXPECT_EQ(entryOf(dms_)->pagesInImage, 77u);
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestorePoolTable, ATableSpaceRenamedAfterTheBackupKeepsItsCurrentName) {
    agent_.restore.restoreType = 4;
    std::vector<Bytes> blocks = allBlocks();
    // The image's block carries the name the table space had at backup time.
    Bytes& old = blocks[sms_];
    // The whole 20-byte name field is cleared first, so no rest of the current name follows the
    // shorter text and it ends in a zero. Only the block gets the old name; the list entry is
    // still built from the current one.
    std::memset(old.data() + 10, 0, 20);
    std::memcpy(old.data() + 10, "OLDNAME", 7);
    put32(old.data() + 4, 0);
    put32(old.data() + 4, sqlbCheckSum(old.data(), 1288));
    feed(listOf({sms_}), blocks);
    ASSERT_EQ(restoreList(), 0) << bm_.errorRecord.ca.sqlcode;
    ASSERT_EQ(restoreTable(), 0) << bm_.errorRecord.ca.sqlcode;
    char name[20] = {};
    ASSERT_EQ(sqlbGetPoolName(sms_, name, globals_), 0);
    EXPECT_STREQ(name, "RPSMS");
    // The pool table on disk passes its checks when the database opens again.
    harness_->crash();
    ASSERT_EQ(harness_->openCode(), 0);
    // The globals pointer taken in SetUp belongs to the database before the crash, so it is
    // fetched again before block uses it.
    globals_ = harness_->database().globals;
    const Bytes now = block(sms_);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.data() + 10)), "RPSMS");
    // The checksum is recomputed on a copy, since its field has to be zero during the sum while
    // the stored value is still needed for the comparison.
    uint8_t copy[1288];
    std::memcpy(copy, now.data(), sizeof copy);
    put32(copy + 4, 0);
    uint32_t stored = 0;
    std::memcpy(&stored, now.data() + 4, 4);
    EXPECT_EQ(sqlbCheckSum(copy, 1288), stored);
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestorePoolTable, ADatabaseRestoreOfATableSpaceImageListsTheOthersAsAbsent) {
    sqluMediaHeaderFields fields;
    fields.imageKind = 3;
    // header_ is rewritten in place. bm_.mediaHeader already points to it, so nothing has to be
    // set again.
    sqluPutMediaHeader(fields, header_);
    std::vector<Bytes> blocks = allBlocks();
    // The image holds one table space: the other positions are sound blocks of no pool.
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i == dms_) continue;
        // Everything after the first four bytes is cleared, then the id 0xFFFF and a matching
        // checksum are put in. A block without a valid checksum could be refused for that reason
        // and would not test the absent case.
        std::fill(blocks[i].begin() + 4, blocks[i].end(), 0);  // the marker kept
        put16(blocks[i].data() + 8, 0xFFFF);
        put32(blocks[i].data() + 4, 0);
        put32(blocks[i].data() + 4, sqlbCheckSum(blocks[i].data(), 1288));
    }
    feed(listOf({dms_}), blocks);
    ASSERT_EQ(restoreList(), 0) << bm_.errorRecord.ca.sqlcode;
    const int32_t code = restoreTable();
    // The token text is cut by its length field and the module name by its fixed 8 bytes, as
    // neither is sure to end in a zero.
    ASSERT_EQ(code, 0) << std::string(bm_.errorRecord.ca.sqlerrmc, size_t(bm_.errorRecord.ca.sqlerrml)) << " " << std::string(bm_.errorRecord.ca.sqlerrp, 8);
    // The image's list names one table space, yet the result has an entry for every current one.
    // The added entries carry state1 1 and the restored one 0.
    ASSERT_EQ(agent_.rst.poolCount, poolCount_);
    for (const auto& p : current_) {
        const SQLU_POOL_LIST_ENTRY* e = entryOf(p.poolId);
        ASSERT_NE(e, nullptr) << p.poolId;
        EXPECT_EQ(e->state1, p.poolId == dms_ ? 0 : 1) << p.name;
    }
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestorePoolTable, BlocksOutOfOrderAre2530) {
    std::vector<Bytes> blocks = allBlocks();
    // Both blocks stay intact with valid checksums. Only their places change, so the block at the
    // SMS position carries the DMS id and the refusal can come only from the order.
    std::swap(blocks[sms_], blocks[dms_]);
    std::vector<uint16_t> ids;
    for (const auto& p : current_) ids.push_back(p.poolId);
    feed(listOf(ids), blocks);
    ASSERT_EQ(restoreList(), 0);
    EXPECT_EQ(restoreTable(), -2530);
    EXPECT_EQ(bm_.errorRecord.ca.sqlcode, -2530);
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestorePoolTable, ANamedTableSpaceNotInTheImage) {
    agent_.restore.restoreType = 4;
    agent_.rst.listGiven = 1;
    agent_.rst.poolCount = 1;
    // A list given by the caller exists before the image's list is read. It is allocated with
    // new[] because TearDown releases it.
    agent_.rst.pools = new SQLU_POOL_LIST_ENTRY[1]{};
    std::strcpy(agent_.rst.pools[0].name, "RPSMS");
    agent_.rst.pools[0].poolId = int16_t(sms_);
    agent_.rst.pools[0].value3 = 0x12345;  // an identity the image does not hold
    feed(listOf({dms_}), allBlocks());
    ASSERT_EQ(restoreList(), 0) << bm_.errorRecord.ca.sqlcode;
    // The entry stays in the list but loses its pool id, and both the entry and the restore as a
    // whole are marked as not restored.
    EXPECT_EQ(uint16_t(agent_.rst.pools[0].poolId), 0xFFFF);
    EXPECT_EQ(agent_.rst.pools[0].notRestored, 1);
    EXPECT_EQ(agent_.rst.notAllRestored, 1);
    EXPECT_EQ(restoreTable(), -2549) << "none of the named table spaces is in the image";
    (void)sqludReturnBuffer(&bm_);
}

TEST_F(RestorePoolTable, AListOfAnotherKindOrNotWholeEntriesIsRefused) {
    // The size is that of one valid entry, so the object type, 10 where feed uses 9 for a list, is
    // what sets this piece apart.
    std::vector<Piece> pieces = {{.type = 10, .name = "X", .size = 48, .data = Bytes(48)}};
    for (const Bytes& b : imagefixture::pieceBuffers(32768, pieces)) areas_.push_back(b);
    auto& x = buffers_.emplace_back(std::make_unique<SQLU_XFER_BUFFER>());
    x->size = x->used = uint32_t(areas_.back().size());
    x->data = areas_.back().data();
    SQLU_BUF_ADDR_MSG record{};
    record.head.length = sizeof record;
    record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    record.buffer = x.get();
    ASSERT_EQ(sqluWriteBufAddr(&bm_.fullQ, &record, nullptr), 0);
    EXPECT_EQ(restoreList(), -2530);
    (void)sqludReturnBuffer(&bm_);
    // The second case runs on a new manager, so the position reached in the refused object does
    // not carry over. Only the agent, rst, the three queues and compr are taken across. It is
    // swapped into bm_ because feed and restoreList work on that member.
    SQLU_BUFMAN_CB other;
    other.agent = &agent_;
    other.rst = bm_.rst;
    other.fullQ = bm_.fullQ, other.emptyQ = bm_.emptyQ, other.listenQ = bm_.listenQ;
    other.compr = bm_.compr;
    std::swap(other, bm_);
    feed(Bytes(50), {});
    EXPECT_EQ(restoreList(), -2054) << "50 bytes are not whole entries";
    (void)sqludReturnBuffer(&bm_);
    // Both managers hold the same three queue handles. After swapping back, TearDown destroys them
    // once, through the original bm_.
    std::swap(other, bm_);
}

TEST_F(RestorePoolTable, AChainInProgressKeepsEveryTableSpaceOfTheChain) {
    // The ".BRI" names the SMS and the DMS table space; this incremental
    // table-space image holds the DMS one.
    agent_.restore.restoreType = 4;
    agent_.restore.incrementalBits = 0x10;
    // The chain is set up in memory as if a ".BRI" file had been read, so no file is needed.
    agent_.rst.found = 1;
    SQLUD_BRI_ENTRY* chain = new SQLUD_BRI_ENTRY[2];
    for (int i = 0; i < 2; ++i) {
        const uint16_t id = i == 0 ? sms_ : dms_;
        chain[i].poolId = id;
        SQLP_LSN lsn{};
        ASSERT_EQ(sqlbGetPoolLifeLSN(globals_, id, &lsn), 0);
        // The life LSN is split into the two parts a chain entry keeps, so each entry has the
        // identity of the real table space.
        sqludLsnParts(lsn.bytes, &chain[i].lsnLow, &chain[i].lsnHigh);
        chain[i].firstImage = 1;
    }
    agent_.rst.briEntries = chain;
    agent_.rst.briCount = 2;
    agent_.rst.briHeader.restoreTime = 1798000000;
    // Only the DMS table space is listed, so an entry for the SMS one can come only from the
    // chain.
    feed(listOf({dms_}), allBlocks());
    ASSERT_EQ(restoreList(), 0) << bm_.errorRecord.ca.sqlcode;
    EXPECT_EQ(agent_.rst.restoreTime, 1798000000u) << "the chain's restore time is taken over";
    ASSERT_EQ(restoreTable(), 0) << bm_.errorRecord.ca.sqlcode;
    const SQLU_POOL_LIST_ENTRY* kept = entryOf(sms_);
    ASSERT_NE(kept, nullptr) << "the chain's other table space is listed";
    EXPECT_EQ(kept->notRestored, 1);
    EXPECT_EQ(kept->state2, 1) << "handled through the chain";
    EXPECT_STREQ(kept->name, "RPSMS");
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(chain[i].link, nullptr);
        EXPECT_EQ(uint16_t(chain[i].link->poolId), chain[i].poolId) << "linked both ways";
        EXPECT_EQ(chain[i].link->chainEntry, &chain[i]);
    }
    // The test owns the array. The agent's pointer and count are cleared before it is freed so
    // that nothing later follows them.
    agent_.rst.briEntries = nullptr;
    agent_.rst.briCount = 0;
    delete[] chain;
    (void)sqludReturnBuffer(&bm_);
}

}  // namespace
