// A DEL file loaded through the table driver into a table organized by two
// dimensions (one of them VARCHAR) on SMS and DMS: 1, 50 and 1000 cells in
// random order (one and four formatters) dump as the rows of the input,
// every block holds the rows of one cell in input order (a cell of few rows
// in one block), the blocks with rows are in use in the block map, and the
// engine's own tool finds the database sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sortlibrig.h"
#include "sqluloadindex.h"
#include "sqlumdc.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Input {
    std::string text;
    std::vector<std::string> rows;  // as the canonical CSV prints them
};

// `rows` rows over `cells` cells in random order; SEQ counts the input lines.
Input makeInput(int rows, int cells, uint32_t seed, int firstSeq = 0) {
    std::mt19937 rng(seed);
    Input in;
    for (int i = firstSeq; i < firstSeq + rows; ++i) {
        const int cell = int(rng() % uint32_t(cells));
        const std::string region = std::to_string(cell % 37), city = "c" + std::to_string(cell / 37);
        in.text += region + ",\"" + city + "\"," + std::to_string(i) + "\n";
        in.rows.push_back(region + ",\"" + city + "\"," + std::to_string(i));
    }
    return in;
}

// SEQ and the line as the dump prints it, per row of a file.
using KeyedLines = std::vector<std::pair<int, std::string>>;

// A file of `rows` rows over `cells` cells in random order, SEQ from
// `firstSeq` on; with `repeats`, every 7th row takes a SEQ below 300 (a
// key of a file of 300 rows from 0) and every 11th the SEQ of the row
// before it, in a cell of its own most often.
KeyedLines keyedInput(const std::string& path, int rows, int cells, uint32_t seed, int firstSeq, bool repeats) {
    std::mt19937 rng(seed);
    std::string text;
    KeyedLines lines;
    for (int i = 0; i < rows; ++i) {
        const int cell = int(rng() % uint32_t(cells));
        int seq = firstSeq + i;
        if (repeats && i > 0 && i % 7 == 0) seq = (i * 13) % 300;
        else if (repeats && i > 0 && i % 11 == 0) seq = lines.back().first;
        const std::string line = std::to_string(cell % 37) + ",\"c" + std::to_string(cell / 37) + "\"," + std::to_string(seq);
        text += line + "\n";
        lines.emplace_back(seq, line);
    }
    std::ofstream(path) << text;
    return lines;
}

// The table's rows after a load of `first` (300 rows, SEQ 0 to 299) and
// one of `second`: every row of both, or, under a unique index on SEQ,
// every row of `first` and one row of each other key of `second`.
void expectRowsOfKeys(const std::vector<std::string>& got, const KeyedLines& first, const KeyedLines& second,
                      bool unique) {
    std::multiset<std::string> rows(got.begin(), got.end());
    for (const auto& [seq, line] : first) EXPECT_EQ(rows.count(line), 1u) << line;
    std::map<int, std::vector<std::string>> secondBySeq;
    for (const auto& [seq, line] : second) secondBySeq[seq].push_back(line);
    std::map<int, int> inTable;
    for (const std::string& line : got) ++inTable[std::stoi(line.substr(line.rfind(',') + 1))];
    size_t repeated = 0;
    for (const auto& [seq, lines] : secondBySeq) {
        size_t kept = 0;
        for (const std::string& line : lines) kept += rows.count(line);
        if (!unique) {
            EXPECT_EQ(kept, lines.size()) << seq;
        } else if (seq < 300) {
            repeated += lines.size();  // the first load's row of the key stays (checked above)
        } else {
            EXPECT_EQ(kept, 1u) << seq;
            repeated += lines.size() - 1;
        }
    }
    if (unique) {
        for (const auto& [seq, n] : inTable) EXPECT_EQ(n, 1) << seq;
        if (!second.empty()) EXPECT_GT(repeated, 50u) << "keys the second file repeats";
    }
    EXPECT_EQ(got.size(), first.size() + second.size() - repeated);
}

class MdcLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        // The block map's replay calls these, as the engine takes them from the library.
        hooks_.sqluMDCInitBlock = reinterpret_cast<void*>(sqluMDCInitBlock);
        hooks_.sqluModifyBlockMap = reinterpret_cast<void*>(sqluModifyBlockMap);
        open();
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 16384) EXTENTSIZE 4"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir') EXTENTSIZE 4");
        ddl("CREATE TABLE T (REGION INTEGER NOT NULL, CITY VARCHAR(12), SEQ INTEGER NOT NULL) IN TS "
            "ORGANIZE BY DIMENSIONS (REGION, CITY)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    sqlca load(const std::string& file, char action, int16_t parallelism) {
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb* agent) { runLoad(agent, file, action, parallelism, ca); });
        return ca;
    }
    // A load in a child that dies at the kill point's hit; the child's
    // exit status (KVT_KILLPOINT_STATUS when the point was reached).
    int killedLoad(const std::string& file, char action, const char* point, int hit) {
        harness_.reset();
        return zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(point, hit);
                sqlca ca;
                runLoad(agent, file, action, 1, ca);
            });
            return 4;
        });
    }
    void runLoad(sqle_agent_privatecb* agent, const std::string& file, char action, int16_t parallelism, sqlca& ca) {
        // An outside sort library takes no UTF-8 database: its loads give the database another code page.
        if (codepage_) {
            if (!savedCodepage_) savedCodepage_ = agent->database->codepage;
            agent->database->codepage = codepage_;
        } else if (savedCodepage_) {
            agent->database->codepage = savedCodepage_;
        }
        loadtabletest::DriverLoad l;
        l.table = tableName_;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = action;
        l.file = file;
        l.parallelism = parallelism;
        l.indexingMode = indexMode_;
        if (dataBuffer_ || writers_)
            l.adjust = [this](SQLU_LOAD_DRIVER_REQ& r) {
                r.options.dataBuffer = dataBuffer_;
                r.options.diskParallelism = writers_;
            };
        if (action == 'T' || action == ' ') {
            l.mode = SQLU_LDMODE_RESTART;
            l.restartPhase = action == 'T' ? 'L' : 'A';
            if (action == 'T') l.file.clear();
        }
        (void)loadtabletest::runDriverLoad(agent, l, ca);
    }
    uint32_t flags() {
        uint32_t f = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            f = tcb->flags;
            EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return f;
    }
    // Every block's bits of the table's block map.
    std::vector<uint8_t> mapBits() {
        std::vector<uint8_t> out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            SQLDB_WORK work{};
            ASSERT_EQ(sqldbInitWork(agent, tcb, &work), 0);
            uint32_t n = 0;
            ASSERT_EQ(sqldbBlockCount(&work, &n), 0);
            out.resize(n);
            for (uint32_t b = 0; b < n; ++b) EXPECT_EQ(sqldbBlockBits(&work, b, &out[b]), 0);
            EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
            EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return out;
    }
    // Per block the cells of its rows, and per cell its SEQ values in row-id order.
    struct Blocks {
        std::map<uint32_t, std::set<std::string>> cellsOfBlock;
        std::map<std::string, std::vector<int32_t>> seqOfCell;
        std::map<uint32_t, uint8_t> bits;
        std::map<uint32_t, int32_t> highestSeq;  // per block
    };
    std::string tableName_ = "T";
    uint32_t dataBuffer_ = 0;  // DATA BUFFER pages; 0 the load's choice
    int16_t writers_ = 0;      // DISK_PARALLELISM, the buffer manipulators; 0 the load's choice
    uint32_t codepage_ = 0;    // the database's code page for the loads; 0 its own
    uint32_t savedCodepage_ = 0;
    uint16_t indexMode_ = 0;   // the load's index mode; 0 the load's choice
    unsigned indexes_ = 3;     // the table's indexes: the three block indexes, and any the test adds
    Blocks readBlocks() {
        Blocks b;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            SQLD_SCAN* scan = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_SHARE, SQLD_NO_RID, &scan), 0);
            SQLD_ROW row{};
            std::vector<sqlz_value> v(3);
            while (sqldRowFetch(scan, &row) == 0) {
                ASSERT_EQ(sqldRowToValues(tcb, row.record, row.length, v.data(), 3), 0);
                int32_t region = 0, seq = 0;
                std::memcpy(&region, v[0].data, 4);
                std::memcpy(&seq, v[2].data, 4);
                const std::string cell = std::to_string(region) + "/" +
                                         std::string(static_cast<const char*>(v[1].data), size_t(v[1].length));
                const uint32_t block = (row.rid >> 8) / tcb->extentSize;
                b.cellsOfBlock[block].insert(cell);
                b.highestSeq[block] = std::max(b.highestSeq[block], seq);
                b.seqOfCell[cell].push_back(seq);
            }
            EXPECT_EQ(sqldmclo(scan), 0);
            SQLDB_WORK work{};
            ASSERT_EQ(sqldbInitWork(agent, tcb, &work), 0);
            for (const auto& [block, cells] : b.cellsOfBlock)
                EXPECT_EQ(sqldbBlockBits(&work, block, &b.bits[block]), 0);
            EXPECT_EQ(sqlrr_commit(agent, nullptr), 0);
            EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return b;
    }
    std::vector<std::string> dump() {
        harness_.reset();
        const zqtest::ProgramEnd d =
            zqtest::ProgramRun(scratch_, "kvteng")
                .run({KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"}, {});
        EXPECT_EQ(d.status, 0) << d.err;
        const zqtest::ProgramEnd check =
            zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // The block indexes name each block the rows are in, under its cell.
        const zqtest::ProgramEnd blocks = zqtest::ProgramRun(scratch_, "kvteng")
                                              .run({KVTENG_PROGRAM, "check-index", db_ + "/NODE0000", "KVTOWNER.T"}, {});
        EXPECT_EQ(blocks.status, 0) << blocks.out << blocks.err;
        EXPECT_NE(blocks.out.find("sound (" + std::to_string(indexes_) + ")"), std::string::npos) << blocks.out;
        open();
        return linesOf(d.out);
    }
};

TEST_P(MdcLoad, RowsGoToBlocksOfTheirCellInInputOrder) {
    struct Case {
        int cells;
        int rows;
        int16_t formatters;
        uint32_t dataBuffer;  // 0 the load's choice; few pages: few transfer buffers, so the cache lets cells' pages go
        int16_t writers;      // buffer manipulators; 0 the load's choice. Several: a block the cache let go and
                              // took up again is written again, by its own manipulator after its first write
    } cases[] = {{5, 60, 1, 0, 0},         {1, 300, 1, 0, 0},       {50, 800, 1, 0, 0},
                 {1000, 1200, 1, 0, 0},    {1000, 1200, 1, 1024, 0}, {50, 800, 4, 0, 0},
                 {300, 3000, 1, 60, 0},    {1000, 3000, 1, 1024, 3}, {300, 6000, 4, 60, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cells) + " cells, " + std::to_string(c.formatters) + " formatters, buffer " +
                     std::to_string(c.dataBuffer) + ", writers " + std::to_string(c.writers));
        dataBuffer_ = c.dataBuffer;
        writers_ = c.writers;
        const Input in = makeInput(c.rows, c.cells, uint32_t(c.cells));
        const std::string file = scratch_.file("rows" + std::to_string(c.cells) + "x" + std::to_string(c.formatters) + ".del");
        std::ofstream(file) << in.text;
        const sqlca ca = load(file, 'R', c.formatters);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " "
                                 << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        // Read first in the process that loaded: its open table knows the new pages.
        const Blocks b = readBlocks();
        size_t seen = 0;
        for (const auto& [cell, seq] : b.seqOfCell) seen += seq.size();
        EXPECT_EQ(seen, in.rows.size()) << "rows the loading process reads";
        std::vector<std::string> got = dump(), expected = in.rows;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the table's rows are not the input's";
        for (const auto& [block, cells] : b.cellsOfBlock) {
            EXPECT_EQ(cells.size(), 1u) << "block " << block;
            EXPECT_NE(block, 0u);
            // In use, the load's own bit 0x10 and the full bit cleared by its end: a later
            // load's TERMINATE frees only the blocks that carry 0x10.
            EXPECT_EQ(b.bits.at(block), 0x80) << "block " << block;
        }
        EXPECT_LE(b.seqOfCell.size(), size_t(c.cells));
        // The formatter's cell directory hands each cell's rows of a list on
        // together, and a cell whose pages the partial-extent cache let go
        // goes on from disk in its block: a cell whose rows fit one block
        // keeps to one block.
        EXPECT_EQ(b.cellsOfBlock.size(), b.seqOfCell.size()) << "blocks for the cells";
        for (const auto& [cell, seq] : b.seqOfCell) EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end())) << cell;
    }
}

