// The canonical CSV form that kvteng reads and writes: each type's one
// spelling, the refusals with their line, and the fuzzer's corpus replayed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canonicalcsv.h"
#include "canonicalcsvcheck.h"
#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "targetpaths.h"

namespace {

using kvt::tools::CsvFault;
using kvt::tools::CsvValue;

SQLD_COLUMN column(uint16_t type, int16_t length, bool nullable = true) {
    return {type, length, uint16_t(nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL), 0};
}

TEST(KvtengToolCsv, EachTypeHasOneSpelling) {
    const struct {
        SQLD_COLUMN column;
        const char* field;
        bool canonical;
    } cases[] = {
        {column(SQLV_TYPE_INTEGER, 4), "0", true},
        {column(SQLV_TYPE_INTEGER, 4), "-0", false},
        {column(SQLV_TYPE_INTEGER, 4), "+1", false},
        {column(SQLV_TYPE_INTEGER, 4), "007", false},
        {column(SQLV_TYPE_INTEGER, 4), "2147483648", false},
        {column(SQLV_TYPE_SMALLINT, 2), "-32768", true},
        {column(SQLV_TYPE_SMALLINT, 2), "32768", false},
        {column(SQLV_TYPE_DECIMAL, int16_t(2 << 8 | 5)), "123.45", true},
        {column(SQLV_TYPE_DECIMAL, int16_t(2 << 8 | 5)), "1234.50", false},
        {column(SQLV_TYPE_DECIMAL, int16_t(2 << 8 | 5)), "1.5", false},
        {column(SQLV_TYPE_DECIMAL, int16_t(2 << 8 | 5)), "0.05", true},
        {column(SQLV_TYPE_DECIMAL, int16_t(2 << 8 | 5)), "-0.00", false},
        {column(SQLV_TYPE_DECIMAL, 5), "12345", true},
        {column(SQLV_TYPE_DECIMAL, 5), "12345.", false},
        {column(SQLV_TYPE_DOUBLE, 8), "0.1", true},
        {column(SQLV_TYPE_DOUBLE, 8), "0.10", false},
        {column(SQLV_TYPE_DOUBLE, 8), "1e+300", true},
        {column(SQLV_TYPE_DOUBLE, 8), "inf", false},
        {column(SQLV_TYPE_REAL, 4), "0.1", true},
        {column(SQLV_TYPE_DATE, 4), "2026-12-28", true},
        {column(SQLV_TYPE_DATE, 4), "2026-2-28", false},
        {column(SQLV_TYPE_DATE, 4), "2026-02-29", false},
        {column(SQLV_TYPE_TIME, 3), "23:59:59", true},
        {column(SQLV_TYPE_TIME, 3), "23.59.59", false},
        {column(SQLV_TYPE_TIMESTAMP, 10), "2026-12-28 07:30:00.000001", true},
        {column(SQLV_TYPE_TIMESTAMP, 10), "2026-12-28-07.30.00.000001", false},
        {column(SQLV_TYPE_TIMESTAMP, 10), "2026-12-28 07:30:00", false},
        {column(SQLV_TYPE_VARCHAR, 5), "\"a,\"\"b\"", true},
        {column(SQLV_TYPE_VARCHAR, 5), "abc", false},
        {column(SQLV_TYPE_VARCHAR, 5), "\"abcdef\"", false},
        {column(SQLV_TYPE_CHAR, 3), "\"ab \"", true},
        {column(SQLV_TYPE_CHAR, 3), "\"ab\"", false},
        {column(SQLV_TYPE_INTEGER, 4), "\"1\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::vector<std::vector<CsvValue>> rows;
        CsvFault fault;
        const std::string line = std::string(c.field) + "\n";
        ASSERT_EQ(kvt::tools::readCanonicalCsv(line, {c.column}, rows, fault), c.canonical) << fault.why;
        if (!c.canonical) {
            EXPECT_EQ(fault.line, 1u);
            continue;
        }
        const sqlz_value v{rows[0][0].type, rows[0][0].length, 0, 0, rows[0][0].bytes.data()};
        std::string again;
        ASSERT_TRUE(kvt::tools::writeCanonicalField(c.column, v, again));
        EXPECT_EQ(again, c.field);
    }
}

TEST(KvtengToolCsv, LobAndLongFieldValuesHaveTheirCharacterOrHexadecimalForm) {
    using namespace std::string_literals;
    const struct {
        uint16_t type;
        std::string value;
        const char* field;  // nullptr: refused
    } cases[] = {
        {SQLV_TYPE_CLOB, "", "\"\""},
        {SQLV_TYPE_CLOB, "a \"b\"\n", "\"a \"\"b\"\"\n\""},
        {SQLV_TYPE_LONG_VARCHAR, "x,y", "\"x,y\""},
        {SQLV_TYPE_BLOB, "", "X''"},
        {SQLV_TYPE_BLOB, "\x00\x0A\x22\xAB\xFF"s, "X'000A22ABFF'"},
        {SQLV_TYPE_DBCLOB, "\x00\x61\x65\xE5"s, "\"a\xE6\x97\xA5\""},
        {SQLV_TYPE_LONG_VARGRAPHIC, "\x00\x22"s, "\"\"\"\""},
        {SQLV_TYPE_DBCLOB, "\xD8\x00"s, nullptr},  // a lone surrogate
        {SQLV_TYPE_INTEGER, "\x01\x00\x00\x00"s, nullptr},
    };
    for (const auto& c : cases) {
        std::string out;
        const bool written = kvt::tools::writeCanonicalLongField(column(c.type, 0), c.value, out);
        EXPECT_EQ(written, c.field != nullptr) << c.type << " " << out;
        if (c.field && written) {
            EXPECT_EQ(out, c.field) << c.type;
        }
    }
}

TEST(KvtengToolCsv, ARefusalNamesItsLineAndANullItsColumn) {
    const std::vector<SQLD_COLUMN> columns = {column(SQLV_TYPE_INTEGER, 4, false), column(SQLV_TYPE_VARCHAR, 4)};
    std::vector<std::vector<CsvValue>> rows;
    CsvFault fault;
    EXPECT_TRUE(kvt::tools::readCanonicalCsv("1,\"a\"\n2,\n", columns, rows, fault));
    EXPECT_TRUE(rows[1][1].null);
    EXPECT_FALSE(kvt::tools::readCanonicalCsv("1,\"a\"\n,\"b\"\n", columns, rows, fault));
    EXPECT_EQ(fault.line, 2u);
    EXPECT_NE(fault.why.find("not nullable"), std::string::npos);
    EXPECT_FALSE(kvt::tools::readCanonicalCsv("1,\"a\"\n2,\"b\",3\n", columns, rows, fault));
    EXPECT_EQ(fault.line, 2u);
    EXPECT_FALSE(kvt::tools::readCanonicalCsv("1,\"a\"\n2,\"b\"", columns, rows, fault));
    EXPECT_EQ(fault.line, 2u);
}

TEST(KvtengToolCsvFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/canonicalcsv")) {
        const CanonicalCsvCheck result = checkCanonicalCsvInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
