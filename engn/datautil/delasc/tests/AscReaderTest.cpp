// The positional record reader and its field conversion: kvtgen's ASC
// files (line ends, CR LF, RECLEN, binary, packed and zoned numbers,
// stripped blanks, two input files, several buffer sizes) against their
// oracle, and the cases of the records, the null indicators and the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <tuple>

#include "delreadsupport.h"
#include "loadref.h"
#include "textwriter.h"

namespace {

using deltest::AscRead;

// Scalar columns only, with no graphic, long or LOB type. AscVariant falls back on this table, so
// a variant that names no DDL is generated and read with it.
const char kAscTypes[] =
    "CREATE TABLE APP.ASC (I INTEGER NOT NULL, S SMALLINT, B BIGINT, D DECIMAL(7,2), F DOUBLE, R REAL, "
    "C CHAR(6), V VARCHAR(12), DT DATE, TM TIME, TS TIMESTAMP)";

// Graphic, long and LOB columns (inline or in LOB files), with character
// data that may hold end-of-file characters.
const char kAscWide[] =
    "CREATE TABLE APP.ASCW (I INTEGER NOT NULL, G GRAPHIC(4), VG VARGRAPHIC(10), LVG LONG VARGRAPHIC, "
    "L CLOB(200), LV LONG VARCHAR, DB DBCLOB(20), BL BLOB(50), C CHAR(6) NOT NULL, V VARCHAR(12))";

// Long and LOB columns without graphic data, whose trailing blanks the
// load strips.
const char kAscLobs[] =
    "CREATE TABLE APP.ASCL (I INTEGER NOT NULL, L CLOB(200), LV LONG VARCHAR, BL BLOB(50), C CHAR(6) NOT NULL, "
    "V VARCHAR(12))";

// One way of writing the file. The same options go to the generator and are then copied by hand
// onto the reader's modifiers in the test, so a new option needs a line in both places or the two
// sides stop agreeing on the format.
struct AscVariant {
    const char* name;
    kvtgen::AscOptions options;
    // An entry that gives only a name and options gets the scalar table; graphic and LOB variants
    // name theirs as the third value.
    const char* ddl = kAscTypes;
};

// The parameters are, in this order, the buffer size given to the reader, the index into
// variants() and the number of input files. The test unpacks them by position.
class AscReaderFiles : public testing::TestWithParam<std::tuple<size_t, size_t, int32_t>> {};

// The instantiation takes its range from the size of this list, so a new entry is run without
// another edit. The index also feeds the generator's seed, so an entry put in the middle changes
// the data of the entries after it.
const std::vector<AscVariant>& variants() {
    static const std::vector<AscVariant> v = {
        {"LineEnds", {}},
        {"CrLf", {.crlf = true}},
        {"RecLen", {.recLen = true}},
        {"BinaryPacked", {.recLen = true, .binaryNumerics = true, .packedDecimal = true}},
        {"Zoned", {.recLen = true, .zonedDecimal = true}},
        {"StripBlanks", {.stripBlanks = true}},
        {"GraphicAndLobs", {}, kAscWide},
        {"LobsStripped", {.crlf = true, .stripBlanks = true}, kAscLobs},
        {"GraphicAndLobsRecLenEofChars", {.recLen = true, .eofChars = true}, kAscWide},
        {"LobsInFilesEofChars", {.lobsInFile = true, .eofChars = true}, kAscLobs},
        {"EofChars", {.eofChars = true}},
    };
    return v;
}

// Generates one data set, sets the reader up to match its format, reads it to the end and then
// checks three things: the rows against the oracle, a message for each row the generator spoiled,
// and the exact list of rejected rows.
TEST_P(AscReaderFiles, KvtGenFilesGiveTheOracle) {
    const auto [size, which, files] = GetParam();
    const AscVariant& variant = variants()[which];
    SCOPED_TRACE(variant.name);
    kvtgen::TableModel model;
    std::string why;
    ASSERT_TRUE(kvtgen::readSchema(variant.ddl, model, why)) << why;
    kvtgen::GenOptions o;
    // The seed depends on the variant alone: LobsInFilesEofChars at index 9 has seed 40 with every
    // buffer size, so a failure at only one size points to the buffering and not to the data.
    o.seed = 31 + which, o.rows = 300, o.badRate = 0.05, o.splitFiles = files;
    kvtgen::TextGenerated g;
    ASSERT_TRUE(kvtgen::generateAsc(model, o, variant.options, g, why)) << why;
    AscRead r(variant.ddl);
    const kvtgen::AscOptions& a = variant.options;
    zqtest::ScratchFolder lobs("asclobs");
    // The callback block keeps plain pointers: lobPaths points to the array, whose entry points
    // into this string. Both therefore have to stay alive and unchanged until readAll has
    // returned.
    const std::string lobFolder = lobs.path();
    const char* paths[] = {lobFolder.c_str()};
    // Graphic fields are in the file's graphic code page.
    r.feed.options->useGraphicCodePage = 1;
    r.feed.codePages.inputGraphic = 1200;
    if (a.lobsInFile) {
        // Without this check a generator that put the LOBs inline would let the variant pass
        // without a LOB file being read.
        ASSERT_FALSE(g.lobFiles.empty());
        // Binary mode keeps the bytes as generated, and the temporary stream closes at the end of
        // the statement, so each LOB file is complete before the reader opens it.
        for (const auto& [name, bytes] : g.lobFiles) std::ofstream(lobs.file(name), std::ios::binary) << bytes;
        r.feed.options->lobsInFile = 1;
        r.feed.cb.lobPaths = paths;
        r.feed.cb.lobPathCount = 1;
    }
    // Proves that the variant tests what its name says: a 0x1A byte must occur somewhere. The LOB
    // files are searched too, since with lobsInFile the character may be in those alone.
    if (a.eofChars) {
        std::string all;
        for (const std::string& f : g.files) all += f;
        for (const auto& lob : g.lobFiles) all += lob.second;
        ASSERT_NE(all.find('\x1A'), std::string::npos) << "the files hold end-of-file characters";
    }
    // Binary, packed and zoned fields are read as fixed-length records even if recLen was not
    // asked for, because their bytes can look like a line end: a binary integer 10 holds the byte
    // 0x0A.
    const bool recLen = a.recLen || a.binaryNumerics || a.packedDecimal || a.zonedDecimal;
    if (recLen) r.feed.options->recLen = g.recordLength;
    r.feed.options->binaryNumerics = a.binaryNumerics;
    r.feed.options->packedDecimal = a.packedDecimal;
    r.feed.options->zonedDecimal = a.zonedDecimal;
    // Only the switch is set here and the pad character stays as it was, so blanks are what gets
    // stripped; FieldsByForm changes padChar as well when it wants nulls stripped.
    if (a.stripBlanks) r.feed.options->stripTrailing = 1;
    if (files > 1) r.feed.agent.inputFileCount = uint32_t(files);
    std::vector<std::pair<int16_t, int16_t>> pairs;
    std::vector<int32_t> nulls;
    for (const kvtgen::AscPlace& p : g.places) {
        // Start and end are 1-based and inclusive, so {1, 3} is the first three bytes. The casts
        // limit a place to 32767, which the record layout of a new table has to respect.
        pairs.emplace_back(int16_t(p.start), int16_t(p.end));
        // Filled in step with the pairs: entry n is the position of the null indicator for
        // location n.
        nulls.push_back(p.nullIndicator);
    }
    r.locate(pairs, nulls);
    // At 61 bytes a buffer, records run over buffer edges, which exercises the joining of a record
    // from several pieces; at 65536 far fewer do.
    for (const std::string& f : g.files) r.add(f, size);
    ASSERT_EQ(r.build(), 0);
    // 100 is the normal end of the input. Rejected rows do not change it; they are found in
    // r.rejected and in the messages.
    ASSERT_EQ(r.readAll(), 100);
    const loadref::Comparison c = loadref::compareCanonical(g.oracle, r.rows, false);
    EXPECT_TRUE(c.equal) << c.firstDifference;
    std::vector<uint32_t> rejected;
    const auto messages = r.messagesByRow();
    // A bad field is not always a rejected row: in a nullable column it can become null with a
    // warning, and the row stays in the output. Only codes that reject go into the expected list,
    // while every code has to appear among its row's messages. Further messages on the same row
    // are accepted.
    for (const auto& [row, code] : deltest::badLines(g.bad)) {
        if (deltest::rejects(code)) rejected.push_back(row);
        const auto found = messages.find(row);
        ASSERT_NE(found, messages.end()) << "row " << row << " has no message";
        EXPECT_NE(std::find(found->second.begin(), found->second.end(), code), found->second.end())
            << "row " << row << " lacks " << code;
    }
    // The vectors are compared element by element, so order and repeats count: badLines has to
    // give the rejecting rows in reading order and once each.
    EXPECT_EQ(r.rejected, rejected);
}

// Three sizes, eleven variants and one or two files make 66 runs.
INSTANTIATE_TEST_SUITE_P(BuffersVariantsFiles, AscReaderFiles,
                         testing::Combine(testing::Values(65536, 4096, 61), testing::Range<size_t>(0, variants().size()),
                                          testing::Values(1, 2)));

// Reads a generated ASC input with its places, graphic data in the file's
// graphic code page and LOB files from `lobFolder` when given.
std::unique_ptr<AscRead> readAsc(const char* ddl, const kvtgen::TextGenerated& g, const std::string& lobFolder = "") {
    auto r = std::make_unique<AscRead>(ddl);
    r->feed.options->useGraphicCodePage = 1;
    r->feed.codePages.inputGraphic = 1200;
    // The reader is returned to the caller while its callback block still points at the path, so
    // the storage has to outlive this call. It is shared by the calls on a thread: a later call
    // with another folder also changes what an earlier reader sees.
    static thread_local std::string folder;
    static thread_local const char* paths[1];
    if (!lobFolder.empty()) {
        // The pointer is taken after the assignment, which may move the string's characters.
        folder = lobFolder, paths[0] = folder.c_str();
        r->feed.options->lobsInFile = 1;
        r->feed.cb.lobPaths = paths;
        r->feed.cb.lobPathCount = 1;
    }
    std::vector<std::pair<int16_t, int16_t>> pairs;
    std::vector<int32_t> nulls;
    for (const kvtgen::AscPlace& p : g.places) pairs.emplace_back(int16_t(p.start), int16_t(p.end)), nulls.push_back(p.nullIndicator);
    r->locate(pairs, nulls);
    for (const std::string& f : g.files) r->add(f, 4096);
    // The ASSERT macros return without a value and cannot be used in a function that returns the
    // reader. After a failure here the reader is still handed back, and the caller's comparisons
    // fail as well.
    EXPECT_EQ(r->build(), 0);
    EXPECT_EQ(r->readAll(), 100);
    return r;
}

// The ASC reader's graphic, long and LOB values (with end-of-file
// characters in them) are the oracle's, and the oracle's rows are what
// sqlite3 and PostgreSQL read back of them: the canonical forms of those
// types stand checked by two engines of their own.
TEST(AscReaderVsEngines, GraphicAndLobValuesEqualWhatTheEnginesReadOfTheOracle) {
    kvtgen::TableModel model;
    std::string why;
    ASSERT_TRUE(kvtgen::readSchema(kAscWide, model, why)) << why;
    kvtgen::GenOptions o;
    o.seed = 77, o.rows = 200;
    kvtgen::TextGenerated g;
    ASSERT_TRUE(kvtgen::generateAsc(model, o, {.eofChars = true}, g, why)) << why;
    const auto r = readAsc(kAscWide, g);
    const loadref::Comparison oracle = loadref::compareCanonical(g.oracle, r->rows, false);
    EXPECT_TRUE(oracle.equal) << "oracle: " << oracle.firstDifference;
    zqtest::ScratchFolder work("ascvsengines");
    const std::string file = work.file("asc.oracle.csv");
    // The engines load the oracle from disk, so it is written in binary mode to keep its bytes
    // unchanged.
    std::ofstream(file, std::ios::binary) << g.oracle;
    const loadref::Result lite = loadref::sqliteCanonical(kAscWide, file, {}, work.path());
    ASSERT_TRUE(lite.ok) << lite.why;
    const loadref::Comparison c = loadref::compareCanonical(lite.canonical, r->rows, false);
    EXPECT_TRUE(c.equal) << "sqlite3: " << c.firstDifference;
    // By now the oracle and sqlite3 checks have run, so a machine without PostgreSQL still gets a
    // meaningful result.
    if (!loadref::postgresAvailable()) return;
    const loadref::Result pg = loadref::postgresCanonical(kAscWide, file, {}, work.path());
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison p = loadref::compareCanonical(pg.canonical, r->rows, false);
    EXPECT_TRUE(p.equal) << "PostgreSQL: " << p.firstDifference;
}

// Positional files that each engine cuts into fields itself (substr over
// the file's lines): its rows are the ASC reader's, LOB and long columns
// and end-of-file characters included.
TEST(AscReaderVsEngines, PositionalFilesTheEnginesCutGiveTheReadersRows) {
    const char ddl[] =
        "CREATE TABLE APP.ASCR (I INTEGER NOT NULL, S SMALLINT, B BIGINT, D DECIMAL(7,2), F DOUBLE, R REAL, "
        "C CHAR(6), V VARCHAR(12), L CLOB(200), LV LONG VARCHAR, BL BLOB(50), DT DATE, TM TIME, TS TIMESTAMP)";
    struct Variant {
        const char* name;
        kvtgen::AscOptions options;
    } variants[] = {{"LineEnds", {}}, {"CrLfStrippedEofChars", {.crlf = true, .stripBlanks = true, .eofChars = true}}};
    kvtgen::TableModel model;
    std::string why;
    ASSERT_TRUE(kvtgen::readSchema(ddl, model, why)) << why;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        kvtgen::GenOptions o;
        o.seed = 91, o.rows = 250;
        kvtgen::TextGenerated g;
        ASSERT_TRUE(kvtgen::generateAsc(model, o, v.options, g, why)) << why;
        AscRead r(ddl);
        if (v.options.stripBlanks) r.feed.options->stripTrailing = 1;
        std::vector<std::pair<int16_t, int16_t>> pairs;
        std::vector<int32_t> nulls;
        // The same places in the form the engine loaders take. All three lists must be filled
        // together, or reader and engines would cut different fields.
        std::vector<loadref::AscPlace> places;
        for (const kvtgen::AscPlace& p : g.places) {
            pairs.emplace_back(int16_t(p.start), int16_t(p.end)), nulls.push_back(p.nullIndicator);
            places.push_back({p.start, p.end, p.nullIndicator});
        }
        r.locate(pairs, nulls);
        // Reader and engines both use the first file only, while the oracle covers all generated
        // rows. Setting splitFiles here would make the oracle comparison fail.
        r.add(g.files[0], 4096);
        ASSERT_EQ(r.build(), 0);
        ASSERT_EQ(r.readAll(), 100);
        const loadref::Comparison oracle = loadref::compareCanonical(g.oracle, r.rows, false);
        EXPECT_TRUE(oracle.equal) << "oracle: " << oracle.firstDifference;
        zqtest::ScratchFolder work("ascpositional");
        const std::string file = work.file("t.asc");
        std::ofstream(file, std::ios::binary) << g.files[0];
        // The engines must strip exactly when the reader does, so this comes from the same option
        // as stripTrailing above.
        const bool strip = v.options.stripBlanks;
        const loadref::Result lite = loadref::sqliteAscCanonical(ddl, file, places, strip, work.path());
        ASSERT_TRUE(lite.ok) << lite.why;
        const loadref::Comparison c = loadref::compareCanonical(lite.canonical, r.rows, false);
        EXPECT_TRUE(c.equal) << "sqlite3: " << c.firstDifference;
        // Goes on with the next variant, which still has its oracle and sqlite3 checks to run; a
        // return would drop them.
        if (!loadref::postgresAvailable()) continue;
        const loadref::Result pg = loadref::postgresAscCanonical(ddl, file, places, strip, work.path());
        ASSERT_TRUE(pg.ok) << pg.why;
        const loadref::Comparison p = loadref::compareCanonical(pg.canonical, r.rows, false);
        EXPECT_TRUE(p.equal) << "PostgreSQL: " << p.firstDifference;
    }
}

