// The LOB manager: values of any length written and read back through their
// descriptors, holes as real sparse regions of the object's file (found
// again by the backup's region walk), blocks a unit frees kept until it
// ends, damaged descriptors and pages refused, the load's slots.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <numeric>
#include <set>

#include "LogTestSupport.h"
#include "bitmaps.h"
#include "lobformat.h"
#include "sqldlob.h"

namespace {

using dmtest::agent;
using dmtest::Bytes;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + i / 1024);
    return b;
}

// Whether the folder's file system keeps holes (SEEK_HOLE finds one).
bool keepsHoles(const std::string& folder) {
    const std::string path = folder + "/hole.probe";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char byte = 1;
    const bool written = ::pwrite(fd, &byte, 1, 1 << 20) == 1;
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    ::close(fd);
    ::unlink(path.c_str());
    return written && hole == 0;
}

// A table of the fixture's and a LOB work area over it.
class LobTest {
public:
    uint8_t descriptor[SQLD_LOB_DESCRIPTOR_SIZE] = {};
    SQLDX_LOB_WORKAREA area{};

    int create(const Bytes& value, uint32_t options = 0, int who = 0) {
        area.agent = agent(who);
        return sqldxCreateLob(&area, SQLD_STORE_NEW, 1, uint32_t(value.size()), uint32_t(value.size()),
                              value.data(), options, descriptor);
    }
    Bytes read(const uint8_t* d = nullptr) {
        uint32_t length = 0;
        EXPECT_EQ(sqldxDescriptorLength(d ? d : descriptor, &length, nullptr), 0);
        Bytes back(length, 0xEE);
        EXPECT_EQ(sqldxReadLob(&area, d ? d : descriptor, 0, length, back.data()), 0);
        return back;
    }
    uint32_t firstBlock(const uint8_t* d = nullptr) {
        uint32_t block = 0;
        std::memcpy(&block, (d ? d : descriptor) + 12, 4);
        return block;
    }
};

class KvtLobTest : public dmtest::DmTest, public LobTest {
protected:
    void SetUp() override {
        DmTest::SetUp();
        table_ = &makeTable(dmtest::peopleTable());
        ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &area), 0);
    }
    void TearDown() override {
        sqldxTermWorkArea(&area);
        kvtLobSetLoadCallbacks(nullptr);
        DmTest::TearDown();
    }
    std::string lobFile() const {
        for (const auto& f : std::filesystem::recursive_directory_iterator(dbFolder_))
            if (f.path().extension() == ".LOB") return f.path().string();
        return {};
    }
    // The regions sqldx_read_LOB_file reports, in 1 KB units.
    std::vector<std::pair<int64_t, int64_t>> regions() {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (int64_t start = 0; out.size() < 100;) {
            int64_t length = 0;
            EXPECT_EQ(sqldx_read_LOB_file(agent(0), &table_->tcb, &start, &length), 0);
            if (start < 0) break;
            out.emplace_back(start, length);
            start += length;
        }
        return out;
    }

    dmtest::RowTable* table_ = nullptr;
};

TEST_F(KvtLobTest, AValueWithAHoleReadsBackWithZerosAndTakesNoBlocksThere) {
    if (!keepsHoles(dbFolder_)) GTEST_SKIP() << "the test folder's file system keeps no holes (SEEK_HOLE)";
    const Bytes head = pattern(100000, 1), tail = pattern(50000, 9);
    ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_NEW, 1, uint32_t(head.size()), 300000, head.data(), 0, descriptor), 0);
    ASSERT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 1, 150000, nullptr, descriptor), 0);
    ASSERT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 1, uint32_t(tail.size()), tail.data(), descriptor), 0);
    ASSERT_EQ(sqldFlushTable(&table_->tcb), 0);

    Bytes want = head;
    want.resize(250000, 0);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_TRUE(read() == want);
    struct stat st {};
    ASSERT_EQ(::stat(lobFile().c_str(), &st), 0);
    EXPECT_LT(uint64_t(st.st_blocks) * 512, 300000u) << "the hole takes disk blocks";
    const auto found = regions();
    ASSERT_EQ(found.size(), 2u);
    // The first region holds the header page and the head, the second the tail.
    EXPECT_EQ(found[0].first, 0);
    EXPECT_GE(found[0].second * 1024, 4096 + 100000);
    EXPECT_LE((found[1].first - 4) * 1024, 250000);
    EXPECT_GE((found[1].first + found[1].second - 4) * 1024, 300000);
    // An append past the value's length is refused.
    EXPECT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 1, 1, tail.data(), descriptor), SQLD_LOB_PAST_LENGTH);
}

