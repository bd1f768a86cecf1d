// The reference harness: the comparer's cases, a fixed file read by
// sqlite3 and by PostgreSQL (when scripts/pg has started one) into the
// checked-in canonical text, the kvtref program run as scripts run it, and
// kvtgen's CSV-subset files whose oracle is what both engines read.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ScratchFolder.h"
#include "loadref.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

// A path that cannot be opened gives an empty string, not a failure, so a missing output file
// shows up as a text difference in the calling test. Binary mode keeps CR LF and control bytes as
// they are stored.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// the next line starts a program or an engine on it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const std::string kData = LOADREF_DATA;

// One row of the comparer's table: `multiset` goes in as the third argument, `equal` and
// `difference` are what must come back. The difference is matched as exact text and is empty when
// the rows agree.
struct CompareCase {
    const char* name;
    std::string expected, actual;
    bool multiset, equal;
    std::string difference;
};

TEST(ReferenceHarness, ComparerTellsTheFirstDifference) {
    // Row numbers in the messages start at 1. For a multiset they count in sorted order: expected
    // 1,2,2 against actual 2,1,1 sorts to 1,2,2 against 1,1,2, so the first mismatch is sorted row
    // 2, "2" against "1".
    const std::vector<CompareCase> cases = {
        {"Same", "1,\"a\"\n2,\n", "1,\"a\"\n2,\n", false, true, ""},
        {"SecondRowDiffers", "1\n2\n3\n", "1\n5\n3\n", false, false, "row 2: expected \"2\", got \"5\""},
        {"RowMissing", "1\n2\n", "1\n", false, false, "row 2: expected \"2\", got no row"},
        {"RowTooMany", "1\n", "1\n2\n", false, false, "row 2: expected no row, got \"2\""},
        {"OrderIgnoredAsMultisets", "1\n2\n2\n", "2\n1\n2\n", true, true, ""},
        {"MultisetCountsRows", "1\n2\n2\n", "2\n1\n1\n", true, false, "sorted row 2: expected \"2\", got \"1\""},
        {"OrderCountsInOrder", "1\n2\n", "2\n1\n", false, false, "row 1: expected \"1\", got \"2\""},
    };
    for (const CompareCase& c : cases) {
        // The checks below do not stop the loop, so the trace is what tells which case a failure
        // belongs to.
        SCOPED_TRACE(c.name);
        const loadref::Comparison r = loadref::compareCanonical(c.expected, c.actual, c.multiset);
        EXPECT_EQ(r.equal, c.equal);
        EXPECT_EQ(r.firstDifference, c.difference);
    }
}