// A carriage return is dropped only right before a line feed. With 3-byte buffers the input
// arrives as "abc", "\r\na", "b\rc" and "d\n", so the first line end lies in a later buffer than
// its record, and the lone carriage return stays in the second record.
TEST(AscReader, LineEndsAndCarriageReturns) {
    AscRead r("CREATE TABLE T (A VARCHAR(10))");
    r.locate({{1, 10}});
    r.add("abc\r\nab\rcd\n", 3);
    ASSERT_EQ(r.build(), 0);
    std::vector<std::string> records;
    // Two records and one call that finds the end make three; the bound also stops the test if the
    // end is never reported.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sqluiagr(r.state.get()), 0);
        // endOfInput alone does not end the loop: a record with a length that arrives together
        // with the flag is still collected.
        if (r.state->endOfInput && r.state->recordLength == 0) break;
        records.emplace_back(reinterpret_cast<const char*>(r.state->record), size_t(r.state->recordLength));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"abc", "ab\rcd"}));
}

// The last location ends at byte 5, so "fghij" is dropped from the first record. With 4-byte
// buffers that tail runs over an edge and still has to be skipped up to the line feed, or it would
// be read as the start of the next record.
TEST(AscReader, RecordPastTheLongestBoundIsCut) {
    AscRead r("CREATE TABLE T (A CHAR(3), B CHAR(2))");
    r.locate({{1, 3}, {4, 5}});
    r.add("abcdefghij\nklmno\n", 4);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "\"abc\",\"de\"\n\"klm\",\"no\"\n");
}

