// The delimited record reader over kvtgen files (every type, nulls, bad
// lines, two input files, buffer sizes 64 KiB, 4 KiB and 61 bytes,
// record-keeping mode on and off) against kvtgen's oracle; the reader's
// own cases (an empty file, positions, short records, passing over); and
// CSV-subset files whose rows the reader, sqlite3 and PostgreSQL read alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "delreadsupport.h"
#include "loadref.h"
#include "programrun.h"
#include "targetpaths.h"
#include "textwriter.h"

namespace {

using deltest::DelRead;

const char kAllTypes[] =
    "CREATE TABLE APP.ALLTYPES (I INTEGER NOT NULL, S SMALLINT, B BIGINT, D DECIMAL(9,2), F DOUBLE, R REAL, "
    "C CHAR(6), V VARCHAR(30) NOT NULL, G GRAPHIC(4), VG VARGRAPHIC(10), L CLOB(200), LV LONG VARCHAR, "
    "DB DBCLOB(20), BL BLOB(50), DT DATE, TM TIME, TS TIMESTAMP)";

kvtgen::TextGenerated makeDel(const std::string& ddl, uint64_t seed, int64_t rows, double badRate, int32_t files,
                              const kvtgen::DelOptions& del = {}) {
    kvtgen::TableModel table;
    std::string why;
    EXPECT_TRUE(kvtgen::readSchema(ddl, table, why)) << why;
    kvtgen::GenOptions o;
    o.seed = seed, o.rows = rows, o.badRate = badRate, o.splitFiles = files;
    kvtgen::TextGenerated out;
    EXPECT_TRUE(kvtgen::generateDel(table, o, del, out, why)) << why;
    return out;
}

// Rows, rejections and messages against the oracle.
void expectOracle(DelRead& r, const kvtgen::TextGenerated& g) {
    const loadref::Comparison c = loadref::compareCanonical(g.oracle, r.rows, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
    std::vector<uint32_t> rejected;
    const auto messages = r.messagesByRow();
    for (const auto& [row, code] : deltest::badLines(g.bad)) {
        if (deltest::rejects(code)) rejected.push_back(row);
        const auto found = messages.find(row);
        ASSERT_NE(found, messages.end()) << "row " << row << " has no message";
        EXPECT_NE(std::find(found->second.begin(), found->second.end(), code), found->second.end())
            << "row " << row << " lacks " << code;
    }
    EXPECT_EQ(r.rejected, rejected);
}

class DelReaderFiles : public testing::TestWithParam<std::tuple<size_t, bool, int32_t>> {};

TEST_P(DelReaderFiles, KvtGenFilesGiveTheOracle) {
    const auto [size, keep, files] = GetParam();
    const kvtgen::TextGenerated g = makeDel(kAllTypes, 17 + size, 400, 0.05, files);
    DelRead r(kAllTypes);
    r.feed.cb.keepRecordText = keep ? 1 : 0;
    if (files > 1) r.feed.agent.inputFileCount = uint32_t(files);
    for (const std::string& f : g.files) r.add(f, size);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    expectOracle(r, g);
}

INSTANTIATE_TEST_SUITE_P(BuffersKeepingFiles, DelReaderFiles,
                         testing::Combine(testing::Values(65536, 4096, 61), testing::Bool(), testing::Values(1, 2)));

// End-of-file characters (26) are data to the reader, quoted or not, at a
// value's end or inside it: every row after one still loads.
TEST(DelReader, EndOfFileCharactersAreDataAndNothingEndsAtThem) {
    kvtgen::DelOptions o;
    o.eofChars = true;
    const kvtgen::TextGenerated g = makeDel(kAllTypes, 29, 300, 0.05, 2, o);
    ASSERT_NE((g.files[0] + g.files[1]).find('\x1A'), std::string::npos);
    for (const size_t size : {size_t(65536), size_t(61)}) {
        for (const bool keep : {false, true}) {
            DelRead r(kAllTypes);
            r.feed.cb.keepRecordText = keep ? 1 : 0;
            r.feed.agent.inputFileCount = 2;
            for (const std::string& f : g.files) r.add(f, size);
            ASSERT_EQ(r.build(), 0);
            ASSERT_EQ(r.readAll(), 100);
            expectOracle(r, g);
        }
    }
    // Unquoted: a field that starts or ends with one.
    DelRead r("CREATE TABLE T (I INTEGER NOT NULL, V VARCHAR(5), C CHAR(3))");
    r.feed.cb.charDelimiter = r.feed.cb.columnDelimiter;
    r.feed.options->noCharDel = 1;
    r.add("1,\x1A" "ab,c\x1A\n2,\x1A,\x1A\n\x1A", 4);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "1,\"\x1A" "ab\",\"c\x1A \"\n2,\"\x1A\",\"\x1A  \"\n");
    EXPECT_EQ(r.rejected, std::vector<uint32_t>{3}) << "a last record of one end-of-file character is a row like any";
}

TEST(DelReader, OtherDelimitersAndModifiers) {
    kvtgen::DelOptions o;
    o.colDel = ';', o.charDel = '\'', o.decPt = ',', o.crlf = true, o.impliedDecimal = true;
    o.delPriorityChar = true;
    const kvtgen::TextGenerated g = makeDel(kAllTypes, 3, 200, 0.05, 1, o);
    DelRead r(kAllTypes);
    r.feed.cb.columnDelimiter = ';';
    r.feed.cb.charDelimiter = '\'';
    r.feed.cb.decimalPoint = ',';
    r.feed.options->impliedDecimal = 1;
    r.feed.options->delPriorityChar = 1;
    r.add(g.files[0], 4096);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    expectOracle(r, g);
}

TEST(DelReader, NoCharDelKeepBlanksAndFormats) {
    kvtgen::DelOptions o;
    o.colDel = '|', o.noCharDel = true, o.keepBlanks = true;
    o.dateFormat = "DD.MM.YYYY", o.timeFormat = "HH:MM:SS", o.timestampFormat = "YYYY/MM/DD HH:MM:SS.UUUUUU";
    const char ddl[] = "CREATE TABLE T (I INTEGER NOT NULL, V VARCHAR(20), C CHAR(5), DT DATE, TM TIME, TS TIMESTAMP)";
    const kvtgen::TextGenerated g = makeDel(ddl, 9, 200, 0, 1, o);
    DelRead r(ddl);
    // NOCHARDEL makes the load's character delimiter the column delimiter.
    r.feed.cb.columnDelimiter = r.feed.cb.charDelimiter = '|';
    std::string text = "NOCHARDEL KEEPBLANKS DATEFORMAT=\"DD.MM.YYYY\" TIMEFORMAT=\"HH:MM:SS\" "
                       "TIMESTAMPFORMAT=\"YYYY/MM/DD HH:MM:SS.UUUUUU\"";
    std::vector<char> mod(sizeof(int16_t) + text.size());
    const int16_t n = int16_t(text.size());
    std::memcpy(mod.data(), &n, sizeof n);
    std::memcpy(mod.data() + sizeof n, text.data(), text.size());
    sqlca ca{};
    ASSERT_EQ(sqluParseFileTypeMod(reinterpret_cast<sqluModText*>(mod.data()), r.feed.options, '1', 0, &ca, 4096, 0), 0);
    r.add(g.files[0], 61);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    expectOracle(r, g);
}

TEST(DelReader, EmptyFileEndsOnTheFirstRead) {
    DelRead r("CREATE TABLE T (A INTEGER)");
    EXPECT_EQ(r.build(), 0);
    EXPECT_EQ(r.readAll(), 100);
    EXPECT_TRUE(r.rows.empty());
}

TEST(DelReader, PositionsForSomeColumnsLeaveTheRestNull) {
    const char ddl[] = "CREATE TABLE T (A INTEGER NOT NULL, B INTEGER, C INTEGER, D INTEGER, E INTEGER)";
    DelRead r(ddl);
    r.add("1,2,3,4\n5,6,7,8\n", 65536);
    const std::vector<sqluColumnSelectionEntry> entries{{3, nullptr}, {1, nullptr}, {4, nullptr}};
    const sqluColumnSelection selection{'P', 3, entries.data()};
    EXPECT_EQ(r.build(&selection), 3112);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "3,1,4,,\n7,5,8,,\n");
    EXPECT_EQ(r.codes(), (std::vector<int32_t>{3112}));
}