// A second INSERT load goes on in the last partly filled block of each
// cell an earlier load made, behind the rows already there; a cell whose
// block fills goes on in a new block, a new cell starts its own.
TEST_P(MdcLoad, ASecondInsertLoadContinuesThePartialBlocksOfItsCells) {
    struct Case {
        int firstRows, firstCells, secondRows, secondCells;
        bool sameBlocks;  // the second load's rows all fit the blocks the first one left
    } cases[] = {{40, 20, 40, 20, true}, {40, 20, 60, 30, false}, {30, 1, 2000, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstCells) + " then " + std::to_string(c.secondCells) + " cells");
        const Input first = makeInput(c.firstRows, c.firstCells, 3), second = makeInput(c.secondRows, c.secondCells, 4, c.firstRows);
        const std::string firstFile = scratch_.file("cont1.del"), secondFile = scratch_.file("cont2.del");
        std::ofstream(firstFile) << first.text;
        std::ofstream(secondFile) << second.text;
        ASSERT_GE(load(firstFile, 'R', 1).sqlcode, 0);
        const Blocks before = readBlocks();
        const sqlca ca = load(secondFile, 'I', 1);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " "
                                 << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        const Blocks after = readBlocks();
        std::vector<std::string> got = dump(), expected = first.rows;
        expected.insert(expected.end(), second.rows.begin(), second.rows.end());
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(got == expected) << "the table's rows are not the loads'";
        for (const auto& [block, cells] : after.cellsOfBlock) {
            EXPECT_EQ(cells.size(), 1u) << "block " << block;
            EXPECT_EQ(after.bits.at(block), 0x80) << "block " << block;
        }
        // Each cell's rows in input order across both loads: the second
        // load's rows lie behind the first one's in the cell's block.
        for (const auto& [cell, seq] : after.seqOfCell) EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end())) << cell;
        // Every block of the first load still holds its rows and gained the cell's new ones.
        for (const auto& [block, cells] : before.cellsOfBlock) EXPECT_EQ(after.cellsOfBlock.at(block), cells);
        if (c.sameBlocks) EXPECT_EQ(after.cellsOfBlock.size(), before.cellsOfBlock.size()) << "blocks after the second load";
        else EXPECT_GT(after.cellsOfBlock.size(), before.cellsOfBlock.size());
    }
}