// 25 bytes make two records of 10 and a rest of 5. The rest gives a result of 3108 and no row,
// although the column is nullable: a short fixed-length record is not filled up with nulls.
TEST(AscReader, RecLenRecordsAndAShortLastOne) {
    AscRead r("CREATE TABLE T (A CHAR(10))");
    r.feed.options->recLen = 10;
    r.locate({{1, 10}});
    r.add("0123456789abcdefghijKLMNO", 7);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "\"0123456789\"\n\"abcdefghij\"\n");
    EXPECT_EQ(r.results, (std::vector<int>{0, 0, 3108}));
}

// "ab12" has 4 bytes, but B needs bytes 3 to 6. The part that is there, "12", is not stored; B
// becomes null with warning 3413 and the row is kept.
TEST(AscReader, CutNullableColumnIsNullWith3413) {
    AscRead r("CREATE TABLE T (A CHAR(2) NOT NULL, B CHAR(4))");
    r.locate({{1, 2}, {3, 6}});
    r.add("ab12\ncd1234\n", 65536);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "\"ab\",\n\"cd\",\"1234\"\n");
    EXPECT_EQ(r.codes(), (std::vector<int32_t>{3413}));
}

// The same input as in the test before, but B is NOT NULL, so a record must have at least 6 bytes.
// The 4-byte one is rejected as a whole with 3137, and no column message is added.
TEST(AscReader, ShortRecordBelowTheShortestBoundIsRejected) {
    AscRead r("CREATE TABLE T (A CHAR(2) NOT NULL, B CHAR(4) NOT NULL)");
    r.locate({{1, 2}, {3, 6}});
    r.add("ab12\ncd1234\n", 65536);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "\"cd\",\"1234\"\n");
    EXPECT_EQ(r.rejected, (std::vector<uint32_t>{1}));
    EXPECT_EQ(r.codes(), (std::vector<int32_t>{3137}));
}

