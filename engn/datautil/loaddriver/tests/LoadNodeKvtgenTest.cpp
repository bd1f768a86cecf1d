// kvtgen's 100,000-row DEL file (one line in a hundred bad) loaded through
// a node's channel, as processes (`ctest -R LoadEndToEndNodeKvtgen`):
// kvtinstd of a test instance with the real libdatautil.so, the request as
// the administration API sends it. The rows the node gives, read back by
// kvteng from its stopped files, are compared with the generator's good
// rows, with sqlite3's .import of them (every leg) and with PostgreSQL's
// COPY of them (the PostgreSQL leg of scripts/test). A node killed at each
// of the load's points, started again (restart recovery), finishes the load
// with LOAD RESTART or abandons it with LOAD TERMINATE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LoadNodeClient.h"
#include "LoadNodeRig.h"
#include "loadref.h"
#include "sqlulbm.h"
#include "targetpaths.h"
#include "tracefile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kColumns =
    "(C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";
constexpr int kRows = 100000;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line + "\n");
    return out;
}

// One kvtgen DEL file of `rows` rows: its path, the path of its good rows
// (the oracle) and the 1-based lines it made to be rejected.
struct Generated {
    std::string file, oracle;
    std::set<long> rejects;
};

class LoadEndToEndNodeKvtgen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                "CREATE TABLE APP.W " + std::string(kColumns) + " IN SMS1;\n",
                                &why))
            << why;
        earlier_ = generate("e", 50, 3, 0);
        ASSERT_EQ(rig_.program("kvteng", {"load-rows", rig_.databaseFolder(), "APP.W", earlier_.oracle}).status, 0);
        input_ = generate("w", kRows, 7, 0.01);
        ASSERT_FALSE(input_.rejects.empty());
        good_ = fileText(input_.oracle);
        before_ = fileText(earlier_.oracle);
    }
    void TearDown() override { rig_.stop(); }

    Generated generate(const std::string& stem, int rows, int seed, double badRate) {
        Generated g;
        const std::string schema = scratch().write(stem + ".sql", "CREATE TABLE W " + std::string(kColumns));
        const std::string out = scratch().file(stem);
        char rate[16];
        std::snprintf(rate, sizeof rate, "%.2f", badRate);
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch(), "kvtgen-" + stem).run(
            {KVTGEN_PROGRAM, "--schema", schema, "--seed", std::to_string(seed), "--rows", std::to_string(rows),
             "--format", "del", "--bad-rate", rate, "--out", out, "--csv-subset"},
            {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        g.file = out + ".del";
        g.oracle = out + ".oracle.csv";
        // The bad list: a row and a code each; even codes reject the row.
        std::istringstream list(fileText(out + ".bad"));
        for (long row = 0, code = 0; list >> row >> code;)
            if (code % 2 == 0) g.rejects.insert(row);
        return g;
    }

    // The node started (with a kill point when given), its component's data
    // records traced into its log folder, whose old trace files go first.
    void start(const std::string& killpoint = "") {
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(logFolder(), ec))
            if (f.path().filename().string().rfind("kvttrace.", 0) == 0) fs::remove(f.path(), ec);
        setenv("KVT_TRACE", (std::to_string(SQLU_COMPONENT) + ":" + std::to_string(SQLT_TRACE_DATA)).c_str(), 1);
        const zqtest::ProgramEnd started = rig_.startNode(killpoint);
        unsetenv("KVT_TRACE");
        ASSERT_EQ(started.status, 0) << started.err;
    }
    std::string logFolder() { return rig_.install().layout().logFolder(); }
    // The buffer manipulators that ran since the node started.
    size_t bmsTraced() {
        const std::vector<std::string> ids = zqtest::tracedData(logFolder(), SQLU_TRACE_BM);
        return std::set<std::string>(ids.begin(), ids.end()).size();
    }

    struct Load {
        char action = 'I';
        uint16_t cpu = 1, disk = 1;
        uint32_t saveCount = 0;
        std::string modifiers;
        std::string file;  // empty for TERMINATE
    };
    // One request through a new connection: false when the node went away
    // first; else its sqlcode.
    bool load(const Load& l, int32_t* sqlcode) {
        const std::vector<zqtest::LoadParm> more = {zqtest::loadParm16(57, l.cpu), zqtest::loadParm16(58, l.disk)};
        const zqtest::LoadAnswer a = rig_.client().run(
            zqtest::loadFrame("APP", "W", l.action, l.file, l.saveCount, "", l.modifiers, "", more), 300000);
        if (!a.answered) return false;
        *sqlcode = a.ca.sqlcode;
        if (a.ca.sqlcode < 0)
            std::fprintf(stderr, "load '%c': %d [%.*s]\n", l.action, int(a.ca.sqlcode),
                         int(std::max<int16_t>(0, a.ca.sqlerrml)), a.ca.sqlerrmc);
        return true;
    }
    // The node stopped: the table's rows equal `expected` (as a multiset
    // when asked), the database is sound; the rows are the new `before_`.
    void expectRows(const std::string& expected, bool multiset = false) {
        rig_.stop();
        const zqtest::ProgramEnd dump = rig_.program("kvteng", {"dump", rig_.databaseFolder(), "APP.W", "--canonical-csv"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const loadref::Comparison rows = loadref::compareCanonical(expected, dump.out, multiset);
        EXPECT_TRUE(rows.equal) << rows.firstDifference;
        const zqtest::ProgramEnd check = rig_.check();
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        before_ = dump.out;
    }
    // The message file of the table's last load, in the node's database folder.
    std::vector<sqlca> messages() {
        std::vector<sqlca> out;
        std::error_code ec;
        for (const auto& f : fs::recursive_directory_iterator(rig_.databaseFolder(), ec))
            if (f.path().filename() == "load.msg") {
                std::ifstream in(f.path(), std::ios::binary);
                for (sqlca ca; in.read(reinterpret_cast<char*>(&ca), sizeof ca);) out.push_back(ca);
            }
        return out;
    }
    const zqtest::ScratchFolder& scratch() const { return rig_.scratch(); }

    zqtest::LoadNodeRig rig_{"ldkvtgen", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                          KVT_SYS_LIBRARY, DATAUTIL_LIBRARY},
                          zqtest::processInstanceName()};
    Generated earlier_, input_;
    std::string good_;    // the input's good rows, canonical
    std::string before_;  // the table's rows before the next load
};

