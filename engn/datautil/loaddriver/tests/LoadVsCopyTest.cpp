// A kvtgen DEL file with bad rows loaded through the table driver, and the
// rows it gives compared with two engines of their own: PostgreSQL's COPY
// of the generator's good rows (the PostgreSQL leg of scripts/test, through
// the reference harness) and sqlite3's .import of them, each read back in
// the canonical CSV form, and with the generator's own list of good rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "loadref.h"
#include "programrun.h"
#include "sqluLoadParms.h"
#include "sqlulbm.h"
#include "sqluvtld.h"
#include "targetpaths.h"
#include "tracefile.h"

namespace {

using loadtabletest::LoadTableTest;

constexpr const char* kSchema =
    "CREATE TABLE W (C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LoadVsCopy : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 0);
        ddl(std::string(kSchema) + " IN TS");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "W", &wPool_, &wTable_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // kvtgen's DEL file of `rows` rows (about one in a hundred bad), or its
    // IXF file (whose bad records end a load: none), and the path of its
    // list of good rows.
    std::string generate(int rows, std::string* oracle, const std::string& format = "del") {
        const std::string schema = scratch_.write("w.sql", kSchema);
        const std::string stem = scratch_.file("w");
        const bool del = format == "del";
        std::vector<std::string> args = {KVTGEN_PROGRAM, "--schema", schema, "--seed", "7", "--rows", std::to_string(rows),
                                         "--format", format, "--bad-rate", del ? "0.01" : "0", "--out", stem};
        if (del) args.push_back("--csv-subset");
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(args, {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        *oracle = stem + ".oracle.csv";
        return stem + "." + format;
    }
    // The file loaded into W (REPLACE) with `parallelism` formatters; the
    // rows as kvteng prints them. `fileType` '3': the file is IXF.
    std::string loadAndDump(const std::string& file, int16_t parallelism, char fileType = '1') {
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqluLoadParms parms;
            parms.fileType = fileType;
            loadtabletest::DriverLoad l;
            if (fileType != '1') l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) { r.options.parms = &parms; };
            l.table = "W";
            l.pool = uint16_t(wPool_);
            l.tableId = uint16_t(wTable_);
            l.action = 'R';
            l.file = file;
            l.parallelism = parallelism;
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
        harness_.reset();
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.W", "--canonical-csv"}, {});
        EXPECT_EQ(dump.status, 0) << dump.err;
        open();
        return dump.out;
    }
    uint16_t wPool_ = 0, wTable_ = 0;
    int16_t parallelism_ = 1;
};

// The load's rows equal the generator's good rows and PostgreSQL's COPY of
// them, in input order with one formatter and as a multiset with four.
TEST_P(LoadVsCopy, TheLoadsRowsEqualPostgresCopyOfTheGoodRows) {
    if (!loadref::postgresAvailable()) GTEST_SKIP() << "runs in the PostgreSQL leg of scripts/test (scripts/pg)";
    std::string oracle;
    const std::string file = generate(5000, &oracle);
    const loadref::Result pg = loadref::postgresCanonical(kSchema, oracle, {}, scratch_.folder("pg"));
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison withOracle = loadref::compareCanonical(fileText(oracle), pg.canonical, false);
    EXPECT_TRUE(withOracle.equal) << "PostgreSQL and the generator: " << withOracle.firstDifference;
    for (const int16_t parallelism : {int16_t(1), int16_t(4)}) {
        SCOPED_TRACE(parallelism);
        const std::string rows = loadAndDump(file, parallelism);
        const loadref::Comparison c = loadref::compareCanonical(pg.canonical, rows, parallelism > 1);
        EXPECT_TRUE(c.equal) << c.firstDifference;
    }
}

// The same with sqlite3's .import of the good rows.
TEST_P(LoadVsCopy, LoadVsSqliteImportOfTheGoodRows) {
    std::string oracle;
    const std::string file = generate(5000, &oracle);
    const loadref::Result lite = loadref::sqliteCanonical(kSchema, oracle, {}, scratch_.folder("lite"));
    ASSERT_TRUE(lite.ok) << lite.why;
    const std::string rows = loadAndDump(file, 1);
    const loadref::Comparison c = loadref::compareCanonical(lite.canonical, rows, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
    const loadref::Comparison withOracle = loadref::compareCanonical(fileText(oracle), rows, false);
    EXPECT_TRUE(withOracle.equal) << "the load and the generator: " << withOracle.firstDifference;
}

// 100,000 rows: the message file names exactly the generator's bad rows,
// each with the code the generator made it for (its row, then its column),
// and the rows rejected (3185) are exactly those whose code rejects the
// row (even codes; odd ones load a null).
TEST_P(LoadVsCopy, TheMessageFileNamesExactlyTheGeneratorsBadRows) {
    std::string oracle;
    const std::string file = generate(dms() ? 20000 : 100000, &oracle);  // the DMS container holds 512 pages
    const std::string rows = loadAndDump(file, parallelism_);
    const loadref::Comparison withOracle = loadref::compareCanonical(fileText(oracle), rows, parallelism_ > 1);
    EXPECT_TRUE(withOracle.equal) << withOracle.firstDifference;
    std::set<std::pair<long, int>> bad, reported;
    std::set<long> rejects, rejected;
    std::istringstream list(fileText(scratch_.file("w.bad")));
    long row = 0;
    int code = 0;
    while (list >> row >> code) {
        bad.insert({row, code});
        if (code % 2 == 0) rejects.insert(row);
    }
    ASSERT_FALSE(bad.empty());
    char name[64];
    std::snprintf(name, sizeof name, "/NODE0000/load/KVT%05u.PID/KVT%05u.OID/load.msg", unsigned(wPool_),
                  unsigned(wTable_));
    std::ifstream in(db_ + name, std::ios::binary);
    std::set<int> codes;
    for (const auto& entry : bad) codes.insert(entry.second);
    for (sqlca ca; in.read(reinterpret_cast<char*>(&ca), sizeof ca);) {
        const std::string tokens(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        const long at = std::atol(tokens.c_str());
        if (ca.sqlcode == 3185) rejected.insert(at);
        else if (codes.count(ca.sqlcode)) reported.insert({at, int(ca.sqlcode)});
    }
    EXPECT_TRUE(reported == bad) << reported.size() << " reported, " << bad.size() << " made bad";
    EXPECT_TRUE(rejected == rejects) << rejected.size() << " rejected, " << rejects.size() << " to reject";
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadVsCopy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

// The load end to end over a kvtgen DEL file of bad lines: INSERT into the
// empty table, INSERT with ANYORDER, four formatters and three buffer
// manipulators into the table that holds the first load's rows, REPLACE of
// that full table with four formatters, and with one formatter and three
// buffer manipulators. Each time the rows are the earlier ones followed by the
// generator's good rows (in input order, or as a multiset with ANYORDER),
// the message file's rejected-row records and the dump file name exactly
// the lines the generator made to be rejected, the database checks sound
// and the table is not load pending.
class LoadEndToEndKvtgen : public LoadVsCopy {};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line + "\n");
    return out;
}

TEST_P(LoadEndToEndKvtgen, ABadLinedFileGivesTheEarlierRowsAndItsGoodLinesForEachAction) {
    std::string oracle;
    // The DMS container holds 512 pages: a smaller input there.
    const std::string file = generate(dms() ? 8000 : 100000, &oracle);
    const std::vector<std::string> lines = linesOf(fileText(file));
    std::set<long> rejects;
    std::istringstream list(fileText(scratch_.file("w.bad")));
    for (long row = 0, code = 0; list >> row >> code;)
        if (code % 2 == 0) rejects.insert(row);
    ASSERT_FALSE(rejects.empty());
    std::string rejectedLines;
    for (long row : rejects) rejectedLines += lines.at(size_t(row - 1));
    const std::string good = fileText(oracle);
    struct Case {
        const char* what;
        char action;
        int16_t parallelism;
        int16_t bms;           // DISK_PARALLELISM
        bool anyOrder;
        std::string expected;  // the table's rows after the load
    } cases[] = {{"INSERT into the empty table", 'I', 1, 1, false, good},
                 {"INSERT with ANYORDER into the full table", 'I', 4, 3, true, good + good},
                 {"REPLACE of the full table", 'R', 4, 1, false, good},
                 {"REPLACE with one formatter and three BMs", 'R', 1, 3, false, good}};
    const std::string dumpFile = scratch_.file("rows.dump");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(dumpFile.c_str());
        const std::string modifiers = "DUMPFILE=" + dumpFile + (c.anyOrder ? " ANYORDER" : "");
        // The load's component traced into a folder of its own: every
        // buffer manipulator that runs traces its EDU id once.
        const std::string traces = scratch_.folder("trace" + std::to_string(&c - cases));
        auto traced = std::make_unique<zqtest::TracedDiagnostics>(traces, SQLU_COMPONENT);
        harness_->run([&](sqle_agent_privatecb* agent) {
            loadtabletest::DriverLoad l;
            l.table = "W";
            l.pool = uint16_t(wPool_);
            l.tableId = uint16_t(wTable_);
            l.action = c.action;
            l.file = file;
            l.parallelism = c.parallelism;
            l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
                r.options.modifierText = modifiers.c_str();
                r.options.diskParallelism = c.bms;
            };
            sqlca ca;
            (void)loadtabletest::runDriverLoad(agent, l, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
            EXPECT_EQ(tableFlags(agent, wPool_, wTable_) & SQLD_TCB_LOAD_PENDING, 0u);
        });
        traced.reset();
        const std::vector<std::string> bms = zqtest::tracedData(traces, SQLU_TRACE_BM);
        EXPECT_EQ(std::set<std::string>(bms.begin(), bms.end()).size(), size_t(c.bms)) << "buffer manipulators that ran";
        EXPECT_EQ(bms.size(), size_t(c.bms));
        harness_.reset();
        const zqtest::ProgramEnd dump = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER.W", "--canonical-csv"}, {});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const loadref::Comparison rows = loadref::compareCanonical(c.expected, dump.out, c.anyOrder);
        EXPECT_TRUE(rows.equal) << rows.firstDifference;
        const zqtest::ProgramEnd check =
            zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "check", db_ + "/NODE0000"}, {});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // The rejected rows, by their row ids in the message file and by their lines in the dump file.
        char name[64];
        std::snprintf(name, sizeof name, "/NODE0000/load/KVT%05u.PID/KVT%05u.OID/load.msg", unsigned(wPool_),
                      unsigned(wTable_));
        std::ifstream messages(db_ + name, std::ios::binary);
        // With several formatters a row id is the formatter's and its own row
        // number ("F1-17"): the records are counted, one per rejected line.
        std::set<long> rejected;
        size_t records = 0, formatterIds = 0;
        for (sqlca ca; messages.read(reinterpret_cast<char*>(&ca), sizeof ca);) {
            if (ca.sqlcode != 3185) continue;
            const std::string id(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
            ++records;
            formatterIds += id.size() > 1 && id[0] == 'F' && id.find('-') != std::string::npos;
            rejected.insert(std::atol(id.c_str()));
        }
        EXPECT_EQ(records, rejects.size());
        if (c.parallelism == 1) EXPECT_TRUE(rejected == rejects) << rejected.size() << " rejected, " << rejects.size() << " to reject";
        else EXPECT_EQ(formatterIds, records) << "row ids name their formatter";
        std::vector<std::string> dumped = linesOf(fileText(dumpFile)), wanted = linesOf(rejectedLines);
        if (c.parallelism > 1) {
            std::sort(dumped.begin(), dumped.end());
            std::sort(wanted.begin(), wanted.end());
        }
        EXPECT_TRUE(dumped == wanted) << dumped.size() << " lines dumped, " << wanted.size() << " rejected";
        open();
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadEndToEndKvtgen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

// A kvtgen IXF file: the load's rows equal the generator's good rows
// (every leg) and PostgreSQL's COPY of them (PostgreSQL leg), in input
// order with one formatter and with four (an IXF file is read by formatter
// 0 alone). sqlite3's .import cannot keep an empty text apart from a null,
// which the IXF rows have, so it is no reference here.
class IxfVsCopy : public LoadVsCopy {};

TEST_P(IxfVsCopy, TheLoadsRowsEqualPostgresCopyOfTheGoodRows) {
    std::string oracle;
    const std::string file = generate(5000, &oracle, "ixf");
    const bool pgLeg = loadref::postgresAvailable();
    loadref::Result pg;
    if (pgLeg) {
        pg = loadref::postgresCanonical(kSchema, oracle, {}, scratch_.folder("pg"));
        ASSERT_TRUE(pg.ok) << pg.why;
    }
    for (const int16_t parallelism : {int16_t(1), int16_t(4)}) {
        SCOPED_TRACE(parallelism);
        const std::string rows = loadAndDump(file, parallelism, '3');
        const loadref::Comparison withOracle = loadref::compareCanonical(fileText(oracle), rows, false);
        EXPECT_TRUE(withOracle.equal) << "the load and the generator: " << withOracle.firstDifference;
        if (pgLeg) {
            const loadref::Comparison withPg = loadref::compareCanonical(pg.canonical, rows, false);
            EXPECT_TRUE(withPg.equal) << "PostgreSQL: " << withPg.firstDifference;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, IxfVsCopy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