TEST(AscReader, NullIndicators) {
    AscRead r("CREATE TABLE T (A INTEGER, B INTEGER NOT NULL)");
    // A is in bytes 1 to 3 with its indicator in byte 4, B in bytes 5 to 7 with its indicator in
    // byte 8. In "  1y  2N" A is therefore null whatever its digits say, and B is 2.
    r.locate({{1, 3}, {5, 7}}, {4, 8});
    // 'y' is upper-cased in ASCII input; a null indicator on a NOT NULL column rejects the row.
    r.add("  1y  2N\n  3N  4Y\n  5Y  6n\n", 65536);
    ASSERT_EQ(r.build(), 0);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, ",2\n,6\n");
    EXPECT_EQ(r.rejected, (std::vector<uint32_t>{2}));
    // Only the rejected second row has a message; the nulls in nullable A are silent.
    EXPECT_EQ(r.codes(), (std::vector<int32_t>{3116}));
}

// Faults in the location list show up in build, before a record is read. Negative results are
// errors; with 3112, a positive one, the last part goes on to read the row.
TEST(AscReader, SelectionFaults) {
    struct Case {
        const char* name;
        uint16_t method;
        std::vector<std::pair<int16_t, int16_t>> pairs;
        int rc;
    };
    // The lower-case 'l' is accepted as the location method: it gives 3102 for three locations on
    // two columns, not the -3400 that 'P' gets. In NotNullWithout column B has no location and
    // cannot be null, hence -3048.
    const std::vector<Case> cases = {
        {"NotLocations", 'P', {{1, 2}}, -3400},
        {"NoLocations", 'L', {}, -3046},
        {"MoreLocations", 'l', {{1, 2}, {3, 4}, {5, 6}}, 3102},
        {"NotNullWithout", 'L', {{1, 2}}, -3048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AscRead r("CREATE TABLE T (A CHAR(2) NOT NULL, B CHAR(2) NOT NULL)");
        r.locate(c.pairs);
        // Set after locate, so that the method build sees is the one of the case.
        r.selection.method = c.method;
        r.add("abcd\n", 65536);
        EXPECT_EQ(r.build(), c.rc);
    }
    // B has no location but is nullable: build warns with 3112, and B is null in the row that is
    // read.
    AscRead r("CREATE TABLE T (A CHAR(2) NOT NULL, B CHAR(2))");
    r.locate({{1, 2}});
    r.add("abcd\n", 65536);
    EXPECT_EQ(r.build(), 3112);
    ASSERT_EQ(r.readAll(), 100);
    EXPECT_EQ(r.rows, "\"ab\",\n");
}

struct FieldCase {
    const char* name;
    const char* ddl;
    std::string field;
    // 1 BINARYNUMERICS, 2 PACKEDDECIMAL, 4 ZONEDDECIMAL, 8 STRIPTNULLS, 16 STRIPTBLANKS, 32 NOCHECKLENGTHS,
    // 64 USEGRAPHICCODEPAGE with graphic code page 1200
    int mods;
    // What the read of the one record returned. A rejected row gives 3108 here and the actual
    // reason in codes; a nullable column set to null gives the same code in both.
    int rc;
    // "\n" is a row whose only column is null, while "" means that no row was written.
    std::string row;
    std::vector<int32_t> codes;
};

TEST(AscConvert, FieldsByForm) {
    // Packed 12 34 5F holds the digits 12345 and the sign F, so scale 2 gives 123.45. Zoned 31 32
    // D3 holds 1, 2 and 3 with the negative zone D on the last digit, so -123. Binary numbers have
    // the high byte first: 00 01 00 00 is 65536, past a SMALLINT. Fields with zero bytes need the
    // string constructor with a length, as a plain literal would end at the first one.
    const std::vector<FieldCase> cases = {
        {"BlanksAroundNumber", "CREATE TABLE T (A SMALLINT)", "  42  ", 0, 0, "42\n", {}},
        {"JunkAfterNumber", "CREATE TABLE T (A SMALLINT)", "42 x", 0, 3114, "42\n", {3114}},
        {"IntegerRange", "CREATE TABLE T (A SMALLINT)", "40000", 0, 3117, "\n", {3117}},
        {"DecimalIntoInteger", "CREATE TABLE T (A INTEGER)", "-12.9", 0, 0, "-12\n", {}},
        {"FloatIntoBigint", "CREATE TABLE T (A BIGINT)", "1.5E3", 0, 0, "1500\n", {}},
        {"BinaryMinusTwo", "CREATE TABLE T (A SMALLINT)", std::string("\xFF\xFF\xFF\xFE", 4), 1, 0, "-2\n", {}},
        {"BinaryPastSmallint", "CREATE TABLE T (A SMALLINT)", std::string("\x00\x01\x00\x00", 4), 1, 3117, "\n",
         {3117}},
        {"BinaryOddWidth", "CREATE TABLE T (A INTEGER NOT NULL)", std::string("\x00\x01\x00", 3), 1, 3108, "", {3120}},
        {"BinaryMinusZeroDouble", "CREATE TABLE T (A DOUBLE)", std::string("\x80\0\0\0\0\0\0\0", 8), 1, 0, "0\n", {}},
        {"Packed", "CREATE TABLE T (A DECIMAL(5,2))", "\x12\x34\x5F", 2, 0, "123.45\n", {}},
        {"PackedMinusZero", "CREATE TABLE T (A DECIMAL(5,2))", std::string("\x00\x00\x0D", 3), 2, 0, "0.00\n", {}},
        {"PackedBadSign", "CREATE TABLE T (A DECIMAL(5,2))", std::string("\x12\x34\x51", 3), 2, 3123, "\n", {3123}},
        {"Zoned", "CREATE TABLE T (A DECIMAL(3,0))", "12\xD3", 4, 0, "-123\n", {}},
        {"ZonedBadZone", "CREATE TABLE T (A DECIMAL(3,0))", "1\x52\xC3", 4, 3123, "\n", {3123}},
        {"CharTrailingBlanksDropped", "CREATE TABLE T (A CHAR(3))", "ab    ", 32, 0, "\"ab \"\n", {}},
        {"CharTooLong", "CREATE TABLE T (A CHAR(3))", "abcd  ", 32, 3108, "", {-433}},
        {"StripNulls", "CREATE TABLE T (A VARCHAR(6))", std::string("ab\0\0", 4), 8, 0, "\"ab\"\n", {}},
        {"StripBlanksToEmpty", "CREATE TABLE T (A VARCHAR(6))", "    ", 16, 0, "\"\"\n", {}},
        // UTF-16 graphic data is stripped in whole characters: U+4E20's low byte is no blank.
        {"StripGraphicBlanks", "CREATE TABLE T (A VARGRAPHIC(4))", std::string("\x4E\x20\x00\x20\x00\x20", 6), 16 | 64,
         0, "\"\xE4\xB8\xA0\"\n", {}},
        {"StripGraphicNoBlanks", "CREATE TABLE T (A VARGRAPHIC(4))", std::string("\x4E\x20\x4E\x20", 4), 16 | 64, 0,
         "\"\xE4\xB8\xA0\xE4\xB8\xA0\"\n", {}},
        {"StripGraphicNulls", "CREATE TABLE T (A VARGRAPHIC(4))", std::string("\x4E\x00\x00\x00", 4), 8 | 64, 0,
         "\"\xE4\xB8\x80\"\n", {}},
        {"StripGraphicIntoFixed", "CREATE TABLE T (A GRAPHIC(2))", std::string("\x4E\x20\x00\x20", 4), 16 | 64, 0,
         "\"\xE4\xB8\xA0 \"\n", {}},
        {"BlankDateNotNull", "CREATE TABLE T (A DATE NOT NULL)", "          ", 0, 3108, "", {3116}},
        {"BlankDateNullable", "CREATE TABLE T (A DATE)", "          ", 0, 0, "\n", {}},
        {"DateCopied", "CREATE TABLE T (A DATE)", "2004-02-12", 0, 0, "2004-02-12\n", {}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        AscRead r(c.ddl);
        // The field is the whole record. With a fixed length no line end is needed, so a field may
        // hold any byte.
        r.feed.options->recLen = int32_t(c.field.size());
        r.feed.options->binaryNumerics = (c.mods & 1) != 0;
        r.feed.options->packedDecimal = (c.mods & 2) != 0;
        r.feed.options->zonedDecimal = (c.mods & 4) != 0;
        // Null stripping is the same switch as blank stripping with another pad character, so bits
        // 8 and 16 exclude each other in a case: together they would strip nulls only.
        if (c.mods & 8) r.feed.options->stripTrailing = 1, r.feed.options->padChar = '\0';
        if (c.mods & 16) r.feed.options->stripTrailing = 1;
        r.feed.options->noCheckLengths = (c.mods & 32) != 0;
        if (c.mods & 64) r.feed.options->useGraphicCodePage = 1, r.feed.codePages.inputGraphic = 1200;
        r.locate({{1, int16_t(c.field.size())}});
        r.add(c.field, 65536);
        ASSERT_EQ(r.build(), 0);
        ASSERT_EQ(r.readAll(), 100);
        // Stops here unless exactly one record was read, as the next line takes the first result.
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.results[0], c.rc);
        EXPECT_EQ(r.rows, c.row);
        EXPECT_EQ(r.codes(), c.codes);
    }
}

}  // namespace
