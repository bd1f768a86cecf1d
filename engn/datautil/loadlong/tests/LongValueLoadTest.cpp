// Long-field and LOB values loaded from kvtgen's DEL files (the LOB values
// in LOB files beside the input, LOBSINFILE) through the table driver on a
// real agent: the table, dumped by kvteng in another process, holds
// exactly the generator's good rows, values in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "LoadTableFixture.h"
#include "oracledump.h"
#include "programrun.h"
#include "sqluLoadParms.h"
#include "sqlullong.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;
using zqtest::firstDifference;
using zqtest::linesOf;
namespace fs = std::filesystem;

constexpr const char* kSchema = "CREATE TABLE L (ID INTEGER NOT NULL, B BLOB(1M), C CLOB(1M), V LONG VARCHAR)";

// With a DBCLOB column, for kvtgen's IXF files of LOB files.
constexpr const char* kGraphicSchema =
    "CREATE TABLE G (ID INTEGER NOT NULL, B BLOB(1M), C CLOB(1M), D DBCLOB(100K))";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Space {
    int pageKb;
    int dmsPages;
    int extent;
};
constexpr Space kSpaces[] = {{4, 16384, 4}, {32, 2048, 2}};

class LongValueLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        sqlulSetLobHooks(hooks_);
        open();
        makeTable(false, 0);
        // A table of the schema in a table space of 4 KB and one of 32 KB
        // pages, both SMS or both DMS.
        ddl("CREATE BUFFERPOOL BP32 SIZE 400 PAGESIZE 32 K");
        for (const Space& t : kSpaces) {
            const std::string size = t.pageKb == 32 ? " PAGESIZE 32 K" : "";
            const std::string pool = t.pageKb == 32 ? " BUFFERPOOL BP32" : "";
            const std::string name = "S" + std::to_string(t.pageKb);
            ddl("CREATE TABLESPACE " + name + size +
                (dms() ? " MANAGED BY DATABASE USING (FILE '" + name + ".dat' " + std::to_string(t.dmsPages) + ")"
                       : " MANAGED BY SYSTEM USING ('" + name + "')") +
                " EXTENTSIZE " + std::to_string(t.extent) + pool);
            ddl(std::string(kSchema).replace(13, 1, "L" + std::to_string(t.pageKb)) + " IN " + name);
        }
        ddl("CREATE TABLE LV (ID INTEGER NOT NULL, V LONG VARCHAR) IN S4");
        ddl("CREATE TABLE LN (ID INTEGER NOT NULL, B BLOB(1M) NOT NULL, C CLOB(1M)) IN S4");
        ddl(std::string(kGraphicSchema).replace(13, 1, "G4") + " IN S4");
        ddl(std::string(kGraphicSchema).replace(13, 1, "G32") + " IN S32");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        for (Table& t : tables_) ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", t.name, &t.pool, &t.table), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // kvtgen's DEL file of `rows` rows, its LOB files in their own folder;
    // the oracle's path.
    std::string generate(int rows, uint64_t seed, std::string* oracle, const std::string& lengths = "",
                         const std::string& schemaText = kSchema) {
        std::vector<std::string> options = {"--lobsinfile"};
        if (!lengths.empty()) options.insert(options.end(), {"--long-lengths", lengths});
        return generateAs("del", options, rows, seed, oracle, schemaText);
    }
    // kvtgen's file of the format ("del", "ixf") with the given options.
    std::string generateAs(const std::string& format, const std::vector<std::string>& options, int rows, uint64_t seed,
                           std::string* oracle, const std::string& schemaText) {
        const std::string schema = scratch_.write("l" + std::to_string(seed) + ".sql", schemaText);
        lobDir_ = scratch_.folder("lobs" + std::to_string(seed));
        const std::string stem = lobDir_ + "/l";
        std::vector<std::string> args = {KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed), "--rows",
                                         std::to_string(rows), "--format", format};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--out", stem});
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(args, {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        *oracle = stem + ".oracle.csv";
        return stem + "." + format;
    }
    // A load of the file (action 'I', 'R'), its RESTART (' ') or TERMINATE
    // ('T'); `fileType` '3' for an IXF file.
    void load(int which, const std::string& file, char action, int16_t parallelism, uint32_t saveCount = 0,
              char fileType = '1') {
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqluLoadParms parms;
            parms.fileType = fileType;
            loadtabletest::DriverLoad l;
            l.table = tables_[which].name;
            l.pool = tables_[which].pool;
            l.tableId = tables_[which].table;
            l.action = action;
            l.file = action == 'T' ? "" : file;
            l.parallelism = parallelism;
            l.saveCount = saveCount;
            if (action == 'T' || action == ' ') {
                l.mode = SQLU_LDMODE_RESTART;
                l.restartPhase = action == 'T' ? 'L' : 'A';
            }
            const char* paths[] = {lobDir_.c_str()};
            l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
                r.options.modifierText = "LOBSINFILE";
                r.options.lobPaths = paths;
                r.options.lobPathCount = 1;
                if (fileType != '1') r.options.parms = &parms;
            };
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        });
    }
    std::vector<std::string> dump(int which) {
        harness_.reset();
        const zqtest::ProgramEnd d = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", std::string("KVTOWNER.") + tables_[which].name, "--canonical-csv"},
            {});
        EXPECT_EQ(d.status, 0) << d.err;
        const zqtest::ProgramEnd check = zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        open();
        return zqtest::asOracleLines(d.out);
    }
    // The body of page 0 of the table's long-field and LOB allocation objects.
    std::string page0s(int which) {
        std::string out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, tables_[which].pool, tables_[which].table, 0, 0, &tcb), 0);
            for (const SQLB_OBJECT_DESC* from : {&tcb->longDesc, &tcb->lobAllocDesc}) {
                SQLB_OBJECT_DESC o = *from;
                SQLB_PAGE* page = nullptr;
                ASSERT_EQ(sqlbSetupObjDesc(&o, agent->database->globals), 0);
                ASSERT_EQ(sqlbFlushObject(&o, 0, agent->database->globals), 0);
                ASSERT_EQ(kvtStorageAllocPages(1, o.pageSize, &page), 0);
                EXPECT_EQ(sqluDirectRead(agent->database->globals, &o, page, 0, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
                out.append(reinterpret_cast<const char*>(page) + SQLB_PAGE_HEADER_SIZE, o.pageSize - SQLB_PAGE_HEADER_SIZE);
                kvtStorageFreePages(page);
            }
            (void)sqldUnfixTCB(agent, tcb);
        });
        return out;
    }
    // The objects' allocation state: the sizes of the long-field, LOB and
    // LOB allocation objects, the long-field object's page 0 and group
    // pages and every page of the LOB allocation object, whole.
    std::string allocationPages(int which) {
        std::string out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, tables_[which].pool, tables_[which].table, 0, 0, &tcb), 0);
            const SQLB_OBJECT_DESC* objects[] = {&tcb->longDesc, &tcb->lobDesc, &tcb->lobAllocDesc};
            for (int i = 0; i < 3; ++i) {
                SQLB_OBJECT_DESC o = *objects[i];
                ASSERT_EQ(sqlbSetupObjDesc(&o, agent->database->globals), 0);
                ASSERT_EQ(sqlbFlushObject(&o, 0, agent->database->globals), 0);
                uint32_t pages = 0;
                ASSERT_EQ(sqlbGetObjSize(agent->database->globals, &o, o.pageSize, &pages), 0);
                out += "object " + std::to_string(i) + ": " + std::to_string(pages) + " pages\n";
                if (i == 1) continue;  // the LOB data object: its values, not its allocation
                SQLD_LF_GEOMETRY g{};
                ASSERT_EQ(sqldlGeometry(o.pageSize, &g), 0);
                SQLB_PAGE* page = nullptr;
                ASSERT_EQ(kvtStorageAllocPages(1, o.pageSize, &page), 0);
                for (uint32_t n = 0; n < pages; n += i == 0 ? g.pagesPerGroup : 1) {
                    EXPECT_EQ(sqluDirectRead(agent->database->globals, &o, page, n, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
                    out.append(reinterpret_cast<const char*>(page), o.pageSize);
                }
                kvtStorageFreePages(page);
            }
            (void)sqldUnfixTCB(agent, tcb);
        });
        return out;
    }
    std::string lobDir_;
    struct Table {
        const char* name;
        uint16_t pool = 0, table = 0;
    } tables_[6] = {{"L4"}, {"L32"}, {"LV"}, {"LN"}, {"G4"}, {"G32"}};
};

