// The index mode choice, the key extraction from stored rows of both
// formats, and the ".rid" file's blocks of duplicates.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "DatautilTestSupport.h"
#include "ctltestfiles.h"
#include "loadindexrig.h"
#include "sortlibrig.h"
#include "sqlulridder.h"
#include "sqluvld.h"

namespace {

using ixtest::SortEnv;

// The free space of a rebuilt index: the catalogue's percentage, or 10 when
// it is damaged (above 100), not given (-1) or cannot be read.
TEST(IndexRebuild, TheCatalogueFreeSpaceOrTen) {
    // `lookup` is the result of reading the catalogue, 0 for success. On a failure the catalogue
    // value is ignored: 30 with an index not found still gives 10. Both ends of the range count as
    // given, so 0 stays 0 and 100 stays 100.
    const struct {
        int lookup;
        int32_t catalogue, expected;
    } cases[] = {{0, 101, 10}, {0, 100, 100}, {0, 30, 30}, {0, 0, 0}, {0, -1, 10}, {0, -7, 10},
                 {int(SQLI_INDEX_NOT_FOUND), 30, 10}, {int(SQLD_TCB_NOT_FOUND), 0, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(sqlulIndexFreeSpace(c.lookup, c.catalogue), c.expected) << c.lookup << " " << c.catalogue;
}

// The rule weighs growth in percent of the pages before the load against a limit that rises with
// the index height. A limit that is just met still keeps the index; a bad index, a height of 0 or
// no pages before the load means a rebuild whatever the growth.
TEST(IndexMode, TheAutoselectRuleByGrowthAndHeight) {
    struct Case {
        const char* what;
        uint64_t before, after;
        uint32_t height;
        int32_t bad, expected;
    };
    // At height 2, 100 to 116 pages is 16 % and stays incremental, while 117 is 17 % and rebuilds.
    // Heights above 8 share the 33 % limit. In the last case the growth is 49 * 2^30 pages; times
    // 100 that is 1225 * 2^32, which 32-bit arithmetic would wrap to 0 and take for no growth at
    // all.
    const Case cases[] = {
        {"growth at the threshold of height 2", 100, 116, 2, 0, SQLU_INDEX_INCREMENTAL},
        {"1 % more", 100, 117, 2, 0, SQLU_INDEX_REBUILD},
        {"height 3 takes 19", 100, 119, 3, 0, SQLU_INDEX_INCREMENTAL},
        {"height 5 takes 24", 100, 125, 5, 0, SQLU_INDEX_REBUILD},
        {"height 8 takes 33", 100, 133, 8, 0, SQLU_INDEX_INCREMENTAL},
        {"height 9 takes the 33 % row", 100, 133, 9, 0, SQLU_INDEX_INCREMENTAL},
        {"height 9 above it", 100, 134, 9, 0, SQLU_INDEX_REBUILD},
        {"a table without pages before the load", 0, 500, 2, 0, SQLU_INDEX_REBUILD},
        {"a bad index object", 100, 101, 2, 1, SQLU_INDEX_REBUILD},
        {"no index with an id (height 0)", 100, 101, 0, 0, SQLU_INDEX_REBUILD},
        {"no growth", 1000, 1000, 1, 0, SQLU_INDEX_INCREMENTAL},
        {"growth that overflows 32 bits", 1u << 30, (1ull << 30) * 50, 4, 0, SQLU_INDEX_REBUILD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqlulAutoSelectRule(c.before, c.after, c.height, c.bad), c.expected) << c.what;
}

// The load's blocks over a hand-made table, with the test sort library.
class IndexKeys : public ::testing::Test {
protected:
    // Wires the blocks as a running load has them: the agent reaches the database with its code
    // page, and the control block reaches the agent. The sort library is copied to the scratch
    // folder, and tests that sort hand its path to a SortEnv.
    IndexKeys() : blocks_(pipetest::LoadBlocks::Counts{}, false) {
        blocks_.openMessageFile();
        db_.codepage = 819;
        agent_.database = &db_;
        blocks_.cacb.pAgentCB = &agent_;
        path_ = ixtest::copyLibrary(folder_, TEST_SORT_LIBRARY, "libkvttestsort.so");
    }
    // Ends a sort that a test left open when an assertion failed. It also runs for tests that
    // began no sort or have ended theirs, so the call has to accept both.
    ~IndexKeys() override { (void)sqlulSortTerm(&blocks_.cacb, blocks_.cacb.pSqlca); }
    // Makes `t` the load's table and begins its sort. The column layout, the table and the index
    // set must be in place first, as the sort's start gets them through the control block. The
    // table is pointed to, not copied, so it must outlive the keys made from it.
    void use(ixtest::Table& t) {
        ASSERT_EQ(sqldLayoutColumns(t.columns.data(), uint32_t(t.columns.size()), &t.tcb.fixedLength), 0);
        t.tcb.maxRecordLength = 4000;
        blocks_.cacb.tableTCB = &t.tcb;
        blocks_.acb.sortIndexSet = t.set;
        squeduessentials e{};
        e.agent = &agent_;
        e.ca = blocks_.cacb.pSqlca;
        ASSERT_EQ(sqlulSortInit(&blocks_.cacb, &e, nullptr), 0);
    }
    // Builds a stored row in the format that the table's compression flag selects, so the flag has
    // to be set before this call. `values` is a copy because the formatters take pointers to the
    // single values; the buffer is cut to the length they report.
    std::vector<uint8_t> record(const ixtest::Table& t, std::vector<SQLD_VALUE> values) {
        std::vector<SQLD_VALUE*> refs;
        for (SQLD_VALUE& v : values) refs.push_back(&v);
        std::vector<uint8_t> out(4096);
        uint32_t length = 0;
        const bool compressed = t.tcb.flags & SQLD_TCB_VALUE_COMPRESSION;
        EXPECT_EQ((compressed ? sqldFastFormatValCompress : sqldFastFormatFixedVar)(
                      &t.tcb, refs.data(), uint32_t(refs.size()), out.data(), uint32_t(out.size()), &length),
                  0);
        out.resize(length);
        return out;
    }
    // Takes the index keys out of one stored row and adds them to the sort begun by use(). `row`
    // is working space with one entry for each column of the table.
    int keys(const ixtest::Table& t, const std::vector<uint8_t>& rec, uint32_t rid) {
        std::vector<sqlz_value> row(t.tcb.columnCount);
        return sqlulGenIndexKeys(&blocks_.cacb, row.data(), rid, rec.data(), uint32_t(rec.size()), 0);
    }

    datautiltest::DiagCapture diag_;
    zqtest::ScratchFolder folder_{"indexkeys"};
    pipetest::LoadBlocks blocks_;
    sqle_dbcb db_{};
    sqle_agent_privatecb agent_{};
    std::string path_;
};

// The data is pointed to, not copied, so it must live until record() has formatted the row. A null
// is marked by the flag alone, whatever the data pointer holds.
SQLD_VALUE valueOf(uint16_t column, uint16_t type, int16_t length, const void* data, bool isNull = false) {
    SQLD_VALUE v{};
    v.column = column;
    v.value.type = type;
    v.value.length = length;
    v.value.flags = isNull ? SQLZ_VALUE_NULL : 0;
    v.value.data = const_cast<void*>(data);
    return v;
}

TEST_F(IndexKeys, KeysOfBothRowFormatsWithCanonicalZerosAndTheKeyData) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        // Made before use(), whose sort start needs the library, and once for each row format,
        // since every round begins and ends a sort of its own.
        SortEnv env(path_.c_str());
        ixtest::Table t({{SQLV_TYPE_DECIMAL, int16_t(5 | 2 << 8), true}, {SQLV_TYPE_DOUBLE, 8, false},
                         {SQLV_TYPE_VARCHAR, 10, true}},
                        {{true, {{0}, {1}}}, {false, {{2}}}});
        if (compressed) t.tcb.flags |= SQLD_TCB_VALUE_COMPRESSION;
        use(t);
        // Zero in five packed digits with the minus sign 0x0D. Minus zero and plus zero are equal
        // in value but differ in their bytes, so a key must hold one form of them; the same goes
        // for the double below.
        const uint8_t minusZero[3] = {0, 0, 0x0D};
        const double negative = -0.0;
        ASSERT_EQ(keys(t, record(t, {valueOf(0, SQLV_TYPE_DECIMAL, 5 | 2 << 8, minusZero), valueOf(1, SQLV_TYPE_DOUBLE, 8, &negative),
                                     valueOf(2, SQLV_TYPE_VARCHAR, 0, "", true)}),
                       0x012345 << 8 | 7),
                  0);
        ASSERT_EQ(blocks_.acb.sortFuncs.complete(blocks_.acb.sortHandle), 0);
        sqlz_value v[3]{};
        // The fetch writes the key data into the load's own buffer, and its length is then read
        // through the same pointer.
        uint8_t* d = blocks_.acb.keyDataBuf;
        ASSERT_EQ(blocks_.acb.sortFuncs.fetch(blocks_.acb.sortHandle, v, d, nullptr, 0), 0);
        EXPECT_EQ(std::memcmp(v[0].data, "\x00\x00\x0C", 3), 0) << "the canonical zero";
        double got = 1;
        // Copied out because the key's bytes need not be aligned for a double. The sign bit is
        // tested since -0.0 == 0.0 is true and a comparison would hide the difference.
        std::memcpy(&got, v[1].data, 8);
        EXPECT_FALSE(std::signbit(got)) << "+0.0";
        EXPECT_EQ(*sqluSortKeyDataLength(d), 6);
        // The row id 0x012345 << 8 | 7 is 0x01234507; its four bytes stand highest first after a
        // leading 0 byte.
        EXPECT_EQ(std::vector<uint8_t>(d, d + 6), (std::vector<uint8_t>{0, 0x01, 0x23, 0x45, 7, 0}));
        ASSERT_EQ(blocks_.acb.sortFuncs.fetch(blocks_.acb.sortHandle, v, d, nullptr, 1), 0);
        EXPECT_TRUE(v[0].flags & SQLZ_VALUE_NULL) << "a null stays null";
        (void)sqlulSortTerm(&blocks_.cacb, blocks_.cacb.pSqlca);
    }
}

TEST_F(IndexKeys, AKeyOfATypeNoIndexHoldsOrAnMdcTableStopsTheLoad) {
    SortEnv env(path_.c_str());
    ixtest::Table t({{SQLV_TYPE_INTEGER, 4, false}, {SQLV_TYPE_CLOB, 100, true}}, {{false, {{1}}}});
    use(t);
    const int32_t one = 1;
    // The CLOB is null here, so the refusal comes from the column's type and not from any value in
    // the row.
    const std::vector<uint8_t> rec = record(t, {valueOf(0, SQLV_TYPE_INTEGER, 4, &one), valueOf(1, SQLV_TYPE_CLOB, 0, "", true)});
    EXPECT_EQ(keys(t, rec, 0x100), -2038);
    EXPECT_NE(diag_.all().find("Unsupported data type (265)"), std::string::npos);
    t.tcb.dimensionCount = 1;
    EXPECT_EQ(keys(t, rec, 0x100), -2038);
}

TEST_F(IndexKeys, DuplicatesFillARidBlockOf510AndTheNextStartsAnother) {
    ixtest::Table t({{SQLV_TYPE_INTEGER, 4, false}}, {{true, {{0}}}});
    // These two numbers are looked for in the block's header further down.
    t.tcb.poolId = 3;
    t.tcb.tableId = 9;
    blocks_.cacb.tableTCB = &t.tcb;
    // The name has to be set before the setup, which makes the file under it.
    std::snprintf(blocks_.acb.ridFileName, sizeof blocks_.acb.ridFileName, "%s", folder_.file("load.rid").c_str());
    ASSERT_EQ(sqlulSetupRidFile(&blocks_.cacb), 0);
    // Division drops any remainder, so this counts whole blocks that have reached the file; row
    // ids still held in memory do not show.
    const auto blocks = [&] { return std::filesystem::file_size(folder_.file("load.rid")) / SQLU_RIDFILE_BLOCK; };
    // One short of a full block: entries of 8 bytes start at offset 16, and 16 + 510 * 8 = 4096.
    for (uint32_t i = 0; i < 509; ++i) ASSERT_EQ(sqlulAddDupRid(&blocks_.cacb, 0x100 + i, 4), 0);
    EXPECT_EQ(blocks(), 0u);
    ASSERT_EQ(sqlulAddDupRid(&blocks_.cacb, 0x100 + 509, 4), 0);
    EXPECT_EQ(blocks(), 1u) << "the 510th fills the block";
    ASSERT_EQ(sqlulAddDupRid(&blocks_.cacb, 0x9999, 5), 0);
    EXPECT_EQ(blocks(), 1u) << "the 511th starts the next";
    // Writes the second block although it holds a single row id; without the flush that id would
    // not be in the file.
    ASSERT_EQ(sqlulFlushRidList(&blocks_.cacb), 0);
    EXPECT_EQ(blocks(), 2u);
    // Counts the row ids of both blocks, 510 + 1, not the blocks.
    EXPECT_EQ(blocks_.acb.ridFileCount, 511);
    std::ifstream in(folder_.file("load.rid"), std::ios::binary);
    std::vector<uint8_t> b(SQLU_RIDFILE_BLOCK);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size())));
    uint32_t count = 0;
    ASSERT_EQ(sqluCheckRIDBlock(b.data(), 0, &count), 0);
    // The header holds the pool id at bytes 4 and 5 and the table id at bytes 6 and 7, low byte
    // first.
    EXPECT_EQ(b[4] | b[5] << 8, 3);
    EXPECT_EQ(b[6] | b[7] << 8, 9);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size())));
    uint32_t entry[2];
    // An entry is the row id followed by the number given with it. This is the second block, so
    // its first entry is the 511th call.
    std::memcpy(entry, b.data() + 16, 8);
    EXPECT_EQ(entry[0], 0x9999u);
    EXPECT_EQ(entry[1], 5u);
}