TEST_F(KvtLobTest, AValueOfZerosIsDataNotAHole) {
    if (!keepsHoles(dbFolder_)) GTEST_SKIP() << "the test folder's file system keeps no holes (SEEK_HOLE)";
    ASSERT_EQ(create(Bytes(64 * 1024, 0)), 0);
    ASSERT_EQ(sqldFlushTable(&table_->tcb), 0);
    const auto found = regions();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second, 4 + 64);
    EXPECT_TRUE(read() == Bytes(64 * 1024, 0));
}

TEST_F(KvtLobTest, ValuesOfEveryEdgeLengthRoundTrip) {
    for (uint32_t options : {0u, uint32_t(SQLD_LOB_COMPACT), uint32_t(SQLD_LOB_LOGGED)}) {
        for (size_t n : {0u, 1u, 1023u, 1024u, 1025u, 4095u, 2u << 20}) {
            SCOPED_TRACE(std::to_string(n) + " bytes, options " + std::to_string(options));
            const Bytes value = pattern(n, uint8_t(n));
            ASSERT_EQ(create(value, options), 0);
            uint32_t length = 99;
            int empty = -1;
            ASSERT_EQ(sqldxDescriptorLength(descriptor, &length, &empty), 0);
            EXPECT_EQ(length, n);
            EXPECT_EQ(empty, n == 0 ? 1 : 0);
            EXPECT_EQ(descriptor[22], SQLD_LOB_DESCRIPTOR_SIZE);
            EXPECT_TRUE(read() == value);
        }
    }
    // The empty value is the system default area's empty descriptor.
    ASSERT_EQ(create({}), 0);
    EXPECT_EQ(std::memcmp(descriptor, sqldSystemDefaults() + SQLD_DEFAULT_LOB + 4, SQLD_LOB_DESCRIPTOR_SIZE), 0);
}

TEST_F(KvtLobTest, PiecesOfAnyLengthMakeOneValueAndAPartReadsAlone) {
    const Bytes value = pattern(3 * 131072 + 777, 5);
    ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_NEW, 2, 1000, uint32_t(value.size()), value.data(), 0, descriptor), 0);
    size_t at = 1000;
    for (size_t piece : {24u, 131072u, 1u, 131072u}) {
        ASSERT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 2, uint32_t(piece), value.data() + at, descriptor), 0);
        at += piece;
    }
    ASSERT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 2, uint32_t(value.size() - at), value.data() + at, descriptor), 0);
    EXPECT_TRUE(read() == value);
    Bytes part(5000);
    ASSERT_EQ(sqldxReadLob(&area, descriptor, 130000, 5000, part.data()), 0);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), value.begin() + 130000));
    EXPECT_EQ(sqldxReadLob(&area, descriptor, uint32_t(value.size()) - 10, 11, part.data()), SQLD_LOB_PAST_LENGTH);
}

// However long a value, its read is the LOB manager's, not a backup's scan:
// the plain direct path, never the system's read-ahead.
TEST_F(KvtLobTest, AMegabyteValueReadsByThePlainDirectPath) {
    const Bytes value = pattern(1 << 20, 3);
    ASSERT_EQ(create(value), 0);
    SQLB_STORAGE_STATS before{}, after{};
    ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
    EXPECT_TRUE(read() == value);
    ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
    EXPECT_EQ(after.scanReads, before.scanReads);
}