class LobLoad : public LongValueLoad {};

TEST_P(LobLoad, ADelFileWithLobFilesDumpsAsTheGeneratorsRowsForInsertAndReplace) {
    std::string oracle;
    const std::string file = generate(400, 11, &oracle);
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    ASSERT_GT(rows.size(), 300u);
    struct Case {
        const char* what;
        char action;
        int16_t parallelism;
        int copies;  // of the generator's rows the table then holds
    } cases[] = {{"INSERT, one formatter", 'I', 1, 1}, {"INSERT, four formatters", 'I', 4, 2},
                 {"REPLACE, four formatters", 'R', 4, 1}, {"REPLACE, one formatter", 'R', 1, 1}};
    for (int which = 0; which < 2; ++which) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(kSpaces[which].pageKb) + " KB pages");
            load(which, file, c.action, c.parallelism);
            std::vector<std::string> got = dump(which), want;
            for (int i = 0; i < c.copies; ++i) want.insert(want.end(), rows.begin(), rows.end());
            if (c.parallelism > 1) {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "the table's rows differ from the generator's: " << firstDifference(got, want);
        }
    }
}

// LOB values named by location ('name.offset.length/', a length of -1 a
// null) beside values in files of their own: kvtgen's IXF file of LOB
// files, DBCLOB values among them, and its DEL files of locations in one
// shared file, of a table with a long field and of one with a DBCLOB
// column (whose field, under LOBSINFILE, names its file as well), each
// into 4 KB and 32 KB pages.
TEST_P(LobLoad, LobLocationsOfIxfAndDelFilesDumpAsTheGeneratorsRows) {
    struct Source {
        const char* what;
        const char* format;
        std::vector<std::string> options;
        char fileType;
        const char* schema;
        int tables[2];       // of 4 KB and of 32 KB pages
        const char* shared;  // a file that several values share
    } const sources[] = {{"IXF", "ixf", {"--lob-files"}, '3', kGraphicSchema, {4, 5}, "lobs.000"},
                         {"DEL", "del", {"--lobsinfile", "--lob-locations"}, '1', kSchema, {0, 1}, "lobs.dat"},
                         {"DEL of DBCLOB values", "del", {"--lobsinfile", "--lob-locations"}, '1', kGraphicSchema,
                          {4, 5}, "lobs.dat"}};
    struct Case {
        char action;
        int16_t parallelism;
        int copies;
    } const cases[] = {{'R', 1, 1}, {'I', 4, 2}, {'R', 4, 1}};
    uint64_t seed = 61;
    for (const Source& s : sources) {
        std::string oracle;
        const std::string file = generateAs(s.format, s.options, 120, seed++, &oracle, s.schema);
        ASSERT_TRUE(fs::exists(lobDir_ + "/" + s.shared)) << s.what << ": kvtgen wrote no shared LOB file";
        const std::vector<std::string> rows = linesOf(fileText(oracle));
        ASSERT_GE(rows.size(), 100u);
        for (int which : s.tables) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(s.what) + (c.action == 'R' ? ", REPLACE, " : ", INSERT, ") +
                             std::to_string(c.parallelism) + " formatters, " + tables_[which].name);
                load(which, file, c.action, c.parallelism, 0, s.fileType);
                std::vector<std::string> got = dump(which), want;
                for (int i = 0; i < c.copies; ++i) want.insert(want.end(), rows.begin(), rows.end());
                if (c.parallelism > 1) {
                    std::sort(got.begin(), got.end());
                    std::sort(want.begin(), want.end());
                }
                EXPECT_EQ(got.size(), want.size());
                EXPECT_TRUE(got == want) << "the table's rows differ from the generator's: " << firstDifference(got, want);
            }
        }
    }
}

