// kvtgen's IXF files of every type read by the column matcher and the data
// record reader, each delivered row turned into canonical text through the
// engine's value conversions and compared with kvtgen's oracle, line by
// line: at three buffer sizes, with application records, over two input
// files, and with the row kvtgen made bad ending the input with its code.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "canonicalcsv.h"
#include "generator.h"
#include "ixfmatchsupport.h"
#include "programrun.h"
#include "sqldlob.h"
#include "sqlr.h"
#include "sqlucodepage.h"
#include "targetpaths.h"

namespace {

// The same text goes to the generator in this process and, as t.sql, to the kvtgen program, so
// both describe one table. A and F are the NOT NULL columns; the other seventeen may deliver
// nulls.
const char* kAllTypes =
    "CREATE TABLE APP.ALLT (A SMALLINT NOT NULL, B INTEGER, C BIGINT, D DOUBLE, E REAL,"
    " F DECIMAL(9,2) NOT NULL WITH DEFAULT 0, G CHAR(10), H VARCHAR(30), I DATE, J TIME, K TIMESTAMP,"
    " L GRAPHIC(4), M VARGRAPHIC(20), N LONG VARCHAR, O CLOB(100), P BLOB(50), Q DBCLOB(10),"
    " R LONG VARGRAPHIC, S CHAR(5) FOR BIT DATA)";

// A schema that fails to parse is reported with its reason but does not stop the test, since
// EXPECT_TRUE goes on and the table is returned as it stands.
kvtgen::TableModel allTypes() {
    kvtgen::TableModel table;
    std::string why;
    EXPECT_TRUE(kvtgen::readSchema(kAllTypes, table, why)) << why;
    return table;
}

// The range test needs the graphic type codes to lie together from GRAPHIC to DBCLOB; any code
// numbered between them counts as graphic.
bool isGraphic(int32_t t) { return t >= SQLV_TYPE_GRAPHIC && t <= SQLV_TYPE_DBCLOB; }
// These are the five types whose values arrive behind a header that longBytes opens. csvTypeOf
// maps the same five to varying types, so a type added here needs its mapping there too.
bool isLong(int32_t t) {
    return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_BLOB || t == SQLV_TYPE_DBCLOB ||
           t == SQLV_TYPE_LONG_VARGRAPHIC;
}
// Long and LOB values are written as plain varying ones, because fieldOf has taken their bytes out
// of the header by then. Other types keep their own code.
uint16_t csvTypeOf(int32_t t) {
    if (t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_BLOB) return SQLV_TYPE_VARCHAR;
    if (t == SQLV_TYPE_LONG_VARGRAPHIC || t == SQLV_TYPE_DBCLOB) return SQLV_TYPE_VARGRAPHIC;
    return uint16_t(t);
}

// The target table of the model: the load's column flags and code pages.
std::vector<ixftest::Target> targetsOf(const kvtgen::TableModel& table) {
    std::vector<ixftest::Target> out;
    for (const kvtgen::ColumnModel& c : table.columns) {
        ixftest::Target t{uint16_t(c.valueType), 0};
        const int64_t L = c.length;
        // Lengths are in bytes, so the graphic types double the model's character count:
        // GRAPHIC(4) gives 8 and DBCLOB(10) gives a lobMax of 20. A decimal packs its precision in
        // the low byte and its scale in the high one: DECIMAL(9,2) gives 9 | 2 << 8 = 521. The LOB
        // types leave length at 0 and carry their limit in lobMax.
        switch (c.valueType) {
        case SQLV_TYPE_SMALLINT: t.length = 2; break;
        case SQLV_TYPE_INTEGER: case SQLV_TYPE_REAL: t.length = 4; break;
        case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE: t.length = 8; break;
        case SQLV_TYPE_DECIMAL: t.length = int16_t(L | (c.scale << 8)); break;
        case SQLV_TYPE_DATE: t.length = 4; break;
        case SQLV_TYPE_TIME: t.length = 3; break;
        case SQLV_TYPE_TIMESTAMP: t.length = 10; break;
        case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: t.length = int16_t(2 * L); break;
        case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_LONG_VARGRAPHIC: t.length = 32700; break;
        case SQLV_TYPE_CLOB: case SQLV_TYPE_BLOB: t.lobMax = uint32_t(L); break;
        case SQLV_TYPE_DBCLOB: t.lobMax = uint32_t(2 * L); break;
        default: t.length = int16_t(L); break;
        }
        t.flags = c.nullable ? SQLU_COLUMN_NULLABLE : 0;
        // Binary columns get no code page at all, graphic ones get 1200 as the double-byte page
        // only, and the rest, numbers included, get 1208 as the single-byte page only.
        const bool binary = c.valueType == SQLV_TYPE_BLOB || c.forBitData;
        t.singleByte = binary || isGraphic(c.valueType) ? 0 : 1208;
        t.doubleByte = isGraphic(c.valueType) ? 1200 : 0;
        out.push_back(t);
    }
    return out;
}

// The bytes of a long or large-object value behind its header.
std::string longBytes(const sqlz_value& v) {
    const auto* cso = static_cast<const sqllf_cso*>(v.data);
    // Only the first piece is read, so a value has to lie whole in one piece for the comparison to
    // hold.
    const sqllf_cso_piece* p = sqllfFirstPiece(cso);
    const unsigned char* extra = sqllfPieceExtra(p);
    // An inline piece keeps its data right in the extra area, with the offset counted from there.
    if (p->kind == SQLLF_CSO_INLINE) return std::string(reinterpret_cast<const char*>(extra + p->offset), p->length);
    if (p->kind == SQLLF_CSO_FILE) {
        // The header names the file and the place in it, while the piece gives the length. Bytes
        // that cannot be read stay zero and so reach the compared line.
        std::ifstream in(sqluCsoFileName(cso), std::ios::binary);
        in.seekg(std::streamoff(sqluCsoFileOffset(cso)));
        std::string bytes(p->length, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        return bytes;
    }
    // For the remaining kind the extra area holds an address and not the data. Copying it out with
    // memcpy puts no demand on the alignment of that area.
    const char* data = nullptr;
    std::memcpy(&data, extra, sizeof data);
    return std::string(data + p->offset, p->length);
}

// One delivered value as the oracle writes its field.
std::string fieldOf(const kvtgen::ColumnModel& c, const sqlz_value& v) {
    std::string out;
    // Nulls are settled first, because the branches below read the value's data. The writer gets a
    // null of the mapped type with no data behind it.
    if (v.flags & SQLZ_VALUE_NULL) {
        const SQLD_COLUMN column{csvTypeOf(c.valueType), 0, 0, 0};
        sqlz_value null{csvTypeOf(c.valueType), 0, SQLZ_VALUE_NULL, 0, nullptr};
        EXPECT_TRUE(kvt::tools::writeCanonicalField(column, null, out));
        return out;
    }
    if (c.valueType == SQLV_TYPE_DATE || c.valueType == SQLV_TYPE_TIME || c.valueType == SQLV_TYPE_TIMESTAMP) {
        // The reader delivers the standard text; the engine reads it.
        char bytes[16] = {};
        // The widths repeat those targetsOf gives these types: 4, 3 and 10 bytes, all within the
        // 16-byte buffer that receives the converted value.
        const int16_t width = c.valueType == SQLV_TYPE_DATE ? 4 : c.valueType == SQLV_TYPE_TIME ? 3 : 10;
        sqlz_value target{uint16_t(c.valueType), width, 0, 0, bytes};
        EXPECT_EQ(sqlrxciu(nullptr, &v, &target), 0) << c.name;
        EXPECT_TRUE(kvt::tools::writeCanonicalField(SQLD_COLUMN{uint16_t(c.valueType), width, 0, 0}, target, out));
        return out;
    }
    if (isLong(c.valueType)) {
        // The value below only points into this string, which must therefore live until the field
        // is written. Its length is narrowed to 16 bits, which the 32700 bytes of the longest long
        // type still fit.
        const std::string bytes = longBytes(v);
        const uint16_t type = csvTypeOf(c.valueType);
        sqlz_value value{type, int16_t(bytes.size()), 0, 0, const_cast<char*>(bytes.data())};
        EXPECT_TRUE(kvt::tools::writeCanonicalField(SQLD_COLUMN{type, int16_t(bytes.size()), 0, 0}, value, out));
        return out;
    }
    // Type and length are taken from the delivered value and not from the model, so the text shows
    // what the reader really handed over.
    const SQLD_COLUMN column{v.type, v.length, 0, 0};
    EXPECT_TRUE(kvt::tools::writeCanonicalField(column, v, out)) << c.name;
    return out;
}

// A newline at the end of the text adds no empty last line, and an empty text gives no lines, so
// the size of the result can be compared with a row count.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Reads the files of one generation with the matcher's plan: the lines of
// the delivered rows, and the reader's last result.
struct Reading {
    std::vector<std::string> lines;
    // Holds a negative code when the front or the matcher failed, otherwise the first nonzero
    // result of a row fetch, such as 100 at the end of the data.
    int last = 0;
    // Stays 0 when the reading stops before the first row is fetched.
    int32_t rowsRead = 0;
};
Reading readAll(const kvtgen::TableModel& model, const kvtgen::Generated& g, size_t bufferSize,
                const std::string& lobFolder = "") {
    ixftest::Matched m(targetsOf(model));
    // The array and the string it points into both outlive every row fetch below, which matters
    // because the control block is given only the pointer.
    const char* paths[] = {lobFolder.c_str()};
    if (!lobFolder.empty()) {
        m.f.feed.cb.lobPaths = paths;
        m.f.feed.cb.lobPathCount = 1;
        m.f.feed.cb.lobLocationMode = 1;
    }
    // The number of inputs, the LOB paths and the inputs themselves are all set before the front
    // is read.
    m.f.feed.agent.inputFileCount = uint32_t(g.files.size());
    for (size_t i = 0; i < g.files.size(); ++i) m.f.feed.addInput(g.files[i], bufferSize);
    m.f.feed.end();
    Reading r;
    // The order is fixed: the front of the file first, then the matcher that builds the plan from
    // it, then the rows. A negative result from either of the first two ends the reading.
    r.last = m.f.run();
    if (r.last < 0) return r;
    r.last = m.run();
    EXPECT_EQ(r.last, 0);
    if (r.last < 0) return r;
    for (;;) {
        r.last = m.row();
        // A rejected row is not expected in these files, so its messages are reported as test
        // failures. The code is not 0, so the loop then ends as it does for any other result.
        if (r.last == 3108) {
            for (const sqlca& c : m.f.feed.messages())
                ADD_FAILURE() << "message " << c.sqlcode << " " << std::string(c.sqlerrp, 8) << " "
                              << std::string(c.sqlerrmc, size_t(c.sqlerrml));
        }
        if (r.last != 0) break;
        std::string line;
        // One index serves the model's columns and the delivered values, since targetsOf keeps the
        // model's order. The comma goes before each field but the first.
        for (size_t b = 0; b < model.columns.size(); ++b) line += (b ? "," : "") + fieldOf(model.columns[b], m.values[b]);
        r.lines.push_back(line);
    }
    // Taken after the loop has stopped, so the count includes whatever the reader did for the row
    // it refused.
    r.rowsRead = m.f.wa->rowsRead;
    return r;
}

TEST(IxfInterop, EveryTypeGivesTheOraclesRows) {
    const kvtgen::TableModel model = allTypes();
    struct Variant {
        const char* what;
        kvtgen::GenOptions options;
    } variants[] = {
        {"plain", {.seed = 11, .rows = 40}},
        {"application records", {.seed = 12, .rows = 25, .appRecords = true}},
        {"multi-record rows", {.seed = 13, .rows = 20, .maxRecord = 200}},
        {"two input files", {.seed = 14, .rows = 30, .splitFiles = 2}},
        {"version 1 layout", {.seed = 15, .rows = 10, .version = 1}},
    };
    for (const Variant& v : variants) {
        kvtgen::Generated g;
        std::string why;
        ASSERT_TRUE(kvtgen::generate(model, v.options, g, why)) << why;
        const auto oracle = linesOf(g.oracle);
        // A row of this table is longer than 61 bytes, so the smallest size forces the reader to
        // put rows together from several buffers.
        for (size_t size : {size_t(65536), size_t(4096), size_t(61)}) {
            SCOPED_TRACE(std::string(v.what) + " in buffers of " + std::to_string(size));
            const Reading r = readAll(model, g, size);
            EXPECT_EQ(r.last, 100);
            // This has to be an ASSERT, because the loop below indexes the delivered lines by the
            // oracle's count.
            ASSERT_EQ(r.lines.size(), oracle.size());
            for (size_t i = 0; i < oracle.size(); ++i) EXPECT_EQ(r.lines[i], oracle[i]) << "row " << i + 1;
        }
    }
}

// LOB values held in files, named by plain names and by locations in
// shared files (nulls of length -1 among them), written by the kvtgen
// program beside its IXF file.
TEST(IxfInterop, LobFilesGiveTheOraclesValues) {
    zqtest::ScratchFolder folder("ixflobfiles");
    const std::string schema = folder.file("t.sql");
    // The unnamed stream is closed at the end of the statement, so the schema is complete on disk
    // before the program starts.
    std::ofstream(schema) << kAllTypes;
    const std::string stem = folder.file("lobs");
    zqtest::ProgramRun run(folder, "kvtgen");
    const auto end = run.run({KVTGEN_PROGRAM, "--schema", schema, "--seed", "31", "--rows", "40", "--format", "ixf",
                              "--lob-files", "--out", stem}, {});
    ASSERT_EQ(end.status, 0) << end.err;
    // Binary mode keeps the record bytes as they are. A file that cannot be opened reads as an
    // empty string.
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    kvtgen::Generated g;
    g.files = {slurp(stem + ".ixf")};
    const auto oracle = linesOf(slurp(stem + ".oracle.csv"));
    // The program wrote what the generator names.
    kvtgen::GenOptions options{.seed = 31, .rows = 40, .lobFiles = true};
    kvtgen::Generated made;
    std::string why;
    ASSERT_TRUE(kvtgen::generate(allTypes(), options, made, why)) << why;
    // Guards the loop below, which would pass without checking anything if no LOB files had been
    // made.
    ASSERT_GT(made.lobFiles.size(), 4u);
    for (const auto& [name, bytes] : made.lobFiles) EXPECT_EQ(slurp(folder.file(name)), bytes) << name;
    for (size_t size : {size_t(65536), size_t(4096), size_t(61)}) {
        SCOPED_TRACE("buffers of " + std::to_string(size));
        // The folder itself is the single LOB path. A non-empty path is also what makes readAll
        // switch on the location mode.
        const Reading r = readAll(allTypes(), g, size, folder.file(""));
        EXPECT_EQ(r.last, 100);
        ASSERT_EQ(r.lines.size(), oracle.size());
        for (size_t i = 0; i < oracle.size(); ++i) EXPECT_EQ(r.lines[i], oracle[i]) << "row " << i + 1;
    }
}

// The rows kvtgen made bad are the rows the reader refuses, with the
// oracle's code; the rows before them are the oracle's. The files are
// written by the kvtgen program, as users make them.
TEST(IxfInterop, TheBadRowEndsTheInputWithItsCode) {
    zqtest::ScratchFolder folder("ixfinterop");
    const std::string schema = folder.file("t.sql");
    std::ofstream(schema) << kAllTypes;
    const std::string stem = folder.file("bad");
    zqtest::ProgramRun run(folder, "kvtgen");
    const auto end = run.run({KVTGEN_PROGRAM, "--schema", schema, "--seed", "21", "--rows", "60", "--format", "ixf",
                              "--bad-rate", "0.1", "--out", stem}, {});
    ASSERT_EQ(end.status, 0) << end.err;
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    kvtgen::Generated g;
    g.files = {slurp(stem + ".ixf")};
    const auto oracle = linesOf(slurp(stem + ".oracle.csv"));
    const std::string bad = slurp(stem + ".bad");
    // An empty text would make std::stol below throw instead of failing the test with a clear
    // message.
    ASSERT_FALSE(bad.empty());
    // The text starts with the row number, then a space and the code: "17 -3091" would give row 17
    // and code -3091. Anything after the first code is left unread.
    const long badRow = std::stol(bad);
    const int code = std::stoi(bad.substr(bad.find(' ') + 1));
    for (size_t size : {size_t(65536), size_t(61)}) {
        const Reading r = readAll(allTypes(), g, size);
        // The code has to come from the row fetch itself, since readAll reports a failure if the
        // matcher returns anything but 0.
        EXPECT_EQ(r.last, code);
        EXPECT_EQ(r.rowsRead, badRow);
        ASSERT_EQ(r.lines.size(), oracle.size());
        for (size_t i = 0; i < oracle.size(); ++i) EXPECT_EQ(r.lines[i], oracle[i]) << "row " << i + 1;
    }
}

}  // namespace