TEST_F(KvtLobTest, ADeletedValuesBlocksAreTakenAgainAndTheRestStaysIntact) {
    const Bytes a = pattern(10000, 1), b = pattern(20000, 2);
    ASSERT_EQ(create(a, SQLD_LOB_COMPACT), 0);
    uint8_t first[SQLD_LOB_DESCRIPTOR_SIZE];
    std::memcpy(first, descriptor, sizeof first);
    ASSERT_EQ(create(b), 0);
    uint8_t second[SQLD_LOB_DESCRIPTOR_SIZE];
    std::memcpy(second, descriptor, sizeof second);
    ASSERT_EQ(sqldxLobDelete(&area, first), 0);
    ASSERT_EQ(create(pattern(9000, 3), SQLD_LOB_COMPACT), 0);
    EXPECT_EQ(firstBlock(), firstBlock(first)) << "without a unit of work the blocks are free at once";
    EXPECT_TRUE(read(second) == b);
    uint32_t free = 0;
    ASSERT_EQ(sqldxFindFreeSpace(&area, 4, &free), 0);
    EXPECT_GE(free, firstBlock(second) + 32);
}

TEST_F(KvtLobTest, DamagedDescriptorsAreRefusedBeforeAnyRead) {
    ASSERT_EQ(create(pattern(5000, 4)), 0);
    for (int at : {0, 1, 8, 12, 16, 20, 22}) {
        SCOPED_TRACE("byte " + std::to_string(at));
        uint8_t bad[SQLD_LOB_DESCRIPTOR_SIZE];
        std::memcpy(bad, descriptor, sizeof bad);
        bad[at] ^= 0x40;
        Bytes out(8192);
        EXPECT_EQ(sqldxReadLob(&area, bad, 0, 1, out.data()), SQLD_BAD_LOB_DESCRIPTOR);
        EXPECT_EQ(sqldxLobDelete(&area, bad), SQLD_BAD_LOB_DESCRIPTOR);
    }
    EXPECT_TRUE(read() == pattern(5000, 4));
}

TEST_F(KvtLobTest, AnAllocationObjectOfAnotherVersionIsADamagedObject) {
    SQLB_FIX_REQUEST fix = kvtstoragetest::fixRequest(db_, table_->tcb.lobAllocDesc, 0, SQLB_FIX_EXCLUSIVE);
    ASSERT_EQ(sqlbfix(&fix), 0);
    uint8_t* body = kvtstoragetest::bytes(fix.page) + SQLB_PAGE_HEADER_SIZE;
    const uint32_t later = SQLD_LOB_VERSION + 1;
    std::memcpy(body + 4, &later, 4);
    ASSERT_EQ(sqlbufix(&fix, SQLB_UNFIX_DIRTY, SQLB_UNFIX_RELEASE), 0);
    EXPECT_EQ(create(pattern(100, 1)), SQLD_BAD_LOB_OBJECT);
    SQLDX_LOB_WORKAREA again{};
    EXPECT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &again), SQLD_BAD_LOB_OBJECT);
    sqldxTermWorkArea(&again);
}

TEST_F(KvtLobTest, TheLoadsStoreModeWritesThroughItsSlot) {
    const Bytes value = pattern(3000, 6);
    ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_LOAD, 1, 3000, 3000, value.data(), 0, descriptor),
              SQLD_LOAD_CALLBACK_MISSING);
    static std::vector<std::pair<uint32_t, Bytes>> writes;
    writes.clear();
    KVT_LOB_LOAD_CALLBACKS cb{};
    cb.writeLob = [](SQLDX_LOB_WORKAREA*, uint32_t block, uint32_t length, const void* data) {
        const auto* p = static_cast<const uint8_t*>(data);
        writes.emplace_back(block, Bytes(p, p + length));
        return 0;
    };
    kvtLobSetLoadCallbacks(&cb);
    ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_LOAD, 1, 3000, 3000, value.data(), 0, descriptor), 0);
    Bytes seen;
    for (const auto& [block, bytes] : writes) {
        EXPECT_EQ(block, firstBlock() + seen.size() / 1024);
        seen.insert(seen.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(seen.size(), 3072u);
    EXPECT_TRUE(std::equal(value.begin(), value.end(), seen.begin()));
}

// A DMS pool's containers hold the objects in extents: a value with a hole
// reads back the same, the extents past the hole never taken.
class KvtLobDmsTest : public KvtLobTest {
protected:
    SQLB_POOL_DEF poolDef() override { return kvtstoragetest::dmsPool("USERS", 4096); }
};

TEST_F(KvtLobDmsTest, AValueWithAHoleAndValuesOfEdgeLengthsReadBack) {
    const Bytes head = pattern(100000, 1), tail = pattern(50000, 9);
    ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_NEW, 1, uint32_t(head.size()), 300000, head.data(), 0, descriptor), 0);
    ASSERT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 1, 150000, nullptr, descriptor), 0);
    ASSERT_EQ(sqldxAppendLob(&area, SQLD_STORE_NEW, 1, uint32_t(tail.size()), tail.data(), descriptor), 0);
    Bytes want = head;
    want.resize(250000, 0);
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_TRUE(read() == want);
    for (size_t n : {1u, 1023u, 1025u, 2u << 20}) {
        const Bytes value = pattern(n, uint8_t(n));
        ASSERT_EQ(create(value), 0);
        EXPECT_TRUE(read() == value) << n;
    }
}