// LOB file references that name no file: the value of a nullable column
// is null, a row whose NOT NULL column names no file is rejected, and the
// load goes on with the next row.
TEST_P(LobLoad, AMissingLobFileNullsANullableValueAndRejectsARowOfANotNullOne) {
    lobDir_ = scratch_.folder("lobsmissing");
    std::ofstream(lobDir_ + "/a.bin", std::ios::binary) << std::string(100000, '\x5a');
    std::ofstream(lobDir_ + "/c.txt", std::ios::binary) << "clob text";
    std::ofstream(lobDir_ + "/empty.txt", std::ios::binary);
    const std::string file = scratch_.write("missing.del",
                                            "1,\"a.bin\",\"c.txt\"\n"
                                            "2,\"a.bin\",\"gone.txt\"\n"
                                            "3,\"gone.bin\",\"c.txt\"\n"
                                            "4,\"a.bin\",\"empty.txt\"\n"
                                            "5,\"../a.bin\",\"c.txt\"\n"
                                            "6,\"a.bin\",\"c.txt\"\n"
                                            "7,\"a.bin.10.5/\",\"c.txt.5.4/\"\n"
                                            "8,\"a.bin.0.3/\",\"c.txt.5.5/\"\n"
                                            "9,\"a.bin.99998.3/\",\"c.txt\"\n"
                                            "10,\"a.bin.x.3/\",\"c.txt\"\n"
                                            "11,\"a.bin.0.-1/\",\"c.txt\"\n"
                                            "12,\"a.bin.0.3/\",\"c.txt.0.-1/\"\n"
                                            "13,\"../a.bin.0.3/\",\"c.txt\"\n"
                                            "14,\"a.bin/\",\"c.txt\"\n");
    load(3, file, 'R', 1);
    const std::vector<std::string> rows = dump(3);
    // Rows 3 and 5 are rejected: a missing file, and a name that leaves the
    // LOB path, for the NOT NULL column; row 2's missing CLOB is null, row
    // 4's empty file an empty value. Locations: a range within the file is
    // its bytes, a range past the file's end names nothing (row 8's CLOB
    // null, row 9 rejected), as does a location that does not parse (10,
    // 14: never a file of another name); a null location is null (12) and
    // rejects the row of a NOT NULL column (11); 13 leaves the LOB path.
    const std::string b = "\"" + std::string(100000, '\x5a') + "\"";
    const std::vector<std::string> want = {"1," + b + ",\"clob text\"", "2," + b + ",", "4," + b + ",\"\"",
                                           "6," + b + ",\"clob text\"", "7,\"ZZZZZ\",\"text\"", "8,\"ZZZ\",",
                                           "12,\"ZZZ\","};
    EXPECT_TRUE(rows == want) << "the table's rows: " << firstDifference(rows, want);
}