// An MDC table with an index of its own beside the block indexes: a
// REPLACE, then an INSERT whose cells go on in the partly filled blocks the
// first one left, build it with every row under its key once, whether the
// index is built on or rebuilt (the rebuild's scan of the earlier blocks
// meets the INSERT's rows in them again), with one or four formatters. A
// unique index keeps one row of a key that rows of several cells repeat,
// and the row the table had of a key the INSERT repeats: the delete phase
// takes the others out of their blocks again.
TEST_P(MdcLoad, AnIndexBesideTheBlockIndexesHoldsEveryRowOnceAfterItsLoads) {
    struct Case {
        bool unique;
        uint16_t mode;
        int16_t formatters;
        bool outsideSort = false;  // the sort library DUVODAV names: equal keys in the order of their key data
    } cases[] = {{false, SQLU_INDEX_INCREMENTAL, 1}, {false, SQLU_INDEX_REBUILD, 1}, {false, SQLU_INDEX_REBUILD, 4},
                 {true, SQLU_INDEX_INCREMENTAL, 1},  {true, SQLU_INDEX_REBUILD, 1},  {true, SQLU_INDEX_REBUILD, 4},
                 {true, SQLU_INDEX_AUTOSELECT, 4},   {true, SQLU_INDEX_REBUILD, 1, true},
                 {true, SQLU_INDEX_REBUILD, 4, true}};
    indexes_ = 4;
    const std::string sortLibrary = ixtest::copyLibrary(scratch_, TEST_SORT_LIBRARY, "libkvttestsort.so");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unique ? "unique" : "not unique") + ", mode " + std::to_string(c.mode) + ", " +
                     std::to_string(c.formatters) + " formatters" + (c.outsideSort ? ", the outside sort" : ""));
        std::optional<ixtest::SortEnv> sort;
        const std::string sortLog = scratch_.file("sort.log");
        std::filesystem::remove(sortLog);
        codepage_ = c.outsideSort ? 819 : 0;
        if (c.outsideSort) {
            sort.emplace(sortLibrary.c_str());
            setenv("KVT_TESTSORT_LOG", sortLog.c_str(), 1);
        }
        ddl(c.unique ? "CREATE UNIQUE INDEX TSEQ ON T (SEQ)" : "CREATE INDEX TSEQ ON T (SEQ)");
        indexMode_ = c.mode;
        const auto first = keyedInput(scratch_.file("ix1.del"), 300, 20, 5, 0, false);
        const auto second = keyedInput(scratch_.file("ix2.del"), 500, 30, 6, 1000, c.unique);
        sqlca ca = load(scratch_.file("ix1.del"), 'R', c.formatters);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " "
                                 << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        const Blocks before = readBlocks();
        ca = load(scratch_.file("ix2.del"), 'I', c.formatters);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " "
                                 << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        const Blocks after = readBlocks();
        // The checker finds each index sound: the rows' keys, one entry each.
        if (c.outsideSort) {
            unsetenv("KVT_TESTSORT_LOG");
            EXPECT_TRUE(std::filesystem::exists(sortLog)) << "the keys went through the outside sort";
        }
        const std::vector<std::string> got = dump();
        expectRowsOfKeys(got, first, second, c.unique);
        // Each block one cell's, in use; the second load went on in the first one's blocks.
        for (const auto& [block, cells] : after.cellsOfBlock) {
            EXPECT_EQ(cells.size(), 1u) << "block " << block;
            EXPECT_EQ(after.bits.at(block), 0x80) << "block " << block;
        }
        size_t continued = 0;
        for (const auto& [block, cells] : before.cellsOfBlock) continued += after.highestSeq.at(block) >= 1000;
        EXPECT_GE(continued, 10u) << "blocks of the first load the second one went on in";
        for (const auto& [cell, seq] : after.seqOfCell) {
            std::vector<int32_t> own;  // the second load's rows of its own keys, in input order
            for (int32_t s : seq)
                if (s >= 1000) own.push_back(s);
            EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << cell;
        }
        ddl("DROP INDEX TSEQ");
    }
}

