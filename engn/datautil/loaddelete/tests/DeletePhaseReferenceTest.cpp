// The rows a load with a unique index keeps after its delete phase are
// PostgreSQL's SELECT DISTINCT ON (key) ... ORDER BY key, line over the
// same file: the earliest line of each key (seeded rows, about 1 in 20
// repeating an earlier key; REPLACE and INSERT into the rows kept).
// Skipped when scripts/pg names no server (label `reference`).
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "DeletePhaseFixture.h"
#include "loadref.h"

namespace {

using namespace deletetest;

constexpr const char* kColumns = "LN INTEGER NOT NULL, C1 INTEGER NOT NULL, D DATE, C2 VARCHAR(12)";

class DeletePhaseReference : public DeletePhaseLoad {
protected:
    void SetUp() override {
        DeletePhaseLoad::SetUp();
        if (!loadref::postgresAvailable()) GTEST_SKIP() << "no PostgreSQL server (scripts/pg)";
        ddl("DROP TABLE T");
        ddl(std::string("CREATE TABLE T (") + kColumns + ") IN TS");
        ddl("CREATE UNIQUE INDEX TX ON T (C1)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // Lines from `first`: LN, a key that repeats an earlier one now and
    // then, a date, a text or null.
    std::string rows(int first, int count, std::mt19937& random) {
        std::string text;
        for (int i = first; i < first + count; ++i) {
            const int key = random() % 20 == 0 && i > 0 ? int(random() % uint32_t(i)) : i;
            const int day = 1 + int(random() % 28);
            text += std::to_string(i) + "," + std::to_string(key) + ",2026-03-" + (day < 10 ? "0" : "") +
                    std::to_string(day) + "," + (random() % 9 == 0 ? "" : "\"t" + std::to_string(random() % 1000) + "\"") +
                    "\n";
        }
        return text;
    }
    // T made anew with `columns` and a unique index on each of `keys`.
    void remakeTable(const std::string& columns, const std::vector<std::string>& keys) {
        ddl("DROP TABLE T");
        ddl("CREATE TABLE T (" + columns + ") IN TS");
        for (size_t i = 0; i < keys.size(); ++i)
            ddl("CREATE UNIQUE INDEX TX" + std::to_string(i) + " ON T (" + keys[i] + ")");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // kvtgen's DEL file of `rows` rows of `schema`, 1% of them repeating an
    // earlier row's first column.
    std::string generate(const std::string& schema, const char* seed, int rows, const std::string& stem) {
        const std::string schemaFile = scratch_.write(stem + ".sql", schema);
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(
            {KVTGEN_PROGRAM, "--schema", schemaFile, "--seed", seed, "--rows", std::to_string(rows), "--format", "del",
             "--dup-keys", "0.01", "--csv-subset", "--out", scratch_.file(stem)},
            {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        return scratch_.file(stem) + ".del";
    }
    std::string dump() {
        harness_.reset();
        const zqtest::ProgramEnd d = kvteng({"dump", db_ + "/NODE0000", "KVTOWNER.T", "--canonical-csv"});
        EXPECT_EQ(d.status, 0) << d.err;
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        EXPECT_EQ(check.status, 0) << check.out.substr(0, 300);
        open();
        return d.out;
    }
};

TEST_P(DeletePhaseReference, TheRowsKeptAreTheEarliestLineOfEachKey) {
    std::mt19937 random(215);
    const std::string first = rows(0, 20000, random), second = rows(20000, 5000, random);
    const std::string a = scratch_.write("first.del", first), b = scratch_.write("second.del", second);
    const std::string both = scratch_.write("both.del", first + second);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, a, 'R', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
    });
    const loadref::Result r1 = loadref::postgresDistinctOn(std::string("CREATE TABLE T (") + kColumns + ")", a, {},
                                                           {"\"C1\""}, scratch_.folder("pg1"));
    ASSERT_TRUE(r1.ok) << r1.why;
    const loadref::Comparison c1 = loadref::compareCanonical(r1.canonical, dump(), true);
    EXPECT_TRUE(c1.equal) << c1.firstDifference;
    // INSERT of more lines: the table's rows are the earlier lines, so the
    // whole is the earliest line of each key over both files.
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, b, 'I', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
    });
    const loadref::Result r2 = loadref::postgresDistinctOn(std::string("CREATE TABLE T (") + kColumns + ")", both,
                                                           {}, {"\"C1\""}, scratch_.folder("pg2"));
    ASSERT_TRUE(r2.ok) << r2.why;
    const loadref::Comparison c2 = loadref::compareCanonical(r2.canonical, dump(), true);
    EXPECT_TRUE(c2.equal) << c2.firstDifference;
}

// kvtgen's DEL rows with 1% of their keys repeating an earlier row's: a
// REPLACE (REBUILD) into the empty table and an INSERT (INCREMENTAL) of a
// second file keep PostgreSQL's earliest line of each key, and the indexes
// pass the engine's checker.
TEST_P(DeletePhaseReference, KvtgenRowsWithRepeatedKeysKeepTheEarliestLineRebuildAndIncremental) {
    // kvtgen repeats the first column: the key comes first here.
    constexpr const char* kKeyFirst = "C1 INTEGER NOT NULL, D DATE, C2 VARCHAR(12), N SMALLINT";
    remakeTable(kKeyFirst, {"C1"});
    const std::string schema = std::string("CREATE TABLE T (") + kKeyFirst + ")";
    const std::string a = generate(schema, "23", 12000, "first"), b = generate(schema, "24", 6000, "second");
    std::ifstream ia(a), ib(b);
    std::stringstream both;
    both << ia.rdbuf() << ib.rdbuf();
    const std::string whole = scratch_.write("both.del", both.str());
    const struct {
        const char* what;
        std::string file, expected;
        char action;
        uint16_t indexing;
    } steps[] = {
        {"REBUILD", a, a, 'R', 1},
        {"INCREMENTAL", b, whole, 'I', 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, step.file, step.action, ca, SQLU_LDMODE_NEW, step.indexing);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
        const loadref::Result r = loadref::postgresDistinctOn(schema, step.expected, {}, {"\"C1\""},
                                                              scratch_.folder(std::string("pg") + step.what));
        ASSERT_TRUE(r.ok) << r.why;
        const loadref::Comparison c = loadref::compareCanonical(r.canonical, dump(), true);
        EXPECT_TRUE(c.equal) << c.firstDifference;
    }
}

// Two unique indexes (C1 repeated by kvtgen, N a SMALLINT whose random
// values collide often): a row either index refuses goes, so the rows kept
// are those that are the earliest line of their C1 and of their N, the
// intersection of PostgreSQL's two DISTINCT ON answers.
TEST_P(DeletePhaseReference, KvtgenRowsUnderTwoUniqueIndexesKeepTheLinesEarliestForBothKeys) {
    constexpr const char* kColumnsTwo = "C1 INTEGER NOT NULL, D DATE, C2 VARCHAR(12), N SMALLINT NOT NULL";
    remakeTable(kColumnsTwo, {"C1", "N"});
    const std::string schema = std::string("CREATE TABLE T (") + kColumnsTwo + ")";
    const std::string file = generate(schema, "25", 12000, "two");
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca, SQLU_LDMODE_NEW, 1);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
    });
    const loadref::Result byC1 = loadref::postgresDistinctOn(schema, file, {}, {"\"C1\""}, scratch_.folder("pgc1"));
    const loadref::Result byN = loadref::postgresDistinctOn(schema, file, {}, {"\"N\""}, scratch_.folder("pgn"));
    ASSERT_TRUE(byC1.ok) << byC1.why;
    ASSERT_TRUE(byN.ok) << byN.why;
    auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.insert(line);
        return out;
    };
    const std::multiset<std::string> first = lines(byC1.canonical), second = lines(byN.canonical);
    std::string both;
    size_t kept = 0;
    for (const std::string& line : first)
        if (second.count(line)) both += line + "\n", ++kept;
    ASSERT_LT(kept, first.size()) << "the second index refused rows the first kept";
    const loadref::Comparison c = loadref::compareCanonical(both, dump(), true);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

INSTANTIATE_TEST_SUITE_P(Pools, DeletePhaseReference, ::testing::Values(false, true));

}  // namespace