TEST_F(IndexKeys, AnUnwritableRidFileIsATempFileError) {
    ixtest::Table t({{SQLV_TYPE_INTEGER, 4, false}}, {{true, {{0}}}});
    blocks_.cacb.tableTCB = &t.tcb;
    // The folder "none" does not exist in the scratch folder, so the file cannot be made.
    std::snprintf(blocks_.acb.ridFileName, sizeof blocks_.acb.ridFileName, "%s", folder_.file("none/x.rid").c_str());
    EXPECT_EQ(sqlulSetupRidFile(&blocks_.cacb), -3508);
    EXPECT_EQ(blocks_.cacb.pSqlca->sqlcode, -3508);
    EXPECT_EQ(sqlulAddDupRid(&blocks_.cacb, 1, 1), -2038) << "no file: refused, never written";
}

}  // namespace

namespace {

// The build ends the load phase: "Completed LOAD phase" (3515), then for a
// table without indexes 3346 "2" once and nothing else.
TEST_F(IndexKeys, ATableWithoutIndexesBuildsNothingAndSaysSoOnce) {
    ixtest::Table t({{SQLV_TYPE_INTEGER, 4, false}}, {});
    blocks_.cacb.tableTCB = &t.tcb;
    EXPECT_EQ(sqlulIndexBuild(&blocks_.cacb, nullptr, 0, 10), 0);
    // The message file is closed before it is read back, so that everything written to it is
    // there.
    blocks_.closeMessageFile();
    const std::vector<std::pair<int32_t, std::string>> expected = {{3515, "LOAD"}, {3346, "2"}};
    EXPECT_EQ(ixtest::messagesOf(blocks_), expected);
}

TEST_F(IndexKeys, TheChosenModeIsNamedInTheMessageFile) {
    ixtest::Table t({{SQLV_TYPE_INTEGER, 4, false}}, {{true, {{0}}}});
    blocks_.cacb.tableTCB = &t.tcb;
    struct Case {
        int32_t requested, chosen;
        const char* name;
    };
    // The three explicit modes are taken as they are. Autoselect gets 10 pages growing to 11, but
    // the index object counts as bad, and that alone leads to a rebuild.
    const Case cases[] = {{SQLU_INDEX_REBUILD, SQLU_INDEX_REBUILD, "REBUILD"},
                          {SQLU_INDEX_INCREMENTAL, SQLU_INDEX_INCREMENTAL, "INCREMENTAL"},
                          {SQLU_INDEX_DEFERRED, SQLU_INDEX_DEFERRED, "DEFERRED"},
                          // No database: the index object cannot be read, so it counts as bad.
                          {SQLU_INDEX_AUTOSELECT, SQLU_INDEX_REBUILD, "REBUILD"}};
    for (const Case& c : cases) {
        blocks_.options.indexMode = c.requested;
        int32_t mode = 0;
        EXPECT_EQ(sqlulChooseIndexMode(&blocks_.cacb, &mode, nullptr, 10, 11), 0);
        EXPECT_EQ(mode, c.chosen);
    }
    // No mode has this number: the call is refused and writes no message, which is why four names
    // and not five are expected below.
    blocks_.options.indexMode = 9;
    int32_t mode = 0;
    EXPECT_EQ(sqlulChooseIndexMode(&blocks_.cacb, &mode, nullptr, 10, 11), -2038);
    blocks_.closeMessageFile();
    std::vector<std::string> names;
    for (const auto& [code, token] : ixtest::messagesOf(blocks_)) {
        EXPECT_EQ(code, 3213);
        names.push_back(token);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"REBUILD", "INCREMENTAL", "DEFERRED", "REBUILD"}));
}