// The INSERT into a table with a unique index besides its block indexes
// killed at the end of its data, while its index is built and in its
// delete phase, then RESTART (the rows as the load would have left them,
// one of each key) or TERMINATE (the first load's rows); the checker finds
// every index sound.
TEST_P(MdcLoad, AKilledInsertIntoATableWithAUniqueIndexThenRestartOrTerminate) {
    ddl("CREATE UNIQUE INDEX TSEQ ON T (SEQ)");
    indexes_ = 4;
    const auto first = keyedInput(scratch_.file("ux1.del"), 300, 20, 15, 0, false);
    const auto second = keyedInput(scratch_.file("ux2.del"), 500, 30, 16, 1000, true);
    struct Case {
        const char* point;
        int hit;
        char action;
    } cases[] = {{"loadcp.begin", 2, ' '}, {"loadcp.recorded", 2, ' '}, {"loadindex.key", 400, ' '},
                 {"deletephase.row", 3, ' '}, {"loadcp.begin", 2, 'T'}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + std::to_string(k.hit) + (k.action == 'T' ? " TERMINATE" : " RESTART"));
        ASSERT_GE(load(scratch_.file("ux1.del"), 'R', 1).sqlcode, 0);
        const int status = killedLoad(scratch_.file("ux2.del"), 'I', k.point, k.hit);
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();
        ASSERT_NE(flags() & SQLD_TCB_LOAD_PENDING, 0u);
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb* agent) {
            runLoad(agent, k.action == 'T' ? std::string() : scratch_.file("ux2.del"), k.action, 1, ca);
        });
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " "
                                 << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        EXPECT_EQ(flags() & SQLD_TCB_LOAD_PENDING, 0u);
        const Blocks b = readBlocks();
        for (const auto& [block, cells] : b.cellsOfBlock) {
            EXPECT_EQ(cells.size(), 1u) << "block " << block;
            EXPECT_EQ(b.bits.at(block), 0x80) << "block " << block;
        }
        const std::vector<std::string> got = dump();
        expectRowsOfKeys(got, first, k.action == 'T' ? KeyedLines{} : second, true);
    }
}

// A second INSERT load killed at its consistency point's steps, then
// TERMINATE (the table and its block map as after the first load, the rows
// it added to the first load's blocks gone even once on disk) or
// RESTART (the rows of both loads, each block one cell's).
TEST_P(MdcLoad, AKilledSecondLoadThenTerminateOrRestart) {
    const Input first = makeInput(300, 20, 7), second = makeInput(400, 30, 8);
    const std::string firstFile = scratch_.file("first.del"), secondFile = scratch_.file("second.del");
    std::ofstream(firstFile) << first.text;
    std::ofstream(secondFile) << second.text;
    struct Case {
        const char* point;
        int hit;  // 1 the point before any row, 2 the one after the data
        char action;
    } cases[] = {{"loadcp.begin", 1, 'T'}, {"loadcp.recorded", 1, 'T'}, {"loadcp.synced", 2, 'T'},
                 {"loadcp.flushed", 1, ' '}, {"loadcp.synced", 1, ' '}, {"loadcp.begin", 2, ' '}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + std::to_string(k.hit) + (k.action == 'T' ? " TERMINATE" : " RESTART"));
        const sqlca loaded = load(firstFile, 'R', 1);
        ASSERT_GE(loaded.sqlcode, 0) << loaded.sqlcode;
        const std::vector<uint8_t> before = mapBits();
        const int status = killedLoad(secondFile, 'I', k.point, k.hit);
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        ASSERT_NE(flags() & SQLD_TCB_LOAD_PENDING, 0u);
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb* agent) {
            runLoad(agent, k.action == 'T' ? std::string() : secondFile, k.action, 1, ca);
        });
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " "
                                 << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        EXPECT_EQ(flags() & SQLD_TCB_LOAD_PENDING, 0u);
        std::vector<std::string> expected = first.rows;
        if (k.action != 'T') expected.insert(expected.end(), second.rows.begin(), second.rows.end());
        if (k.action == 'T') EXPECT_EQ(mapBits(), before);
        std::vector<std::string> got = dump();
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the table's rows are not the loads'";
        const Blocks b = readBlocks();
        for (const auto& [block, cells] : b.cellsOfBlock) {
            EXPECT_EQ(cells.size(), 1u) << "block " << block;
            // A block with rows is never free in the map: a later load would take it.
            EXPECT_EQ(b.bits.at(block), 0x80) << "block " << block;
        }
    }
}