TEST(DelReader, SelectionFaults) {
    const char ddl[] = "CREATE TABLE T (A INTEGER NOT NULL, B INTEGER NOT NULL)";
    struct Case {
        const char* name;
        uint16_t method;
        std::vector<sqluColumnSelectionEntry> entries;
        int rc;
    };
    const std::vector<Case> cases = {
        {"NoPositions", 'P', {}, -3046},
        {"NotNullWithoutPosition", 'p', {{1, nullptr}}, -3048},
        {"MorePositionsThanColumns", 'P', {{1, nullptr}, {2, nullptr}, {3, nullptr}}, 3102},
        {"BadPosition", 'P', {{0, nullptr}, {2, nullptr}}, -3045},
        {"OtherMethod", 'N', {{1, nullptr}}, -3047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DelRead r(ddl);
        r.add("1,2\n", 65536);
        const sqluColumnSelection selection{c.method, int16_t(c.entries.size()), c.entries.data()};
        EXPECT_EQ(r.build(&selection), c.rc);
    }
}

TEST(DelReader, ShortRecordNullsOrRejectsWith3137) {
    const char ddl[] = "CREATE TABLE T (A INTEGER NOT NULL, B INTEGER, C INTEGER NOT NULL)";
    DelRead r(ddl);
    r.add("1,2,3\n4\n5,6\n7,8,9\n", 3);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "1,2,3\n7,8,9\n");
    EXPECT_EQ(r.rejected, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(r.codes(), (std::vector<int32_t>{3137, 3137}));
    // With defaults supplied, the missing column takes its default.
    DelRead d(ddl);
    uint8_t supplied[3] = {1, 1, 1};
    d.feed.formatter.suppliedValues = supplied;
    d.add("4,5\n", 65536);
    ASSERT_EQ(d.build(), 0);
    EXPECT_EQ(sqluicrr(&d.table.tcb, d.values.data(), d.state.get(), 0), 0);
    EXPECT_EQ(supplied[2], 0);
}

TEST(DelReader, FieldsPastTheLastColumnAreDroppedQuietly) {
    DelRead r("CREATE TABLE T (A INTEGER, B VARCHAR(5))");
    r.add("1,\"x\",\"a\"\"b\",7\n2,\"y\"\n", 4);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "1,\"x\"\n2,\"y\"\n");
    EXPECT_TRUE(r.codes().empty());
}