TEST(ReferenceHarness, SqliteReadsTheFixedFileIntoTheCheckedInText) {
    zqtest::ScratchFolder work("loadref");
    const loadref::Result r =
        loadref::sqliteCanonical(readFile(kData + "/fixed.sql"), kData + "/fixed.del", {}, work.path());
    // Stops here on a refused read, so that the engine's reason is reported and not a misleading
    // row difference against an unfilled text.
    ASSERT_TRUE(r.ok) << r.why;
    // Row order counts here. The PostgreSQL test compares with the same checked-in text, so when
    // both pass the two engines agree with each other as well.
    const loadref::Comparison c = loadref::compareCanonical(readFile(kData + "/fixed.canonical.csv"), r.canonical, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

TEST(ReferenceHarness, PostgresReadsTheFixedFileIntoTheCheckedInText) {
    if (!loadref::postgresAvailable()) GTEST_SKIP() << "runs in the PostgreSQL leg of scripts/test (scripts/pg)";
    zqtest::ScratchFolder work("loadref");
    const loadref::Result r =
        loadref::postgresCanonical(readFile(kData + "/fixed.sql"), kData + "/fixed.del", {}, work.path());
    ASSERT_TRUE(r.ok) << r.why;
    const loadref::Comparison c = loadref::compareCanonical(readFile(kData + "/fixed.canonical.csv"), r.canonical, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

TEST(ReferenceHarness, PostgresTakesOtherDelimiters) {
    if (!loadref::postgresAvailable()) GTEST_SKIP() << "runs in the PostgreSQL leg of scripts/test (scripts/pg)";
    zqtest::ScratchFolder work("loadref");
    writeFile(work.file("t.sql"), "CREATE TABLE T (A INTEGER, B VARCHAR(8))");
    // With ';' between columns and the apostrophe as quote, the first line holds 1 and a;'b: the
    // quoted semicolon is data and the doubled apostrophe stands for one. The second line ends
    // after its delimiter, which makes B null.
    writeFile(work.file("t.del"), "1;'a;''b'\n2;\n");
    const loadref::Result r = loadref::postgresCanonical(readFile(work.file("t.sql")), work.file("t.del"), {';', '\''},
                                                         work.path());
    ASSERT_TRUE(r.ok) << r.why;
    // The canonical text keeps commas and double quotes whatever the input dialect was, and a null
    // is written as nothing between or after the commas.
    EXPECT_EQ(r.canonical, "1,\"a;'b\"\n2,\n");
}

// A small positional file with a null indicator, a CR LF line, blank
// numbers and dates, an end-of-file character, and its canonical rows.
struct FixedAsc {
    const char* schema = "CREATE TABLE T (I INTEGER NOT NULL, D DECIMAL(5,2), C CHAR(4), V VARCHAR(6), B BLOB(4), "
                         "DT DATE, TS TIMESTAMP)";
    // Each place is start, end and null indicator, counted from 1 with both ends included; 0 means
    // the column has no indicator. D is cut from 4 to 10 and its indicator is read at 11. There
    // must be one place for each column of the schema, in its order, so a change to one of them
    // needs the other changed too.
    std::vector<loadref::AscPlace> places = {{1, 3, 0}, {4, 10, 11}, {12, 15, 0}, {16, 21, 22}, {23, 26, 27},
                                             {28, 37, 38}, {39, 64, 0}};
    // N at an indicator position keeps the value and Y makes it null, as for the blank D, V, B and
    // DT of the second row. The 0x1A byte lies inside V of the first row, so a reader that took it
    // for the end of the file would lose the second row.
    std::string text = "  7 -12.5 Nab  x\x1A    Nzz  N2024-02-29N2024-02-29-13.45.07.000123\r\n"
                       "100       Y\"q\"       Y    Y          Y2001-01-01 00:00:00.000000\n";
    // DECIMAL(5,2) turns -12.5 into -12.50, and the dashed timestamp of the first row comes out in
    // the form with a space and colons. Trailing blanks of C, V and B stay, because the tests read
    // without stripping. The quotes in C are doubled inside a quoted field.
    std::string canonical = "7,-12.50,\"ab  \",\"x\x1A    \",\"zz  \",2024-02-29,2024-02-29 13:45:07.000123\n"
                            "100,,\"\"\"q\"\" \",,,,2001-01-01 00:00:00.000000\n";
};

TEST(ReferenceHarness, BothEnginesCutAPositionalFileIntoItsCanonicalRows) {
    zqtest::ScratchFolder work("loadrefasc");
    const FixedAsc f;
    writeFile(work.file("t.asc"), f.text);
    const loadref::Result lite = loadref::sqliteAscCanonical(f.schema, work.file("t.asc"), f.places, false, work.path());
    ASSERT_TRUE(lite.ok) << lite.why;
    EXPECT_EQ(lite.canonical, f.canonical);
    // A graphic column, a layout of another size or a bad position is refused.
    EXPECT_FALSE(loadref::sqliteAscCanonical("CREATE TABLE T (G GRAPHIC(2))", work.file("t.asc"), {{1, 4, 0}}, false,
                                             work.path())
                     .ok);
    EXPECT_FALSE(loadref::sqliteAscCanonical(f.schema, work.file("t.asc"), {{1, 3, 0}}, false, work.path()).ok);
    EXPECT_FALSE(loadref::sqliteAscCanonical("CREATE TABLE T (A INTEGER)", work.file("t.asc"), {{4, 2, 0}}, false,
                                             work.path())
                     .ok);
    // A plain return and not a skip, so that the sqlite3 half above still counts as a passed test
    // where no PostgreSQL server runs.
    if (!loadref::postgresAvailable()) return;
    const loadref::Result pg = loadref::postgresAscCanonical(f.schema, work.file("t.asc"), f.places, false, work.path());
    ASSERT_TRUE(pg.ok) << pg.why;
    EXPECT_EQ(pg.canonical, f.canonical);
}

TEST(ReferenceHarness, SqliteRefusesWhatItCannotRead) {
    zqtest::ScratchFolder work("loadref");
    EXPECT_FALSE(loadref::sqliteCanonical("CREATE TABLE T (A INTEGER)", kData + "/fixed.del", {';', '"'}, work.path()).ok);
    EXPECT_FALSE(loadref::sqliteCanonical("CREATE TABLE T (A INTEGER)", work.file("it's.del"), {}, work.path()).ok);
    EXPECT_FALSE(loadref::sqliteCanonical("CREATE VIEW", kData + "/fixed.del", {}, work.path()).ok);
    // A file that does not hold the table's columns.
    writeFile(work.file("bad.del"), "1,2,3\n");
    EXPECT_FALSE(loadref::sqliteCanonical("CREATE TABLE T (A INTEGER)", work.file("bad.del"), {}, work.path()).ok);
}

TEST(ReferenceHarness, KvtrefProgramReadsAndCompares) {
    zqtest::ScratchFolder work("kvtref");
    zqtest::ProgramRun read(work, "read");
    const zqtest::ProgramEnd r = read.wait(read.start(
        {KVTREF_PROGRAM, "sqlite", "--schema", kData + "/fixed.sql", "--del", kData + "/fixed.del", "--work", work.path()},
        {}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard output is compared byte for byte, so kvtref may print nothing there but the
    // canonical rows; its messages go to standard error.
    EXPECT_EQ(r.out, readFile(kData + "/fixed.canonical.csv"));
    writeFile(work.file("other.csv"), "1\n");
    zqtest::ProgramRun compare(work, "compare");
    const zqtest::ProgramEnd c = compare.wait(
        compare.start({KVTREF_PROGRAM, "compare", kData + "/fixed.canonical.csv", work.file("other.csv")}, {}));
    // Status 3 means that both files were read and differ; an unreadable file would give 2.
    EXPECT_EQ(c.status, 3);
    EXPECT_NE(c.err.find("row 1: expected"), std::string::npos) << c.err;
    zqtest::ProgramRun usage(work, "usage");
    // An unknown engine name is a usage error, answered before any option or file is looked at.
    EXPECT_EQ(usage.wait(usage.start({KVTREF_PROGRAM, "mysql"}, {})).status, 1);
    // A positional file with its places, as kvtgen writes them.
    const FixedAsc f;
    writeFile(work.file("t.sql"), f.schema);
    writeFile(work.file("t.asc"), f.text);
    // One line per column, such as "4 10 11" for D; kvtref reads the numbers back three at a time.
    std::string places;
    for (const loadref::AscPlace& p : f.places)
        places += std::to_string(p.start) + " " + std::to_string(p.end) + " " + std::to_string(p.nullIndicator) + "\n";
    writeFile(work.file("t.pos"), places);
    zqtest::ProgramRun asc(work, "asc");
    const zqtest::ProgramEnd a = asc.wait(asc.start({KVTREF_PROGRAM, "sqlite", "--schema", work.file("t.sql"), "--asc",
                                                     work.file("t.asc"), "--pos", work.file("t.pos"), "--work",
                                                     work.path()},
                                                    {}));
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, f.canonical);
    zqtest::ProgramRun noPlaces(work, "noplaces");
    // A positional file without its places is refused as a usage error before the schema is
    // opened.
    EXPECT_EQ(noPlaces.wait(noPlaces.start({KVTREF_PROGRAM, "sqlite", "--schema", work.file("t.sql"), "--asc",
                                            work.file("t.asc")},
                                           {}))
                  .status,
              1);
}

// Every type the three engines share, nulls and quotes, from kvtgen.
const char kSubsetSchema[] =
    "CREATE TABLE APP.SUBSET (I INTEGER NOT NULL, S SMALLINT, B BIGINT, D DECIMAL(9,3), F DOUBLE, R REAL, "
    "C CHAR(6), V VARCHAR(30), G GRAPHIC(4), VG VARGRAPHIC(10), L CLOB(200), DT DATE, TM TIME, TS TIMESTAMP)";

TEST(KvtGenFiles, CsvSubsetOracleIsWhatTheEnginesRead) {
    zqtest::ScratchFolder work("kvtgensubset");
    writeFile(work.file("s.sql"), kSubsetSchema);
    zqtest::ProgramRun gen(work, "kvtgen");
    const zqtest::ProgramEnd g = gen.wait(gen.start({KVTGEN_PROGRAM, "--schema", work.file("s.sql"), "--seed", "11",
                                                     "--rows", "300", "--format", "del", "--csv-subset", "--out",
                                                     work.file("s")},
                                                    {}));
    ASSERT_EQ(g.status, 0) << g.err;
    // kvtgen derives both names from the --out stem: s.del is the data the engines load,
    // s.oracle.csv the canonical rows they must arrive at, in the same order.
    const std::string oracle = readFile(work.file("s.oracle.csv"));
    const loadref::Result lite = loadref::sqliteCanonical(kSubsetSchema, work.file("s.del"), {}, work.path());
    ASSERT_TRUE(lite.ok) << lite.why;
    const loadref::Comparison c = loadref::compareCanonical(oracle, lite.canonical, false);
    EXPECT_TRUE(c.equal) << "sqlite3: " << c.firstDifference;
    if (!loadref::postgresAvailable()) return;
    const loadref::Result pg = loadref::postgresCanonical(kSubsetSchema, work.file("s.del"), {}, work.path());
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison p = loadref::compareCanonical(oracle, pg.canonical, false);
    EXPECT_TRUE(p.equal) << "PostgreSQL: " << p.firstDifference;
}

TEST(KvtGenFiles, SameSeedSameBytesAndTheOptionsChangeThem) {
    zqtest::ScratchFolder work("kvtgensame");
    writeFile(work.file("s.sql"), kSubsetSchema);
    // Runs kvtgen with a fixed schema, seed and row count under a stem of its own, and answers the
    // data file's bytes. It uses EXPECT because a fatal ASSERT cannot return from a lambda that
    // yields a value.
    auto make = [&](const std::string& stem, std::vector<std::string> extra) {
        std::vector<std::string> args = {KVTGEN_PROGRAM, "--schema", work.file("s.sql"), "--seed", "5", "--rows", "50",
                                         "--format", "del", "--out", work.file(stem)};
        args.insert(args.end(), extra.begin(), extra.end());
        zqtest::ProgramRun run(work, stem);
        EXPECT_EQ(run.wait(run.start(args, {})).status, 0);
        return readFile(work.file(stem + ".del"));
    };
    const std::string a = make("a", {}), b = make("b", {});
    EXPECT_EQ(a, b);
    // The decimal comma goes together with ';' as the column delimiter, so a comma within a number
    // cannot be taken for the end of a column.
    const std::string semi = make("c", {"--coldel", ";", "--chardel", "'", "--decpt", ",", "--crlf"});
    EXPECT_NE(semi, a);
    EXPECT_NE(semi.find("\r\n"), std::string::npos);
    // The options change only how the data file is written. The same seed must still give the same
    // rows, so both oracles are equal.
    EXPECT_EQ(readFile(work.file("a.oracle.csv")), readFile(work.file("c.oracle.csv")));
}

}  // namespace