// A load killed after its blocks were recorded in the block map but before
// its last consistency point, then RESTART with a shorter file (the
// restart loads every row again): the blocks the killed attempt took
// beyond the restart's last page leave the map, as far as the ".min" file
// counts the table's pages; the rows are the first load's and the
// restart's, and a later INSERT takes its blocks behind them. A RESTART
// killed right after its shrink was logged (before its end commits) is
// replayed by the restart recovery and a second RESTART ends the same way.
TEST_P(MdcLoad, ARestartThatNeedsFewerBlocksEndsTheMapAtTheMinFilesPages) {
    for (const bool killedAfterShrink : {false, true}) {
        SCOPED_TRACE(killedAfterShrink ? "the first RESTART killed after its shrink" : "one RESTART");
        const Input first = makeInput(60, 5, 11), big = makeInput(1500, 300, 12, 60), small = makeInput(40, 4, 13, 2000),
                    later = makeInput(200, 40, 14, 3000);
        const std::string firstFile = scratch_.file("min1.del"), bigFile = scratch_.file("min2.del"),
                          smallFile = scratch_.file("min3.del"), laterFile = scratch_.file("min4.del");
        std::ofstream(firstFile) << first.text;
        std::ofstream(bigFile) << big.text;
        std::ofstream(smallFile) << small.text;
        std::ofstream(laterFile) << later.text;
        ASSERT_GE(load(firstFile, 'R', 1).sqlcode, 0);
        const size_t blocksBefore = mapBits().size();
        const int status = killedLoad(bigFile, 'I', "loadcp.begin", 2);
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();
        const size_t blocksKilled = mapBits().size();
        EXPECT_GT(blocksKilled, blocksBefore + 250) << "the killed load's blocks are in the map";
        if (killedAfterShrink) {
            const int killed = killedLoad(smallFile, ' ', "mdc.shrink", 1);
            ASSERT_EQ(killed, KVT_KILLPOINT_STATUS) << "the RESTART shrinks the map";
            open();  // the restart recovery
            EXPECT_NE(flags() & SQLD_TCB_LOAD_PENDING, 0u) << "the killed RESTART did not end";
        }
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb* agent) { runLoad(agent, smallFile, ' ', 1, ca); });
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        EXPECT_EQ(flags() & SQLD_TCB_LOAD_PENDING, 0u);
        auto check = [&](std::vector<std::string> expected) {
            const Blocks b = readBlocks();
            const std::vector<uint8_t> bits = mapBits();
            uint32_t highest = 0;
            for (const auto& [block, cells] : b.cellsOfBlock) {
                EXPECT_EQ(cells.size(), 1u) << "block " << block;
                EXPECT_EQ(b.bits.at(block), 0x80) << "block " << block;
                highest = std::max(highest, block);
            }
            // The map ends with the table's last block that holds rows.
            EXPECT_EQ(bits.size(), highest + 1) << "blocks in the map";
            std::vector<std::string> got = dump();
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected) << "the table's rows are not the loads'";
            return bits.size();
        };
        std::vector<std::string> expected = first.rows;
        expected.insert(expected.end(), small.rows.begin(), small.rows.end());
        const size_t blocksRestarted = check(expected);
        EXPECT_LT(blocksRestarted, blocksKilled);
        ASSERT_GE(load(laterFile, 'I', 1).sqlcode, 0);
        expected.insert(expected.end(), later.rows.begin(), later.rows.end());
        check(expected);
    }
}