// A load killed while it writes values, after some consistency points:
// RESTART gives every row, TERMINATE the table and both objects' page 0 as
// before the load; a later load works.
TEST_P(LobLoad, AKillWhileValuesAreWrittenThenRestartOrTerminate) {
    std::string oracle;
    const std::string file = generate(1200, 31, &oracle);
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    // The values the managers write (a LOB of 0 bytes writes none, a long
    // field of 0 bytes a sector): the kill comes near the end, after the
    // first record lists were placed and points taken.
    int writes = 0;
    for (const std::string& r : rows) {
        const std::vector<std::string> f = zqtest::csvFieldsOf(r);
        writes += (f[1].size() > 2) + (f[2].size() > 2) + !f[3].empty();
    }
    struct Case {
        const char* point;
        int hits;
        bool pointsTaken;  // points of the killed load made its pages 0 durable
        char next;         // RESTART (' ') or TERMINATE ('T')
    } cases[] = {{"lob.write", writes * 9 / 10, false, ' '}, {"lob.write", writes * 9 / 10, false, 'T'},
                 {"loadcp.recorded", 3, true, ' '}, {"loadcp.recorded", 3, true, 'T'}};
    for (const Case& k : cases) {
        const char next = k.next;
        SCOPED_TRACE(std::string(k.point) + (next == 'T' ? ", TERMINATE" : ", RESTART"));
        load(0, file, 'R', 1);  // a start from rows of an earlier load
        const std::vector<std::string> before = dump(0);
        const std::string pages = page0s(0);
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            kvtKillPointSet(k.point, k.hits);
            load(0, file, 'I', 1, 300);
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        if (k.pointsTaken) EXPECT_FALSE(page0s(0) == pages) << "the killed load's points changed neither page 0";
        load(0, file, next, 1, 300);
        std::vector<std::string> want = before;
        if (next == ' ') want.insert(want.end(), rows.begin(), rows.end());
        EXPECT_TRUE(dump(0) == want) << "the rows after the " << (next == 'T' ? "TERMINATE" : "RESTART");
        if (next == 'T') EXPECT_TRUE(page0s(0) == pages) << "the objects' page 0 differ from the ones before the load";
        load(0, file, 'I', 4);
        want.insert(want.end(), rows.begin(), rows.end());
        std::vector<std::string> got = dump(0);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_TRUE(got == want) << "a load after it: " << firstDifference(got, want);
    }
}