TEST(DelReader, PassOverHonoursDelPriorityChar) {
    const char ddl[] = "CREATE TABLE T (A INTEGER, B VARCHAR(10))";
    for (bool priority : {false, true}) {
        SCOPED_TRACE(priority);
        DelRead r(ddl);
        r.feed.options->delPriorityChar = priority;
        r.add("1,\"a\nb\"\n2,\"c\"\n", 2);
        ASSERT_EQ(r.build(), 0);
        EXPECT_EQ(sqluicgr(r.state.get()), 0);
        ASSERT_EQ(r.readAll(), 100);
        // Without the modifier the line feed in the string ends the record passed over.
        EXPECT_EQ(r.rows, priority ? "2,\"c\"\n" : ",\n2,\"c\"\n");
    }
}

TEST(DelReader, PassOverEndsAtAnotherInput) {
    DelRead r("CREATE TABLE T (A INTEGER)");
    r.add("1", 65536);
    r.add("2\n3\n", 65536);
    ASSERT_EQ(r.build(), 0);
    EXPECT_EQ(sqluicgr(r.state.get()), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "2\n3\n");
}

// LOBSINFILE: CLOB and BLOB values in their own files and as pieces of one
// shared file ('name.offset.length/', a null as length -1), found under the
// load's LOB path; a file that is missing nulls the value with 3511.
TEST(DelReader, LobsInFileBothForms) {
    const char ddl[] = "CREATE TABLE T (I INTEGER NOT NULL, L CLOB(200), B BLOB(50), V VARCHAR(10))";
    for (bool locations : {false, true}) {
        SCOPED_TRACE(locations);
        kvtgen::DelOptions o;
        o.lobsInFile = true, o.lobLocations = locations;
        const kvtgen::TextGenerated g = makeDel(ddl, 12, 60, 0, 1, o);
        zqtest::ScratchFolder lobs("dellobs");
        for (const auto& [name, bytes] : g.lobFiles) std::ofstream(lobs.file(name), std::ios::binary) << bytes;
        const std::string folder = lobs.path();
        const char* paths[] = {folder.c_str()};
        DelRead r(ddl);
        r.feed.options->lobsInFile = 1;
        r.feed.cb.lobPaths = paths;
        r.feed.cb.lobPathCount = 1;
        r.feed.cb.lobLocationMode = locations ? 1 : 0;
        r.add(g.files[0], 61);
        ASSERT_EQ(r.build(), 0);
        ASSERT_EQ(r.readAll(), 100);
        expectOracle(r, g);
    }
    // A missing file: the value is null, with 3511.
    kvtgen::DelOptions o;
    o.lobsInFile = true;
    DelRead r(ddl);
    zqtest::ScratchFolder empty("dellobsnone");
    const std::string folder = empty.path();
    const char* paths[] = {folder.c_str()};
    r.feed.options->lobsInFile = 1;
    r.feed.cb.lobPaths = paths;
    r.feed.cb.lobPathCount = 1;
    r.add("1,\"nofile.lob\",,\"x\"\n", 65536);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "1,,,\"x\"\n");
    EXPECT_EQ(r.codes(), (std::vector<int32_t>{3511}));
}