// A block a delete phase freed below the table's last page, taken by an
// INSERT killed after its blocks were recorded in the map, then RESTART
// (which loads every row again): the rows are the first load's and the
// INSERT's, once each.
TEST_P(MdcLoad, ARestartAfterAKilledLoadTookAFreedBlockHoldsItsRowsOnce) {
    ddl("CREATE UNIQUE INDEX TSEQ ON T (SEQ)");
    indexes_ = 4;
    // Cell 1/"c0" and then cell 2/"c0", whose rows repeat cell 1's keys: the delete phase empties its block.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "1,\"c0\"," + std::to_string(i) + "\n";
    for (int i = 0; i < 40; ++i) text += "3,\"c0\"," + std::to_string(100 + i) + "\n";
    for (int i = 0; i < 20; ++i) text += "2,\"c0\"," + std::to_string(i) + "\n";
    std::ofstream(scratch_.file("free1.del")) << text;
    ASSERT_GE(load(scratch_.file("free1.del"), 'R', 1).sqlcode, 0);
    const std::vector<uint8_t> freed = mapBits();
    ASSERT_EQ(std::count(freed.begin() + 1, freed.end(), uint8_t(0)), 1) << "a freed block";
    ddl("DROP INDEX TSEQ");
    indexes_ = 3;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) expected.push_back("1,\"c0\"," + std::to_string(i));
    for (int i = 0; i < 40; ++i) expected.push_back("3,\"c0\"," + std::to_string(100 + i));
    text.clear();
    for (int i = 0; i < 30; ++i) {
        text += "5,\"c9\"," + std::to_string(500 + i) + "\n";
        expected.push_back("5,\"c9\"," + std::to_string(500 + i));
    }
    std::ofstream(scratch_.file("free2.del")) << text;
    const int status = killedLoad(scratch_.file("free2.del"), 'I', "loadcp.begin", 2);
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    open();
    sqlca ca{};
    harness_->run([&](sqle_agent_privatecb* agent) { runLoad(agent, scratch_.file("free2.del"), ' ', 1, ca); });
    ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode;
    const Blocks b = readBlocks();
    for (const auto& [block, cells] : b.cellsOfBlock) {
        EXPECT_EQ(cells.size(), 1u) << "block " << block;
        EXPECT_EQ(b.bits.at(block), 0x80) << "block " << block;
    }
    std::vector<std::string> got = dump();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the table's rows are not the loads'";
}

// A DMS table space too small for the load: the load fails with the table
// space full and leaves the table load pending; TERMINATE gives the table
// and its block map back as they were.
TEST_P(MdcLoad, ATableSpaceFullMidwayThenTerminate) {
    if (!dms()) GTEST_SKIP() << "an SMS table space does not fill";
    ddl("CREATE TABLESPACE SMALL MANAGED BY DATABASE USING (FILE 'small.dat' 400) EXTENTSIZE 4");
    ddl("DROP TABLE T");
    ddl("CREATE TABLE D (A INTEGER) IN SMALL");  // the table is not the pool's first object
    ddl("CREATE TABLE T (REGION INTEGER NOT NULL, CITY VARCHAR(12), SEQ INTEGER NOT NULL) IN SMALL "
        "ORGANIZE BY DIMENSIONS (REGION, CITY)");
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
    kvtCatalogSnapshotRelease(snap);
    const Input small = makeInput(60, 5, 3), big = makeInput(2000, 1000, 4);
    const std::string smallFile = scratch_.file("small.del"), bigFile = scratch_.file("big.del");
    std::ofstream(smallFile) << small.text;
    std::ofstream(bigFile) << big.text;
    ASSERT_GE(load(smallFile, 'I', 1).sqlcode, 0);
    ASSERT_EQ(dump().size(), small.rows.size()) << "the first load's rows";
    const std::vector<uint8_t> before = mapBits();
    const sqlca full = load(bigFile, 'I', 1);
    EXPECT_LT(full.sqlcode, 0) << "the load fits the table space";
    ASSERT_NE(flags() & SQLD_TCB_LOAD_PENDING, 0u);
    sqlca ca{};
    harness_->run([&](sqle_agent_privatecb* agent) { runLoad(agent, std::string(), 'T', 1, ca); });
    ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode;
    EXPECT_EQ(flags() & SQLD_TCB_LOAD_PENDING, 0u);
    EXPECT_EQ(mapBits(), before);
    std::vector<std::string> got = dump(), expected = small.rows;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the table's rows are not the first load's";
}