// A table whose long-field object has two groups (allocation page 721 on
// 4 KB pages) and whose LOB values fill its first bitmap page in part; a
// second load killed late (after points) or early (before any), or killed
// and its RESTART killed too, then TERMINATE: the rows, the objects' sizes
// and every allocation page are as before the load, and a later load works.
TEST_P(LobLoad, TerminateAfterAKillPutsEveryAllocationPageBack) {
    std::string oracle;
    const std::string first = generate(100, 51, &oracle, "32700");
    load(0, first, 'R', 1);
    std::vector<std::string> before = dump(0);
    ASSERT_EQ(before.size(), linesOf(fileText(oracle)).size());
    const std::string pages = allocationPages(0);
    const std::string file = generate(200, 53, &oracle, "32700");
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    struct Case {
        const char* what;
        int hits;
        uint32_t saveCount;  // 0: no point before the kill, whose changes may not have reached the disk
        bool killRestart;    // a RESTART killed in its turn before the TERMINATE
    } const cases[] = {{"late, after points", 500, 40, false},
                       {"early, before any point", 20, 0, false},
                       {"late, then its RESTART killed", 300, 40, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        harness_.reset();
        // The load (or its RESTART) in a child killed at the case's write.
        const auto killed = [&](char action) {
            return zqtest::inChild([&] {
                open();
                kvtKillPointSet("lob.write", k.hits);
                load(0, file, action, 1, k.saveCount);
                return 4;
            });
        };
        ASSERT_EQ(killed('I'), KVT_KILLPOINT_STATUS);
        if (k.killRestart) ASSERT_EQ(killed(' '), KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        if (k.saveCount) EXPECT_FALSE(allocationPages(0) == pages) << "the killed load's points changed no allocation page";
        load(0, file, 'T', 1);
        EXPECT_TRUE(dump(0) == before) << "the rows after the TERMINATE";
        const std::string after = allocationPages(0);
        EXPECT_TRUE(after == pages) << "the objects differ from the ones before the load: "
                                    << firstDifference(linesOf(after), linesOf(pages)).substr(0, 200);
    }
    load(0, file, 'I', 4);
    std::vector<std::string> got = dump(0), want = before;
    want.insert(want.end(), rows.begin(), rows.end());
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_TRUE(got == want) << "a load after them: " << firstDifference(got, want);
}

class LongFieldLoad : public LongValueLoad {};

// Long-field values of 0, 1 and 32700 bytes, LOB values of 0, 100000 and
// 300000 bytes (a LOB buffer holds less than the larger ones: a value goes
// over several buffers, and on DMS over extents), one and four formatters.
TEST_P(LongFieldLoad, ValuesUpToTheirLongestDumpAsTheGeneratorsRows) {
    std::string oracle;
    const std::string file = generate(60, 23, &oracle, "0,1,32700,100000,300000");
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    ASSERT_EQ(rows.size(), 60u);
    for (int which = 0; which < 2; ++which) {
        for (const auto& [action, parallelism] : {std::pair<char, int16_t>{'R', 1}, {'I', 4}}) {
            SCOPED_TRACE(std::string(1, action) + " with " + std::to_string(parallelism) + " formatters, " +
                         std::to_string(kSpaces[which].pageKb) + " KB pages");
            load(which, file, action, parallelism);
            std::vector<std::string> got = dump(which), want = rows;
            if (action == 'I') want.insert(want.end(), rows.begin(), rows.end());
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "the table's rows differ from the generator's: " << firstDifference(got, want);
        }
    }
}

// The long-field object's layout by page size, and on 4 KB pages the 91st
// segment (n = 90): its allocation page is 721 and it starts at page 722.
TEST(LongFieldLayout, SegmentsAllocationPagesAndFirstPagesByPageSize) {
    struct Case {
        uint32_t pageSize, e, p, g, segment, allocPage, firstPage;
    } cases[] = {{2048, 43, 16, 689, 43, 689, 690},  {4096, 90, 8, 721, 90, 721, 722},
                 {4096, 90, 8, 721, 89, 0, 713},     {8192, 180, 4, 721, 180, 721, 722},
                 {16384, 360, 2, 721, 360, 721, 722}, {32768, 720, 1, 721, 720, 721, 722},
                 {32768, 720, 1, 721, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageSize) + " segment " + std::to_string(c.segment));
        SQLD_LF_GEOMETRY g{};
        ASSERT_EQ(sqldlGeometry(c.pageSize, &g), 0);
        EXPECT_EQ(g.segmentsPerGroup, c.e);
        EXPECT_EQ(g.pagesPerSegment, c.p);
        EXPECT_EQ(g.pagesPerGroup, c.g);
        EXPECT_EQ(sqldlAllocPageOf(&g, c.segment), c.allocPage);
        EXPECT_EQ(sqldlSegmentPageOf(&g, c.segment), c.firstPage);
    }
}

// Where a piece at an object unit may run to in a DMS object (its extent's
// end) and its pool unit: sectors of 4 KB pages (8 a page) and blocks of
// 32 KB pages (32 a page).
TEST(LobLoadExtentFit, APieceEndsWithItsExtent) {
    struct Case {
        uint32_t unit, unitsPerPage, extentPages, poolPage, fit, poolUnit;
    } cases[] = {
        {0, 8, 4, 12, 32, 96},     // an extent's first sector: the whole extent
        {31, 8, 4, 15, 1, 127},    // its last sector
        {32, 8, 4, 28, 32, 224},   // the next extent lies elsewhere in the pool
        {45, 32, 2, 7, 19, 237},   // blocks: the extent of pages 0 and 1 ends at block 64
        {64, 32, 2, 40, 64, 1280},
        {5, 8, 0, 3, 3, 29},       // no extent size known: a page at a time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.unit));
        uint32_t fit = 0, poolUnit = 0;
        sqlulLongExtentFit(c.unit, c.unitsPerPage, c.extentPages, c.poolPage, &fit, &poolUnit);
        EXPECT_EQ(fit, c.fit);
        EXPECT_EQ(poolUnit, c.poolUnit);
    }
}

// 100 values of 32700 bytes on 4 KB pages take a segment each: the 91st
// makes allocation page 721 and lies from page 722; every value reads back.
TEST_P(LongFieldLoad, TheNinetyFirstSegmentMakesAllocationPage721) {
    std::string oracle;
    const std::string file =
        generate(100, 41, &oracle, "32700", "CREATE TABLE LV (ID INTEGER NOT NULL, V LONG VARCHAR NOT NULL)");
    const std::vector<std::string> rows = linesOf(fileText(oracle));
    ASSERT_EQ(rows.size(), 100u);
    load(2, file, 'R', 1);
    EXPECT_TRUE(dump(2) == rows) << "the rows differ from the generator's";
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, tables_[2].pool, tables_[2].table, 0, 0, &tcb), 0);
        SQLB_OBJECT_DESC o = tcb->longDesc;
        ASSERT_EQ(sqlbSetupObjDesc(&o, agent->database->globals), 0);
        uint32_t pages = 0;
        ASSERT_EQ(sqlbGetObjSize(agent->database->globals, &o, o.pageSize, &pages), 0);
        EXPECT_GE(pages, 722u + 8u * 10u - 1u) << "segments 90 to 99 lie behind allocation page 721";
        // Page 721 is an allocation page: its data header counts no segments
        // (page 0 counts them), its entries say which sectors are in use.
        SQLB_PAGE* page = nullptr;
        ASSERT_EQ(kvtStorageAllocPages(1, o.pageSize, &page), 0);
        ASSERT_EQ(sqluDirectRead(agent->database->globals, &o, page, 721, 1, SQLB_ADDR_OBJECT, 0, 0), 0);
        const uint8_t* entry = reinterpret_cast<const uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE + SQLD_LF_ENTRIES_AT;
        EXPECT_NE(std::count(entry, entry + 8, uint8_t(0xFF)), 0) << "segment 90's sectors are in use";
        kvtStorageFreePages(page);
        (void)sqldUnfixTCB(agent, tcb);
    });
}

std::string poolKind(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dms" : "Sms"; }
INSTANTIATE_TEST_SUITE_P(SmsAndDms, LobLoad, ::testing::Values(false, true), poolKind);
INSTANTIATE_TEST_SUITE_P(SmsAndDms, LongFieldLoad, ::testing::Values(false, true), poolKind);

}  // namespace