TEST(KvtLobChunks, APieceListStreamsInChunksOfAtLeast4096AndAtMost131072Bytes) {
    const struct {
        uint64_t total;
        uint32_t sizeWord;
        uint32_t chunk;
    } cases[] = {
        {1u << 30, 1u << 20, 131072},  // the most
        {10000, 1u << 20, 30000},      // three times the total
        {1u << 30, 8192 + 512, 8192},  // the size word less 512, in 4096s
        {1u << 30, 4600, 4096},        // would round to 0
        {1u << 30, 100, 4096},         // would go below 0
        {100, 1u << 20, 4096},         // a small total
    };
    for (const auto& c : cases) EXPECT_EQ(sqldxPieceChunk(c.total, c.sizeWord), c.chunk) << c.total << " " << c.sizeWord;
}

// The blocks a table's allocation pages hold in use (those a unit freed
// and that has ended are free: after a restart every unit has).
std::set<uint64_t> blocksInUse(SQLB_GLOBALS* db, const SQLB_OBJECT_DESC& o) {
    std::set<uint64_t> in;
    SQLB_FIX_REQUEST fix = kvtstoragetest::fixRequest(db, o, 0, SQLB_FIX_SHARED);
    EXPECT_EQ(sqlbfix(&fix), 0);
    kvt::lob::LobControl c;
    EXPECT_EQ(kvt::lob::decodeControl(kvtstoragetest::bytes(fix.page) + SQLB_PAGE_HEADER_SIZE, o.pageSize, c), 0);
    sqlbufix(&fix, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
    const kvt::lob::BitmapGeometry g = kvt::lob::bitmapGeometry(o.pageSize);
    for (uint32_t page = 1; kvt::lob::firstBlockOf(g, page) < c.blocks(); ++page) {
        fix = kvtstoragetest::fixRequest(db, o, page, SQLB_FIX_SHARED);
        EXPECT_EQ(sqlbfix(&fix), 0);
        const uint8_t* body = kvtstoragetest::bytes(fix.page) + SQLB_PAGE_HEADER_SIZE;
        kvt::lob::BitmapHeader h;
        EXPECT_EQ(kvt::lob::decodeBitmapHeader(body, g, page, h), 0);
        const uint8_t* used = body + kvt::lob::kBitmapHeader;
        const uint8_t* freed = used + g.mapBytes;
        for (uint32_t i = 0; i < g.blocksPerPage; ++i)
            if (kvt::lob::bitAt(used, i) && !(h.freeingUnit && kvt::lob::bitAt(freed, i)))
                in.insert(kvt::lob::firstBlockOf(g, page) + i);
        sqlbufix(&fix, SQLB_UNFIX_CLEAN, SQLB_UNFIX_RELEASE);
    }
    return in;
}

// The blocks a descriptor names.
std::set<uint64_t> blocksOf(const uint8_t* d) {
    uint32_t first = 0, blocks = 0;
    std::memcpy(&first, d + 12, 4);
    std::memcpy(&blocks, d + 16, 4);
    std::set<uint64_t> out;
    for (uint32_t i = 0; i < blocks; ++i) out.insert(first + i);
    return out;
}

// Under units of work: the blocks a unit frees are not taken again before
// it ends, so its rollback finds the value as it was.
class KvtLobUnitTest : public logtest::LogTest, public LobTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        table_ = &makeTable(dmtest::peopleTable());
        ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &area), 0);
    }
    void TearDown() override {
        sqldxTermWorkArea(&area);
        LogTest::TearDown();
    }
    dmtest::RowTable* table_ = nullptr;
};