// The two engines of reference read the generator's good rows as it wrote them.
TEST_F(LoadEndToEndNodeKvtgen, TheReferenceEnginesReadTheGeneratorsGoodRows) {
    const std::string schema = "CREATE TABLE W " + std::string(kColumns);
    const loadref::Result lite = loadref::sqliteCanonical(schema, input_.oracle, {}, scratch().folder("lite"));
    ASSERT_TRUE(lite.ok) << lite.why;
    const loadref::Comparison c = loadref::compareCanonical(good_, lite.canonical, false);
    EXPECT_TRUE(c.equal) << "sqlite3 and the generator: " << c.firstDifference;
    if (!loadref::postgresAvailable()) return;
    const loadref::Result pg = loadref::postgresCanonical(schema, input_.oracle, {}, scratch().folder("pg"));
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison p = loadref::compareCanonical(good_, pg.canonical, false);
    EXPECT_TRUE(p.equal) << "PostgreSQL and the generator: " << p.firstDifference;
}

// INSERT into a table with rows, INSERT with ANYORDER, REPLACE, with 1 and
// 4 formatters and 1 and 3 buffer manipulators: the earlier rows followed
// by the good rows in input order (a multiset with ANYORDER); the trace
// shows as many buffer manipulators as asked; the message file's rejected
// rows (3185) and the dump file are exactly the generator's bad lines.
TEST_F(LoadEndToEndNodeKvtgen, EachActionGivesTheEarlierRowsAndTheGoodLines) {
    const std::vector<std::string> lines = linesOf(fileText(input_.file));
    std::vector<std::string> rejected;
    for (long row : input_.rejects) rejected.push_back(lines.at(size_t(row - 1)));
    std::sort(rejected.begin(), rejected.end());
    const std::string dumpFile = scratch().file("rows.dump");
    struct Case {
        const char* what;
        char action;
        uint16_t cpu, disk;
        bool anyOrder;
    } cases[] = {{"INSERT into a table with rows", 'I', 1, 1, false},
                 {"INSERT with ANYORDER, 4 formatters, 3 BMs", 'I', 4, 3, true},
                 {"REPLACE, 4 formatters", 'R', 4, 1, false},
                 {"REPLACE, 3 BMs", 'R', 1, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(dumpFile.c_str());
        start();
        int32_t code = 0;
        ASSERT_TRUE(load({c.action, c.cpu, c.disk, 0, "DUMPFILE=" + dumpFile + (c.anyOrder ? " ANYORDER" : ""),
                          input_.file},
                         &code))
            << "the node did not answer; its log:\n" << rig_.diagnostics();
        EXPECT_GE(code, 0);
        EXPECT_EQ(bmsTraced(), size_t(c.disk)) << "buffer manipulators that ran";
        expectRows((c.action == 'I' ? before_ : std::string()) + good_, c.anyOrder);
        size_t records = 0;
        for (const sqlca& m : messages()) records += m.sqlcode == 3185;
        EXPECT_EQ(records, input_.rejects.size()) << "rejected-row records";
        std::vector<std::string> dumped = linesOf(fileText(dumpFile));
        std::sort(dumped.begin(), dumped.end());
        EXPECT_TRUE(dumped == rejected) << dumped.size() << " lines dumped, " << rejected.size() << " rejected";
    }
}

// A node killed at each of the load's points (in the consistency point,
// at a SAVECOUNT point in the middle, between the commit's pending
// entries), started again: LOAD RESTART with the same input gives the rows
// of the whole load once. After the commit record restart recovery has
// finished the load already: RESTART answers -27902 and the rows are there.
TEST_F(LoadEndToEndNodeKvtgen, AKillAtEachPointThenRestartGivesTheRowsOfTheWholeLoad) {
    struct Case {
        const char* point;
        char action;
        uint16_t cpu;
        uint32_t saveCount;
        bool committed;  // the point lies past the commit record
    } cases[] = {{"loadcp.page0:1", 'I', 1, 0, false},      {"loadcp.synced:2", 'I', 4, 0, false},
                 {"loadcp.recorded:2", 'R', 1, 0, false},   {"loadcp.recorded:3", 'I', 1, 20000, false},
                 {"loadcp.synced:4", 'I', 4, 20000, false}, {"uow.pending:1", 'I', 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        start(c.point);
        int32_t code = 0;
        EXPECT_FALSE(load({c.action, c.cpu, 1, c.saveCount, "", input_.file}, &code)) << "the node answered " << code;
        rig_.stop();
        start();  // restart recovery
        ASSERT_TRUE(load({' ', 1, 1, 0, "", input_.file}, &code)) << "RESTART: the node did not answer; its log:\n" << rig_.diagnostics();
        if (c.committed) EXPECT_EQ(code, -27902) << "restart recovery finished the load";
        else EXPECT_GE(code, 0);
        expectRows((c.action == 'I' ? before_ : std::string()) + good_, c.cpu > 1);
    }
}

// A node killed at a consistency point, started again: LOAD TERMINATE
// gives the rows from before the load (INSERT) or none (REPLACE).
TEST_F(LoadEndToEndNodeKvtgen, AKillThenTerminateGivesTheRowsBeforeTheLoad) {
    struct Case {
        const char* point;
        char action;
        uint32_t saveCount;
    } cases[] = {{"loadcp.recorded:2", 'I', 0}, {"loadcp.recorded:3", 'I', 20000}, {"loadcp.synced:2", 'R', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const std::string expected = c.action == 'I' ? before_ : std::string();
        start(c.point);
        int32_t code = 0;
        EXPECT_FALSE(load({c.action, 1, 1, c.saveCount, "", input_.file}, &code)) << "the node answered " << code;
        rig_.stop();
        start();
        ASSERT_TRUE(load({'T', 1, 1, 0, "", ""}, &code)) << "TERMINATE: the node did not answer; its log:\n" << rig_.diagnostics();
        EXPECT_EQ(code, 0);
        expectRows(expected);
    }
}

}  // namespace