TEST(DelReader, EbcdicInputThroughTheCodePageConversion) {
    DelRead r("CREATE TABLE T (A INTEGER, B VARCHAR(10), C DATE)");
    r.feed.codePages.inputCodePage = 37;
    r.feed.codePages.inputClass = 6;
    // 12,"ab",20040212 and -3,"x""y",2004-02-12 in code page 037 (0x25 ends a line).
    r.add(std::string("\xF1\xF2\x6B\x7F\x81\x82\x7F\x6B\xF2\xF0\xF0\xF4\xF0\xF2\xF1\xF2\x25\x60\xF3\x6B\x7F\xA7"
                      "\x7F\x7F\xA8\x7F\x6B\xF2\xF0\xF0\xF4\x60\xF0\xF2\x60\xF1\xF2\x25"),
          5);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "12,\"ab\",2004-02-12\n-3,\"x\"\"y\",2004-02-12\n");
}

TEST(DelReader, ShiftJisGraphicIntoUnicodeGraphic) {
    DelRead r("CREATE TABLE T (A INTEGER, G VARGRAPHIC(4))");
    r.feed.codePages.inputCodePage = 943;
    r.feed.codePages.inputClass = 1;
    r.add("1,\"\x93\xFA\x96\x7B\"\n", 65536);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(sqluicrr(&r.table.tcb, r.values.data(), r.state.get(), 0), 0);
    ASSERT_EQ(r.values[1].length, 4);
    EXPECT_EQ(std::string(static_cast<const char*>(r.values[1].data), 4), std::string("\x65\xE5\x67\x2C", 4));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The kvtgen program's files on disk, as a user makes them: two DEL input
// files with bad lines read to the oracle, and the same file cut short in
// the middle of a record read to the rows before the cut.
TEST(KvtGenFiles, ProgramsDelFilesReadToTheOracleAndACutFileEndsCleanly) {
    zqtest::ScratchFolder work("kvtgendel");
    std::ofstream(work.file("t.sql")) << kAllTypes;
    zqtest::ProgramRun gen(work, "kvtgen");
    const zqtest::ProgramEnd g = gen.wait(gen.start({KVTGEN_PROGRAM, "--schema", work.file("t.sql"), "--seed", "4",
                                                     "--rows", "500", "--format", "del", "--bad-rate", "0.04",
                                                     "--split-files", "2", "--out", work.file("t")},
                                                    {}));
    ASSERT_EQ(g.status, 0) << g.err;
    kvtgen::TextGenerated files;
    files.files = {readFile(work.file("t.001.del")), readFile(work.file("t.002.del"))};
    files.oracle = readFile(work.file("t.oracle.csv"));
    files.bad = readFile(work.file("t.bad"));
    DelRead r(kAllTypes);
    r.feed.agent.inputFileCount = 2;
    for (const std::string& f : files.files) r.add(f, 4096);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    expectOracle(r, files);
    // Cut inside the 101st record: the first 100 rows stand, the cut one is
    // read as far as it goes (null or rejected), and the input ends.
    const std::string& whole = files.files[0];
    size_t at = 0;
    for (int line = 0; line < 100; ++line) at = whole.find('\n', at) + 1;
    DelRead cut(kAllTypes);
    cut.add(whole.substr(0, at + 25), 61);
    ASSERT_EQ(cut.build(), 0);
    ASSERT_EQ(cut.readAll(), 100);
    EXPECT_LE(cut.rows.size(), r.rows.size());
    EXPECT_LE(std::count(cut.rows.begin(), cut.rows.end(), '\n') + long(cut.rejected.size()), 101);
}

TEST(KvtGenFiles, ProgramsAscFileReadsToTheOracle) {
    zqtest::ScratchFolder work("kvtgenasc");
    const char ddl[] = "CREATE TABLE T (I INTEGER NOT NULL, D DECIMAL(7,2), C CHAR(5), V VARCHAR(9), DT DATE)";
    std::ofstream(work.file("t.sql")) << ddl;
    zqtest::ProgramRun gen(work, "kvtgen");
    const zqtest::ProgramEnd g = gen.wait(gen.start({KVTGEN_PROGRAM, "--schema", work.file("t.sql"), "--seed", "8",
                                                     "--rows", "300", "--format", "asc", "--bad-rate", "0.05",
                                                     "--reclen", "--packeddecimal", "--out", work.file("t")},
                                                    {}));
    ASSERT_EQ(g.status, 0) << g.err;
    deltest::AscRead r(ddl);
    std::istringstream places(readFile(work.file("t.pos")));
    std::vector<std::pair<int16_t, int16_t>> pairs;
    std::vector<int32_t> nulls;
    int32_t start = 0, end = 0, indicator = 0;
    while (places >> start >> end >> indicator) pairs.emplace_back(int16_t(start), int16_t(end)), nulls.push_back(indicator);
    r.locate(pairs, nulls);
    r.feed.options->recLen = std::max(end, indicator);
    r.feed.options->packedDecimal = 1;
    r.add(readFile(work.file("t.asc")), 4096);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    const loadref::Comparison c = loadref::compareCanonical(readFile(work.file("t.oracle.csv")), r.rows, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

TEST(KvtGenFiles, ProgramsAscFileWithGraphicAndLobFilesReadsToTheOracle) {
    zqtest::ScratchFolder work("kvtgenascwide");
    const char ddl[] = "CREATE TABLE T (I INTEGER NOT NULL, G GRAPHIC(3), VG VARGRAPHIC(8), L CLOB(100), B BLOB(30), "
                       "LV LONG VARCHAR, V VARCHAR(9))";
    std::ofstream(work.file("t.sql")) << ddl;
    zqtest::ProgramRun gen(work, "kvtgen");
    const zqtest::ProgramEnd g = gen.wait(gen.start({KVTGEN_PROGRAM, "--schema", work.file("t.sql"), "--seed", "5",
                                                     "--rows", "200", "--format", "asc", "--lobsinfile",
                                                     "--eof-chars", "--out", work.file("t")},
                                                    {}));
    ASSERT_EQ(g.status, 0) << g.err;
    ASSERT_TRUE(std::filesystem::exists(work.file("lob.1.3"))) << "the LOB files beside the stem";
    deltest::AscRead r(ddl);
    std::istringstream places(readFile(work.file("t.pos")));
    std::vector<std::pair<int16_t, int16_t>> pairs;
    std::vector<int32_t> nulls;
    int32_t start = 0, end = 0, indicator = 0;
    while (places >> start >> end >> indicator) pairs.emplace_back(int16_t(start), int16_t(end)), nulls.push_back(indicator);
    r.locate(pairs, nulls);
    r.feed.options->useGraphicCodePage = 1;
    r.feed.codePages.inputGraphic = 1200;
    const std::string folder = work.path();
    const char* paths[] = {folder.c_str()};
    r.feed.options->lobsInFile = 1;
    r.feed.cb.lobPaths = paths;
    r.feed.cb.lobPathCount = 1;
    const std::string data = readFile(work.file("t.asc"));
    ASSERT_NE(data.find('\x1A'), std::string::npos);
    r.add(data, 61);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    const loadref::Comparison c = loadref::compareCanonical(readFile(work.file("t.oracle.csv")), r.rows, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

// CSV-subset files: the reader's canonical rows are the oracle's, and what
// sqlite3 and PostgreSQL read from the same file.
TEST(DelVsCsv, ReaderRowsEqualTheEnginesRows) {
    const char ddl[] =
        "CREATE TABLE APP.SUBSET (I INTEGER NOT NULL, S SMALLINT, B BIGINT, D DECIMAL(9,3), F DOUBLE, R REAL, "
        "C CHAR(6), V VARCHAR(30), G GRAPHIC(4), VG VARGRAPHIC(10), L CLOB(200), DT DATE, TM TIME, TS TIMESTAMP)";
    for (const bool eofChars : {false, true}) {
    SCOPED_TRACE(eofChars ? "with end-of-file characters in the data" : "plain");
    kvtgen::DelOptions o;
    o.csvSubset = true, o.eofChars = eofChars;
    const kvtgen::TextGenerated g = makeDel(ddl, 23, 300, 0, 1, o);
    DelRead r(ddl);
    r.add(g.files[0], 4096);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    const loadref::Comparison oracle = loadref::compareCanonical(g.oracle, r.rows, false);
    EXPECT_TRUE(oracle.equal) << "oracle: " << oracle.firstDifference;
    zqtest::ScratchFolder work("delvscsv");
    const std::string file = work.file("subset.del");
    std::ofstream(file, std::ios::binary) << g.files[0];
    const loadref::Result lite = loadref::sqliteCanonical(ddl, file, {}, work.path());
    ASSERT_TRUE(lite.ok) << lite.why;
    const loadref::Comparison c = loadref::compareCanonical(lite.canonical, r.rows, false);
    EXPECT_TRUE(c.equal) << "sqlite3: " << c.firstDifference;
    if (!loadref::postgresAvailable()) continue;
    const loadref::Result pg = loadref::postgresCanonical(ddl, file, {}, work.path());
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison p = loadref::compareCanonical(pg.canonical, r.rows, false);
    EXPECT_TRUE(p.equal) << "PostgreSQL: " << p.firstDifference;
    }
}

}  // namespace