TEST_F(KvtLobUnitTest, ARolledBackDeleteLeavesTheValueAndItsBlocks) {
    const Bytes a = pattern(20000, 1);
    ASSERT_EQ(create(a, SQLD_LOB_COMPACT), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    uint8_t kept[SQLD_LOB_DESCRIPTOR_SIZE];
    std::memcpy(kept, descriptor, sizeof kept);

    ASSERT_EQ(sqldxLobDelete(&area, kept), 0);
    ASSERT_EQ(create(pattern(20000, 2), SQLD_LOB_COMPACT), 0);
    EXPECT_NE(firstBlock(), firstBlock(kept)) << "a unit's freed blocks are taken again only after it ends";
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_TRUE(read(kept) == a);

    ASSERT_EQ(sqldxLobDelete(&area, kept), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    ASSERT_EQ(create(pattern(20000, 3), SQLD_LOB_COMPACT), 0);
    EXPECT_EQ(firstBlock(), firstBlock(kept)) << "after the commit the blocks are free";
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
}

TEST_F(KvtLobUnitTest, ACommittedValueSurvivesAKillAndAnUncommittedOnesBlocksComeBack) {
    const Bytes a = pattern(40000, 7);
    ASSERT_EQ(create(a), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    uint8_t kept[SQLD_LOB_DESCRIPTOR_SIZE];
    std::memcpy(kept, descriptor, sizeof kept);
    sqldxTermWorkArea(&area);
    const int status = inLoggedChild([&](SQLD_DATABASE*) {
        SQLDX_LOB_WORKAREA child{};
        if (sqldxInitWorkArea(agent(0), &tables_.back().tcb, 0, &child)) return 1;
        uint8_t d[SQLD_LOB_DESCRIPTOR_SIZE];
        const Bytes b = pattern(70000, 8);
        if (sqldxCreateLob(&child, SQLD_STORE_NEW, 1, 70000, 70000, b.data(), 0, d)) return 2;
        if (sqldFlushTable(&tables_.back().tcb)) return 3;  // the allocation reaches the disk before the kill
        kvtKillPointSet("lob.write", 1);
        sqldxCreateLob(&child, SQLD_STORE_NEW, 1, 70000, 70000, b.data(), 0, d);
        return 4;
    });
    EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
    ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &area), 0);
    EXPECT_TRUE(read(kept) == a);
    ASSERT_EQ(create(pattern(70000, 9)), 0);
    EXPECT_EQ(firstBlock(), firstBlock(kept) + 64) << "the killed unit's blocks are free again";
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
}

// Commits whose allocation pages the writer thread writes meanwhile: it
// writes two seconds after a commit or once 256 commits' pages wait,
// whichever comes first, so 300 commits see it write while they go on. Killed there (in the writer, its pages written, the log's
// head not yet moved), the restart finds the last value committed and only
// its blocks in use; run to the end and closed, the same holds.
TEST_F(KvtLobUnitTest, CommitsGoOnWhileTheWriterWritesTheirAllocationPages) {
    constexpr int kCommits = 300;
    const auto valueOf = [](int i) { return pattern(size_t(2000 + 7 * i), uint8_t(i)); };
    // Each commit replaces the value before; `descriptors` gets each before its commit.
    const auto run = [&](SQLDX_LOB_WORKAREA& a, const std::string& descriptors) {
        std::ofstream out(descriptors, std::ios::binary);
        uint8_t d[SQLD_LOB_DESCRIPTOR_SIZE] = {};
        for (int i = 0; i < kCommits; ++i) {
            if (i && sqldxLobDelete(&a, d)) return 1;
            const Bytes v = valueOf(i);
            if (sqldxCreateLob(&a, SQLD_STORE_NEW, 1, uint32_t(v.size()), uint32_t(v.size()), v.data(), 0, d)) return 2;
            out.write(reinterpret_cast<const char*>(d), sizeof d);
            out.flush();
            if (sqlrr_commit(agent(0), nullptr)) return 3;
        }
        return 0;
    };
    const auto written = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::array<uint8_t, SQLD_LOB_DESCRIPTOR_SIZE>> out;
        for (std::array<uint8_t, SQLD_LOB_DESCRIPTOR_SIZE> d{};
             in.read(reinterpret_cast<char*>(d.data()), std::streamsize(d.size()));)
            out.push_back(d);
        return out;
    };
    const std::string killed = scratch_.file("killed"), whole = scratch_.file("whole");
    sqldxTermWorkArea(&area);
    const int status = inLoggedChild([&](SQLD_DATABASE* db) {
        SQLDX_LOB_WORKAREA child{};
        if (sqldxInitWorkArea(agent(0), &tables_.back().tcb, 0, &child)) return 10;
        kvtKillPointSet("uow.deferred", 1);
        if (int rc = run(child, killed)) return rc;
        // A writer the scheduler held back past the last commit: the close writes instead.
        return kvtLogClose(db) ? 11 : 12;
    });
    EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
    ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &area), 0);
    const auto before = written(killed);
    ASSERT_FALSE(before.empty());
    const std::set<uint64_t> now = blocksInUse(db_, table_->tcb.lobAllocDesc);
    const size_t last = before.size() - 1;
    const size_t k = now == blocksOf(before[last].data()) ? last : last - 1;
    EXPECT_EQ(now, blocksOf(before[k].data())) << "only the last committed value's blocks are in use";
    EXPECT_TRUE(read(before[k].data()) == valueOf(int(k)));
    ASSERT_EQ(sqldxLobDelete(&area, before[k].data()), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);

    ASSERT_EQ(run(area, whole), 0);
    const auto after = written(whole);
    ASSERT_EQ(after.size(), size_t(kCommits));
    sqldxTermWorkArea(&area);
    closeAll();
    openAll();
    ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &area), 0);
    EXPECT_EQ(blocksInUse(db_, table_->tcb.lobAllocDesc), blocksOf(after.back().data()));
    EXPECT_TRUE(read(after.back().data()) == valueOf(kCommits - 1));
}

