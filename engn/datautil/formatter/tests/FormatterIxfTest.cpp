// IXF input through the formatters: a file written by kvtgen's IXF writer,
// cut into data buffers with records running across them, all sent to
// formatter 0 as a reader keeping one receiver sends them. Formatter 0's
// records must equal the engine's records of the same values in input
// order, a bad record is rejected at its place, and with several
// formatters the reader is told to keep one receiver while the others end
// with success and no rows.
#include "formatterpipeline.h"
#include "ixfwriter.h"

namespace {

using frmtest::col;
using frmtest::FormatterRun;

kvtgen::IxfFileSpec threeColumns() {
    kvtgen::IxfFileSpec f;
    f.tableName = "T1";
    f.qualifier = "APP";
    f.doubleByteCp = 1200;
    f.columns = {{.name = "A", .type = 496, .nullable = true},
                 {.name = "B", .type = 452, .length = 10, .singleByteCp = 1208},
                 {.name = "C", .type = 448, .nullable = true, .length = 30, .singleByteCp = 1208}};
    kvtgen::placeColumns(f.columns, 32771);
    return f;
}

std::string charValue(int i) {
    std::string s = "c" + std::to_string(i);
    s.resize(10, ' ');
    return s;
}
std::string varcharValue(int i) { return "v" + std::to_string(i * 7); }

// The IXF file of `rows` rows. The file's column C is longer than the
// table's: row `bad` has a value that does not fit, which the reader rejects.
std::string ixfFile(const kvtgen::IxfFileSpec& f, int rows, int bad) {
    std::string out = kvtgen::headerRecord(f) + kvtgen::tableRecord(f);
    for (const auto& c : f.columns) out += kvtgen::columnRecord(f, c);
    for (int i = 0; i < rows; ++i) {
        std::vector<kvtgen::IxfValue> row(3);
        row[0] = {i % 11 == 3, kvtgen::le32(uint32_t(i))};
        row[1] = {false, charValue(i)};
        const std::string v = i == bad ? std::string(25, 'x') : varcharValue(i);
        row[2] = {i == bad ? false : i % 13 == 5, kvtgen::le16(uint16_t(v.size())) + v};
        out += kvtgen::dataRecords(f, row)[0];
    }
    return out;
}

frmtest::Row oracleRow(int i) {
    frmtest::Row r;
    if (i % 11 == 3) r.null(SQLV_TYPE_INTEGER, 4);
    else r.integer(i);
    r.text(SQLV_TYPE_CHAR, charValue(i));
    if (i % 13 == 5) r.null(SQLV_TYPE_VARCHAR, 20);
    else r.text(SQLV_TYPE_VARCHAR, varcharValue(i));
    return r;
}

int revertMessages(squeduinfo& q) {
    int n = 0;
    for (SQLU_MSG_AREA a; pipetest::LoadBlocks::take(q.mrQ, &a) >= 0;) n += a.head.kind == sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG;
    return n;
}

TEST(FormatterEdu, AnIxfFileIsReadByFormatterZeroAndTheOthersEndWithoutRows) {
    constexpr int kRows = 6000, kBad = 4321;
    const kvtgen::IxfFileSpec spec = threeColumns();
    const std::string file = ixfFile(spec, kRows, kBad);
    for (int32_t n : {1, 4}) {
        SCOPED_TRACE("formatters " + std::to_string(n));
        frmtest::Table t({col(SQLV_TYPE_INTEGER, 4, true), col(SQLV_TYPE_CHAR, 10, false), col(SQLV_TYPE_VARCHAR, 20, true)});
        FormatterRun run(t, n);
        run.load().blocks.options.fileType = SQLU_FILETYPE_IXF;
        run.load().codePages.databaseSingleByte = 1208;
        run.load().codePages.databaseDoubleByte = 1200;
        run.firstOnly = true;
        // An odd buffer size: records and the front run across buffers.
        run.feedBytes(file, 20011);
        ASSERT_TRUE(run.run()) << "the formatters did not all end";
        ASSERT_EQ(run.finals.size(), size_t(n));
        for (const auto& f : run.finals) {
            EXPECT_EQ(f.kind, uint32_t(sqluKind::SQLU_END_OF_LOAD_MSG)) << f.ca.sqlcode;
            EXPECT_EQ(f.status, SQLU_FRM_STATUS_OK);
        }
        ASSERT_TRUE(run.sink.fault.empty()) << run.sink.fault;
        int line = 0, mismatches = 0;
        for (const auto& list : run.sink.ordered(n >= 2)) {
            EXPECT_EQ(list.formatter, 0) << "only formatter 0 has rows";
            for (size_t r = 0; r < list.rows.size(); ++r, ++line) {
                EXPECT_EQ(list.rejected[r], line == kBad ? 1 : 0) << "row " << line;
                if (line != kBad && list.rows[r] != frmtest::engineRow(t.tcb, oracleRow(line)) && ++mismatches < 5)
                    ADD_FAILURE() << "record of row " << line << " differs from the engine's";
            }
        }
        EXPECT_EQ(line, kRows);
        EXPECT_EQ(mismatches, 0);
        const SQLU_LOAD_STATS& s = run.load().blocks.acb.stats;
        EXPECT_EQ(s.rowsRead, kRows);
        EXPECT_EQ(s.rowsRejected, 1);
        EXPECT_EQ(revertMessages(run.load().blocks.table), n >= 2 ? 1 : 0) << "the reader is told to keep one receiver";
    }
}

}  // namespace
