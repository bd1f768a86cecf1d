// kvtgen's IXF files read back by the load's readers: every record kind the
// writer makes, in both layout versions, at several buffer sizes and cut
// points; the same seed giving the same bytes; the program run as users run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "generator.h"
#include "ixftestsupport.h"
#include "programrun.h"
#include "sqluixfmt.h"
#include "targetpaths.h"

namespace {

// Generates IXF files with kvtgen from one wide table definition, or from a hand-built column
// list, and reads them back through the load's own reader. The front is checked against the spec
// the writer returned, and the data records against a separate walk over the raw bytes, so reader
// and writer are compared without trusting either one's record list. Each read needs its own
// Front: the input is queued, the feed ended, the front run, and then the data records are fetched
// to the end. Later tests compare whole outputs byte for byte, in process and from the program.
const char* kAllTypes =
    "CREATE TABLE APP.ALLT (A SMALLINT NOT NULL, B INTEGER, C BIGINT, D DOUBLE, E REAL,"
    " F DECIMAL(9,2) NOT NULL WITH DEFAULT 0, G CHAR(10), H VARCHAR(30), I DATE, J TIME, K TIMESTAMP,"
    " L GRAPHIC(4), M VARGRAPHIC(20), N LONG VARCHAR, O CLOB(100), P BLOB(50), Q DBCLOB(10),"
    " R LONG VARGRAPHIC)";

// Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function
// returning void. A schema that fails to parse is therefore reported, and the test goes on with
// whatever the table holds.
kvtgen::TableModel allTypes() {
    kvtgen::TableModel table;
    std::string why;
    EXPECT_TRUE(kvtgen::readSchema(kAllTypes, table, why)) << why;
    return table;
}

// The front's fields against what the writer was told.
void expectFront(const Uiiwa* wa, const kvtgen::IxfFileSpec& spec, const std::string& where) {
    // Leaves this helper only, not the calling test, which goes on to its next statement.
    ASSERT_NE(wa, nullptr) << where;
    EXPECT_EQ(wa->version, spec.version) << where;
    // Two heading records come on top of one per column, so the 18 columns of kAllTypes give 20.
    EXPECT_EQ(wa->headingRecordCount, int32_t(spec.columns.size() + 2)) << where;
    EXPECT_EQ(wa->fileSingleByteCodePage, spec.singleByteCp) << where;
    EXPECT_EQ(wa->fileDoubleByteCodePage, spec.doubleByteCp) << where;
    EXPECT_EQ(std::string(wa->fileDate, 8), spec.date) << where;
    EXPECT_EQ(wa->ixfColumnCount, int32_t(spec.columns.size())) << where;
    for (size_t i = 0; i < spec.columns.size(); ++i) {
        const kvtgen::IxfColumnSpec& s = spec.columns[i];
        const IxfColumn& c = wa->columns[i];
        EXPECT_EQ(std::string(c.name, c.nameLength), s.name) << where << " " << i;
        // Three states share this field: 1 for nullable, 2 for NOT NULL with a default, 0 for
        // plain NOT NULL. In kAllTypes, B should give 1, F 2 and A 0.
        EXPECT_EQ(c.nullable, s.nullable ? 1 : (s.withDefault ? 2 : 0)) << where << " " << s.name;
        EXPECT_EQ(c.typeCode, s.type) << where << " " << s.name;
        EXPECT_EQ(c.length, s.length) << where << " " << s.name;
        EXPECT_EQ(c.scale, s.scale) << where << " " << s.name;
        EXPECT_EQ(c.singleByteCodePage, s.singleByteCp) << where << " " << s.name;
        EXPECT_EQ(c.doubleByteCodePage, s.doubleByteCp) << where << " " << s.name;
        EXPECT_EQ(c.dataRecordNumber, s.dataRecord) << where << " " << s.name;
        EXPECT_EQ(c.position, uint32_t(s.position)) << where << " " << s.name;
        EXPECT_EQ(c.notLoadable, 0) << where << " " << s.name;
    }
}

// The data records of the files, fetched to the end.
int fetchAll(Uiiwa* wa, std::vector<std::string>& records) {
    uint8_t* record = nullptr;
    for (;;) {
        const int rc = sqluiign(wa, &record, ixf::kDataFixedPart);
        if (rc != 0) return rc;
        int32_t length = 0;
        EXPECT_TRUE(ixf::readRecordLength(record, &length));
        // Copied before the next read; the slice has to be as long as the 14 bytes
        // writtenDataRecords keeps, or the two lists can't match.
        records.emplace_back(reinterpret_cast<char*>(record), ixf::kPrefix + 7);
        if (int skip = sqluIxfReadPart(wa, nullptr, size_t(length - ixf::kDataFixedPart))) return skip;
    }
}

// The data record prefixes the files hold, in order.
std::vector<std::string> writtenDataRecords(const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (const std::string& file : files) {
        size_t at = 0;
        // Guarantees that the six length digits and the type byte after them are inside the file.
        while (at + 7 <= file.size()) {
            const size_t length = std::stoul(file.substr(at, 6));
            if (file[at + 6] == 'D') out.push_back(file.substr(at, 14));
            // The length does not count its own six digits. A record starting "000010D" at 0 takes
            // 16 bytes, so the next starts at 16. Records of other types are stepped over the same
            // way.
            at += length + 6;
        }
    }
    return out;
}

// Filled by position in the table below, so a new or moved field means changing every row there.
struct Variant {
    int32_t version;
    int32_t maxRecord;
    bool appRecords;
    int32_t splitFiles;
    bool longRecords;
};

TEST(KvtGenIxf, EveryRecordKindReadsBack) {
    const Variant variants[] = {{2, 32771, false, 1, false}, {2, 60, true, 1, true}, {1, 32771, true, 1, false},
                                {1, 48, false, 3, true},     {2, 200, true, 2, false}};
    for (const Variant& v : variants) {
        kvtgen::GenOptions options;
        options.seed = 42;
        options.rows = 25;
        options.version = v.version;
        options.maxRecord = v.maxRecord;
        options.appRecords = v.appRecords;
        options.splitFiles = v.splitFiles;
        options.longRecords = v.longRecords;
        kvtgen::Generated g;
        std::string why;
        ASSERT_TRUE(kvtgen::generate(allTypes(), options, g, why)) << why;
        const auto expected = writtenDataRecords(g.files);
        for (size_t size : {65536u, 4096u, 61u}) {
            const std::string where = "v" + std::to_string(v.version) + " max " + std::to_string(v.maxRecord) +
                                      " size " + std::to_string(size);
            ixftest::Front f;
            for (const std::string& file : g.files) f.feed.addInput(file, size);
            f.feed.end();
            ASSERT_EQ(f.run(), 0) << where;
            expectFront(f.wa, g.spec, where);
            std::vector<std::string> records;
            EXPECT_EQ(fetchAll(f.wa, records), SQLU_IXF_END_OF_DATA) << where;
            EXPECT_EQ(records, expected) << where;
            EXPECT_EQ(f.feed.agent.appRecordFlag, v.appRecords ? 1 : 0) << where;
            // Checked after the fetch, when the reader has gone through all the files: three split
            // files must leave 3 here.
            EXPECT_EQ(f.wa->fileNumber, uint32_t(v.splitFiles)) << where;
        }
    }
}

TEST(KvtGenIxf, EveryCutPointOfTheFirst2000Bytes) {
    kvtgen::GenOptions options;
    options.seed = 3;
    options.rows = 3;
    options.appRecords = true;
    kvtgen::Generated g;
    std::string why;
    ASSERT_TRUE(kvtgen::generate(allTypes(), options, g, why)) << why;
    // Collected from all generated files while the loop feeds files[0] alone, so these options
    // must produce a single file.
    const auto expected = writtenDataRecords(g.files);
    for (size_t cut = 57; cut < 2000; ++cut) {
        ixftest::Front f;
        f.feed.addInputCuts(g.files[0], {cut});
        f.feed.end();
        ASSERT_EQ(f.run(), 0) << cut;
        // The field-by-field check runs at multiples of 97 only, 20 of the 1943 cuts; the data
        // records are compared at every cut.
        if (cut % 97 == 0) expectFront(f.wa, g.spec, "cut " + std::to_string(cut));
        std::vector<std::string> records;
        EXPECT_EQ(fetchAll(f.wa, records), SQLU_IXF_END_OF_DATA) << cut;
        EXPECT_EQ(records, expected) << cut;
    }
}

TEST(KvtGenIxf, WriterTypesBeyondTheSchema) {
    kvtgen::IxfFileSpec s;
    s.tableName = "REFS";
    s.doubleByteCp = 1200;
    s.columns = {{.name = "BF", .type = 916, .nullable = true, .length = 100},
                 {.name = "CF", .type = 920, .length = 100, .singleByteCp = 1208},
                 {.name = "DF", .type = 924, .length = 100, .doubleByteCp = 1200},
                 {.name = "BL", .type = 960, .length = 100},
                 {.name = "CL", .type = 964, .nullable = true, .length = 100, .singleByteCp = 1208},
                 {.name = "DL", .type = 968, .length = 100, .doubleByteCp = 1200},
                 {.name = "DT", .type = 396, .length = 200, .singleByteCp = 1208}};
    for (int version : {1, 2}) {
        s.version = version;
        // Sets the record number and position of the columns, which expectFront compares, so it
        // must come before the front is built.
        kvtgen::placeColumns(s.columns, 300);
        ixftest::Front f;
        ASSERT_EQ(f.read(ixftest::front(s), 61), 0);
        expectFront(f.wa, s, "v" + std::to_string(version));
    }
}

TEST(KvtGenIxf, SameSeedSameBytes) {
    kvtgen::GenOptions options;
    options.seed = 99;
    options.rows = 50;
    options.appRecords = true;
    options.badRate = 0.05;
    kvtgen::Generated a, b, c;
    std::string why;
    ASSERT_TRUE(kvtgen::generate(allTypes(), options, a, why));
    ASSERT_TRUE(kvtgen::generate(allTypes(), options, b, why));
    options.seed = 100;
    ASSERT_TRUE(kvtgen::generate(allTypes(), options, c, why));
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.oracle, b.oracle);
    EXPECT_EQ(a.bad, b.bad);
    // Only the files must differ under another seed; the oracle and bad texts are not compared.
    EXPECT_NE(a.files, c.files);
}