// Crashes everywhere in LOB commits: a sequence of three units (a value
// made; it deleted and a second made; a third made that moves the
// high-water mark) and the log's close, which writes the allocation pages
// the commits left in the cache, is run once with every kill point's
// passes traced, then killed at each (kill point, pass) in turn. After each
// restart the blocks the allocation pages hold in use are exactly those of
// the values of the units committed so far, or of one unit more where the
// kill came inside a commit, and those values read back whole.
class KvtLobCrash : public logtest::LogTest, public LobTest {
protected:
    static constexpr int kUnits = 3;
    static Bytes value(int unit) {
        static const uint32_t lengths[kUnits] = {40000, 300000, 1u << 20};
        return pattern(lengths[unit], uint8_t(11 * unit + 3));
    }

    // The sequence on the child's side: `descriptors` (when given) gets each
    // unit's value's descriptor.
    static int sequence(SQLD_DATABASE* db, SQLD_TCB& tcb, const std::string& descriptors) {
        SQLDX_LOB_WORKAREA child{};
        if (sqldxInitWorkArea(agent(0), &tcb, 0, &child)) return 1;
        std::ofstream out;
        if (!descriptors.empty()) out.open(descriptors, std::ios::binary);
        uint8_t d[kUnits][SQLD_LOB_DESCRIPTOR_SIZE] = {};
        for (int unit = 0; unit < kUnits; ++unit) {
            const Bytes v = value(unit);
            if (unit == 1 && sqldxLobDelete(&child, d[0])) return 2;
            // The first piece, then the rest appended.
            const uint32_t first = uint32_t(std::min<size_t>(v.size(), 131072));
            if (sqldxCreateLob(&child, SQLD_STORE_NEW, 1, first, uint32_t(v.size()), v.data(), SQLD_LOB_COMPACT, d[unit]))
                return 3;
            if (first < v.size() &&
                sqldxAppendLob(&child, SQLD_STORE_NEW, 1, uint32_t(v.size() - first), v.data() + first, d[unit]))
                return 4;
            if (out.is_open()) out.write(reinterpret_cast<const char*>(d[unit]), sizeof d[unit]);
            out.flush();
            if (sqlrr_commit(agent(0), nullptr)) return 5;
        }
        sqldxTermWorkArea(&child);
        return kvtLogClose(db) ? 6 : 0;
    }