// A RESTART after the build had completed (the control file's BUILD end
// bit) writes the BUILD phase's start and end and nothing else: no mode
// is chosen, no ".rid" file made, no sort or index touched.
TEST_F(IndexKeys, ARestartAfterACompletedBuildWritesOnlyTheBuildMessages) {
    ixtest::Table t({{SQLV_TYPE_INTEGER, 4, false}}, {{true, {{0}}}});
    blocks_.cacb.tableTCB = &t.tcb;
    // The file gets a name here so that its absence at the end shows that the build never set it
    // up.
    std::snprintf(blocks_.acb.ridFileName, sizeof blocks_.acb.ridFileName, "%s", folder_.file("load.rid").c_str());
    const ctltest::Names names = ctltest::namesIn(folder_.path().string());
    sqlulCtrlFileMgr mgr;
    // The manager must know its file names before it can create the control file.
    ASSERT_EQ(mgr.init(nullptr, ctltest::pageObjects(), names.prefix.c_str(), 1, names.min.c_str()), 0);
    ASSERT_EQ(mgr.create(1, ctltest::kPool, ctltest::kObject, 'I', ctltest::kPageSize, 0, nullptr, nullptr, "in.del"), 0);
    constexpr int kBuildStart = 18, kBuildEnd = 19;
    // The test sets the end bit alone. The start bit checked after the call must therefore come
    // from elsewhere, the build phase being written with both its start and its end.
    ASSERT_EQ(mgr.setFlag(kBuildEnd, 1, 1), 0);
    // A RESTART in the build phase: the load phase ended before it.
    blocks_.req.action = SQLU_ACTION_RESTART;
    // With a restart in this phase the build leaves out the "Completed LOAD phase" message that
    // the table without indexes gets above.
    blocks_.req.restartPhase = 'B';
    blocks_.acb.ctlFileMgr = &mgr;
    EXPECT_EQ(sqlulIndexBuild(&blocks_.cacb, nullptr, 0, 10), 0);
    EXPECT_EQ(blocks_.cacb.pSqlca->sqlcode, 0);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), kBuildStart), 1);
    EXPECT_EQ(sqlulCtlTestBit(mgr.image(), kBuildEnd), 1);
    // The manager is local to the test while the blocks belong to the fixture, so the pointer is
    // taken back before the manager ends.
    blocks_.acb.ctlFileMgr = nullptr;
    mgr.term();
    blocks_.closeMessageFile();
    const std::vector<std::pair<int32_t, std::string>> expected = {{3500, "BUILD"}, {3515, "BUILD"}};
    EXPECT_EQ(ixtest::messagesOf(blocks_), expected);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("load.rid")));
    // Still null, so no sort was begun.
    EXPECT_EQ(blocks_.acb.sortHandle, nullptr);
}

}  // namespace