// A file that can't be opened gives an empty string, so a missing output shows up as a failed
// comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KvtGenIxf, TheProgramWritesTheFileAndItsOracle) {
    zqtest::ScratchFolder folder("kvtgen");
    const std::string schema = folder.file("t.sql");
    // The temporary stream closes at the end of this statement, so the schema is on disk before
    // the program starts.
    std::ofstream(schema) << kAllTypes;
    const std::string stem = folder.file("out");
    zqtest::ProgramRun run(folder, "kvtgen");
    const auto end = run.run({KVTGEN_PROGRAM, "--schema", schema, "--seed", "5", "--rows", "30", "--format", "ixf",
                              "--bad-rate", "0.2", "--app-records", "--out", stem}, {});
    ASSERT_EQ(end.status, 0) << end.err;
    const std::string file = slurp(stem + ".ixf");
    const std::string oracle = slurp(stem + ".oracle.csv");
    const std::string bad = slurp(stem + ".bad");
    // Must repeat the command line above; options set in neither place rely on the program and
    // GenOptions having the same defaults.
    kvtgen::GenOptions options;
    options.seed = 5;
    options.rows = 30;
    options.badRate = 0.2;
    options.appRecords = true;
    kvtgen::Generated g;
    std::string why;
    ASSERT_TRUE(kvtgen::generate(allTypes(), options, g, why));
    EXPECT_EQ(file, g.files[0]);
    EXPECT_EQ(oracle, g.oracle);
    EXPECT_EQ(bad, g.bad);
    // The oracle's rows end before the row made wrong.
    ASSERT_FALSE(bad.empty());
    // The bad text starts with the row number, counted from 1. If it is 7, the oracle must hold 6
    // lines. On an empty text stol would throw, hence the assertion before it.
    const long badRow = std::stol(bad);
    EXPECT_EQ(std::count(oracle.begin(), oracle.end(), '\n'), badRow - 1);
    EXPECT_NE(bad.find(" -3092"), std::string::npos);

    // The file cut anywhere is read without a crash and ends with a code.
    for (size_t length : {40u, 60u, 200u, 1700u, 3000u}) {
        ixftest::Front f;
        const int rc = f.read(file.substr(0, length), 61);
        EXPECT_LT(rc, 0) << length;
    }

    // Status 1 is for arguments the program refuses, 2 for a schema it can't read. The second run
    // also leaves out --seed and --rows and still gets 2, so the csv format is what brings the 1.
    const auto usage = run.run({KVTGEN_PROGRAM, "--schema", schema, "--format", "csv", "--out", stem}, {});
    EXPECT_EQ(usage.status, 1);
    const std::string broken = folder.file("broken.sql");
    std::ofstream(broken) << "CREATE TABLE (";
    const auto failed = run.run({KVTGEN_PROGRAM, "--schema", broken, "--format", "ixf", "--out", stem}, {});
    EXPECT_EQ(failed.status, 2);
}

}  // namespace