    dmtest::RowTable* table_ = nullptr;
};

TEST_F(KvtLobCrash, EveryKillPointOfTheCommitsLeavesTheOldOrTheNewValues) {
    table_ = &makeTable(dmtest::peopleTable());
    {
        SQLDX_LOB_WORKAREA made{};  // the objects made before the copy
        ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &made), 0);
        sqldxTermWorkArea(&made);
    }
    closeAll();
    const std::string pristine = scratch_.folder("pristine");
    std::filesystem::copy(dbFolder_, pristine, std::filesystem::copy_options::recursive);
    auto fresh = [&] {
        std::filesystem::remove_all(dbFolder_);
        std::filesystem::copy(pristine, dbFolder_, std::filesystem::copy_options::recursive);
    };
    const std::string traceFile = scratch_.file("trace.txt"), descriptorFile = scratch_.file("descriptors");
    fresh();
    ASSERT_EQ(childOverClosedDatabase([&](SQLD_DATABASE* db) {
                  kvtKillPointTrace(traceFile.c_str());
                  return sequence(db, tables_.back().tcb, descriptorFile);
              }),
              0);
    uint8_t d[kUnits][SQLD_LOB_DESCRIPTOR_SIZE] = {};
    {
        std::ifstream in(descriptorFile, std::ios::binary);
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(d), sizeof d)) << "the traced run wrote every descriptor";
    }
    // The blocks in use once each unit has committed, and the values that read back then.
    const std::vector<std::set<uint64_t>> inUse = {
        {}, blocksOf(d[0]), blocksOf(d[1]), [&] {
            std::set<uint64_t> both = blocksOf(d[1]);
            const std::set<uint64_t> third = blocksOf(d[2]);
            both.insert(third.begin(), third.end());
            return both;
        }()};
    const std::vector<std::vector<int>> live = {{}, {0}, {1}, {1, 2}};

    std::vector<std::pair<std::string, unsigned>> passes;
    {
        std::ifstream in(traceFile);
        std::string name;
        unsigned n = 0;
        while (in >> name >> n) passes.emplace_back(name, n);
    }
    RecordProperty("kills", int(passes.size()));
    // The writer's own passes come at the close alone, so every run passes the same points in the same order.
    EXPECT_EQ(std::count_if(passes.begin(), passes.end(), [](const auto& p) { return p.first == "uow.deferred"; }), 1)
        << "the sequence outlasted the writer's wait";
    for (const char* name : {"lob.write", "journal.write", "uow.forced", "log.flush", "uow.commit", "uow.deferred",
                             "storage.write"})
        EXPECT_TRUE(std::any_of(passes.begin(), passes.end(), [&](const auto& p) { return p.first == name; }))
            << name << " was never passed";
    int committed = 0;  // the units whose commit record was durable before the pass
    for (const auto& [name, n] : passes) {
        SCOPED_TRACE(name + " " + std::to_string(n));
        if (name == "uow.commit") ++committed;  // passed once the record is durable
        fresh();
        const int status = childOverClosedDatabase([&, name = name, n = n](SQLD_DATABASE* db) {
            kvtKillPointSet(name.c_str(), n);
            return sequence(db, tables_.back().tcb, "");
        });
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
        openAll();
        ASSERT_EQ(sqldxInitWorkArea(agent(0), &table_->tcb, 0, &area), 0);
        const std::set<uint64_t> now = blocksInUse(db_, table_->tcb.lobAllocDesc);
        const auto at = std::find(inUse.begin(), inUse.end(), now);
        ASSERT_NE(at, inUse.end()) << "the blocks in use are those of no state: " << now.size() << " blocks";
        const int state = int(at - inUse.begin());
        EXPECT_TRUE(state == committed || (state == committed + 1 && committed < kUnits))
            << "state " << state << " after " << committed << " commits";
        for (const int unit : live[size_t(state)]) EXPECT_TRUE(read(d[unit]) == value(unit)) << "unit " << unit;
        EXPECT_TRUE(journals().empty());
        sqldxTermWorkArea(&area);
        closeAll();
        if (HasFailure()) break;
    }
    fresh();
    openAll();
}

}  // namespace