// The files under the database whose names end in `suffix` (every one for "").
std::map<std::string, std::string> filesEndingIn(const std::string& folder, const std::string& suffix) {
    std::map<std::string, std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = f.path().string();
        if (!f.is_regular_file() || path.size() < suffix.size() ||
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::ifstream in(path, std::ios::binary);
        out[path] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

void putBack(const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Restart recovery of a node that ends as a killed one does right after a
// load's commit (its agent still connected, so the log's head stays before
// the load's records): an INSERT or REPLACE load, a killed load's
// RESTART and a killed load's TERMINATE. The block map's records (82
// blocks appended, 85 bits, 78 a shrink) are replayed: the rows and their
// blocks stay as they were (a block that holds a cell is never laid out
// again), and a second replay of the same log changes no byte of the table
// space. A RESTART that needs fewer blocks than its killed attempt took
// shrinks the map (78): the replay ends the map with the last block that
// holds rows.
TEST_P(MdcLoad, RestartRecoveryAfterTheCommitReplaysTheMapsRecordsAndAgainWithoutChange) {
    struct Step {
        char action;           // the load: 'R', 'I'
        const char* killedAt;  // a kill point, then RESTART (' ') or TERMINATE ('T')
        char then;
        bool kept;           // its rows stay
        int hit = 1;         // the kill point's hit
        bool fewer = false;  // the killed attempt loads 1500 rows of 300 cells, its RESTART 40 rows of 4
    } steps[] = {{'R', nullptr, 0, true}, {'I', nullptr, 0, true}, {'I', "loadcp.synced", ' ', true},
                 {'I', "loadcp.begin", 'T', false}, {'I', "loadcp.begin", ' ', true, 2, true}};
    const std::string pool = dms() ? "tsfile.dat" : "/tsdir/";
    auto poolFiles = [&] {
        std::map<std::string, std::string> f = filesEndingIn(db_, "");
        std::erase_if(f, [&](const auto& e) { return e.first.find(pool) == std::string::npos; });
        return f;
    };
    // `fn` in a child whose node ends without a flush once it returns.
    auto thenDies = [&](const std::function<void(sqle_agent_privatecb*)>& fn) {
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                fn(agent);
                _exit(KVT_KILLPOINT_STATUS);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    };
    std::vector<std::string> expected;
    uint32_t seed = 20;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(1, step.action) + " " + (step.killedAt ? step.killedAt : "") + " " +
                     std::string(1, step.then));
        const Input in = step.fewer ? makeInput(40, 4, ++seed, 5000) : makeInput(300, 25, ++seed);
        const std::string file = scratch_.file("rows" + std::to_string(seed) + ".del");
        std::ofstream(file) << in.text;
        size_t blocksKilled = 0;
        if (step.killedAt) {
            const std::string killedFile = step.fewer ? scratch_.file("big" + std::to_string(seed) + ".del") : file;
            if (step.fewer) std::ofstream(killedFile) << makeInput(1500, 300, seed + 100, 6000).text;
            const int status = killedLoad(killedFile, step.action, step.killedAt, step.hit);
            ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
            if (step.fewer) {
                open();
                blocksKilled = mapBits().size();
                harness_.reset();
            }
        }
        thenDies([&](sqle_agent_privatecb* agent) {
            sqlca ca{};
            if (!step.killedAt) runLoad(agent, file, step.action, 1, ca);
            else runLoad(agent, step.then == 'T' ? std::string() : file, step.then, 1, ca);
            if (ca.sqlcode < 0) _exit(6);
        });
        if (step.action == 'R') expected.clear();
        if (step.kept) expected.insert(expected.end(), in.rows.begin(), in.rows.end());
        const std::map<std::string, std::string> logControl = filesEndingIn(db_, "SQLOGCTL.LFH");
        open();  // the replay
        EXPECT_EQ(flags() & SQLD_TCB_LOAD_PENDING, 0u);
        const Blocks b = readBlocks();
        for (const auto& [block, cells] : b.cellsOfBlock) {
            EXPECT_EQ(cells.size(), 1u) << "block " << block;
            EXPECT_EQ(b.bits.at(block), 0x80) << "block " << block;
        }
        size_t rows = 0;
        for (const auto& [cell, seq] : b.seqOfCell) rows += seq.size();
        EXPECT_EQ(rows, expected.size()) << "the replay emptied blocks";
        if (step.fewer) {
            uint32_t highest = 0;
            for (const auto& [block, cells] : b.cellsOfBlock) highest = std::max(highest, block);
            const size_t blocks = mapBits().size();
            EXPECT_EQ(blocks, highest + 1) << "the replayed map ends with the last block that holds rows";
            EXPECT_LT(blocks + 250, blocksKilled) << "the killed attempt's blocks are out of the map";
        }
        std::vector<std::string> got = dump(), want = expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_TRUE(got == want) << "the table's rows are not the loads'";
        // The same records once more, as a crash inside that restart would
        // have them replayed.
        harness_.reset();
        const std::map<std::string, std::string> once = poolFiles();
        ASSERT_FALSE(once.empty());
        open();
        harness_->crash([&] { putBack(logControl); });
        ASSERT_EQ(harness_->openCode(), 0);
        harness_.reset();
        EXPECT_TRUE(poolFiles() == once) << "a second replay changed the table space";
        open();
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, MdcLoad, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DMS" : "SMS"; });

}  // namespace
