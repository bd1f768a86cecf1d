// The text-to-value conversions: each as a table of fields with the value or
// code they give; a field needs no terminator, blanks around it do not
// count, and a failure leaves the value as it was.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlr.h"
#include "sqlv.h"

namespace {

uint32_t lengthOf(const std::string& text) { return static_cast<uint32_t>(text.size()); }

TEST(KvtValuesInteger, ThirtyTwoBitFields) {
    const struct {
        std::string text;
        int rc;
        int32_t value;
    } cases[] = {
        {"0", 0, 0},
        {"  42 ", 0, 42},
        {"+7", 0, 7},
        {"-0012", 0, -12},
        {"2147483647", 0, INT32_MAX},
        {"-2147483648", 0, INT32_MIN},
        {"2147483648", SQLR_NUMBER_OVERFLOW, 0},
        {"-2147483649", SQLR_NUMBER_OVERFLOW, 0},
        {"99999999999999999999999", SQLR_NUMBER_OVERFLOW, 0},
        {"", SQLR_EMPTY_FIELD, 0},
        {"    ", SQLR_EMPTY_FIELD, 0},
        {"1.0", SQLR_NOT_A_NUMBER, 0},
        {"1e3", SQLR_NOT_A_NUMBER, 0},
        {"12a", SQLR_NOT_A_NUMBER, 0},
        {"- 1", SQLR_NOT_A_NUMBER, 0},
        {"1 2", SQLR_NOT_A_NUMBER, 0},
        {"+", SQLR_NOT_A_NUMBER, 0},
        {"--1", SQLR_NOT_A_NUMBER, 0},
        {"0x10", SQLR_NOT_A_NUMBER, 0},
        {"\t5", SQLR_NOT_A_NUMBER, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 4711;
        EXPECT_EQ(sqlrxa2l(c.text.data(), lengthOf(c.text), &value), c.rc) << '"' << c.text << '"';
        EXPECT_EQ(value, c.rc == 0 ? c.value : 4711) << '"' << c.text << '"';
    }
    int32_t value = 0;
    EXPECT_EQ(sqlrxa2l("1234", 2, &value), 0) << "no terminator: the length bounds the field";
    EXPECT_EQ(value, 12);
    EXPECT_EQ(sqlrxa2l(nullptr, 0, &value), SQLR_EMPTY_FIELD);
}

TEST(KvtValuesInteger, SixtyFourBitFields) {
    const struct {
        std::string text;
        int rc;
        int64_t value;
    } cases[] = {
        {"9223372036854775807", 0, INT64_MAX},
        {"-9223372036854775808", 0, INT64_MIN},
        {" -2147483649", 0, -2147483649LL},
        {"9223372036854775808", SQLR_NUMBER_OVERFLOW, 0},
        {"-9223372036854775809", SQLR_NUMBER_OVERFLOW, 0},
        {"", SQLR_EMPTY_FIELD, 0},
        {"7.", SQLR_NOT_A_NUMBER, 0},
    };
    for (const auto& c : cases) {
        int64_t value = 4711;
        EXPECT_EQ(sqlrxa2ll(c.text.data(), lengthOf(c.text), &value), c.rc) << '"' << c.text << '"';
        EXPECT_EQ(value, c.rc == 0 ? c.value : 4711) << '"' << c.text << '"';
    }
}

TEST(KvtValuesFloat, EightAndFourByteFields) {
    const struct {
        std::string text;
        uint32_t size;
        int rc;
        double value;
    } cases[] = {
        {"1.5", 8, 0, 1.5},
        {" -2.5E3 ", 8, 0, -2500.0},
        {".5", 8, 0, 0.5},
        {"5.", 8, 0, 5.0},
        {"+1e-2", 8, 0, 0.01},
        {"1e-400", 8, 0, 0.0},  // too small: it vanishes
        {"1e400", 8, SQLR_NUMBER_OVERFLOW, 0},
        {"-1.8e308", 8, SQLR_NUMBER_OVERFLOW, 0},
        {"3.5E38", 8, 0, 3.5e38},
        {"3.5E38", 4, SQLR_NUMBER_OVERFLOW, 0},
        {"0.25", 4, 0, 0.25},
        {"", 8, SQLR_EMPTY_FIELD, 0},
        {"inf", 8, SQLR_NOT_A_NUMBER, 0},
        {"nan", 8, SQLR_NOT_A_NUMBER, 0},
        {"0x1p3", 8, SQLR_NOT_A_NUMBER, 0},
        {".", 8, SQLR_NOT_A_NUMBER, 0},
        {"E5", 8, SQLR_NOT_A_NUMBER, 0},
        {"1E", 8, SQLR_NOT_A_NUMBER, 0},
        {"1,5", 8, SQLR_NOT_A_NUMBER, 0},  // the point is '.' in every locale
        {"1.2.3", 8, SQLR_NOT_A_NUMBER, 0},
        {"1.5", 3, SQLO_CALL_FAILED, 0},
    };
    for (const auto& c : cases) {
        double wide = 4711;
        float narrow = 4711;
        void* value = c.size == 4 ? static_cast<void*>(&narrow) : static_cast<void*>(&wide);
        EXPECT_EQ(sqlrxa2f(c.text.data(), lengthOf(c.text), value, c.size), c.rc) << '"' << c.text << '"';
        const double read = c.size == 4 ? static_cast<double>(narrow) : wide;
        EXPECT_DOUBLE_EQ(read, c.rc == 0 ? c.value : 4711) << '"' << c.text << '"';
    }
}

TEST(KvtValuesDecimal, PackedWithTheTextsOwnPrecisionAndScale) {
    const struct {
        std::string text;
        int rc;
        std::vector<uint8_t> packed;
        int32_t precision, scale;
    } cases[] = {
        {"123.45", 0, {0x12, 0x34, 0x5C}, 5, 2},
        {" -1.50", 0, {0x15, 0x0D}, 3, 2},
        {"007", 0, {0x7C}, 1, 0},
        {"0.05", 0, {0x00, 0x5C}, 2, 2},
        {"1.5E2", 0, {0x15, 0x0C}, 3, 0},
        {"15E-3", 0, {0x01, 0x5C}, 3, 3},
        {"-0", 0, {0x0C}, 1, 0},
        {"+12", 0, {0x01, 0x2C}, 2, 0},
        {std::string(31, '9'), 0, std::vector<uint8_t>(15, 0x99), 31, 0},
        {std::string(32, '9'), SQLR_NUMBER_OVERFLOW, {}, 0, 0},
        {"1E31", SQLR_NUMBER_OVERFLOW, {}, 0, 0},
        {"1E-32", SQLR_NUMBER_OVERFLOW, {}, 0, 0},  // 32 places
        {"", SQLR_EMPTY_FIELD, {}, 0, 0},
        {"12-", SQLR_NOT_A_NUMBER, {}, 0, 0},
        {"abc", SQLR_NOT_A_NUMBER, {}, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> area(SQLR_MAX_DECIMAL_BYTES + 1, 0xEE);
        int32_t precision = -1, scale = -1;
        EXPECT_EQ(sqlrxa2d(c.text.data(), lengthOf(c.text), area.data(), &precision, &scale), c.rc)
            << '"' << c.text << '"';
        if (c.rc != 0) {
            EXPECT_EQ(area, std::vector<uint8_t>(SQLR_MAX_DECIMAL_BYTES + 1, 0xEE)) << "nothing written";
            continue;
        }
        std::vector<uint8_t> packed = c.packed;
        if (c.precision == 31) packed.push_back(0x9C);  // the last digit and the sign
        EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + (c.precision + 2) / 2), packed) << c.text;
        EXPECT_EQ(area[static_cast<size_t>((c.precision + 2) / 2)], 0xEE) << "written past the value: " << c.text;
        EXPECT_EQ(precision, c.precision) << c.text;
        EXPECT_EQ(scale, c.scale) << c.text;
    }
}

TEST(KvtValuesDate, TheThreeFormsIntoFourPackedBytes) {
    const struct {
        std::string text;
        int rc;
        std::vector<uint8_t> date;
    } cases[] = {
        {"2024-03-07", 0, {0x20, 0x24, 0x03, 0x07}},
        {" 1999-12-31 ", 0, {0x19, 0x99, 0x12, 0x31}},
        {"12/31/1999", 0, {0x19, 0x99, 0x12, 0x31}},
        {"31.12.1999", 0, {0x19, 0x99, 0x12, 0x31}},
        {"2024-2-29", 0, {0x20, 0x24, 0x02, 0x29}},
        {"2000-02-29", 0, {0x20, 0x00, 0x02, 0x29}},
        {"0001-01-01", 0, {0x00, 0x01, 0x01, 0x01}},
        {"9999-12-31", 0, {0x99, 0x99, 0x12, 0x31}},
        {"2023-02-29", SQLV_DATE_OUT_OF_RANGE, {}},
        {"1900-02-29", SQLV_DATE_OUT_OF_RANGE, {}},
        {"2024-04-31", SQLV_DATE_OUT_OF_RANGE, {}},
        {"2024-13-01", SQLV_DATE_OUT_OF_RANGE, {}},
        {"2024-00-10", SQLV_DATE_OUT_OF_RANGE, {}},
        {"0000-01-01", SQLV_DATE_OUT_OF_RANGE, {}},
        {"2024/03/07", SQLV_DATE_NOT_VALID, {}},  // '/' puts the year last
        {"24-03-07", SQLV_DATE_NOT_VALID, {}},
        {"2024-003-07", SQLV_DATE_NOT_VALID, {}},
        {"2024-03-07x", SQLV_DATE_NOT_VALID, {}},
        {"2024-03", SQLV_DATE_NOT_VALID, {}},
        {"2024-03-07-01", SQLV_DATE_NOT_VALID, {}},
        {"2024-03/07", SQLV_DATE_NOT_VALID, {}},
        {"20240307", SQLV_DATE_NOT_VALID, {}},
        {"", SQLR_EMPTY_FIELD, {}},
        {"   ", SQLR_EMPTY_FIELD, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> date(SQLV_DATE_SIZE + 1, 0xEE);
        EXPECT_EQ(sqlvdate(c.text.data(), lengthOf(c.text), date.data(), nullptr), c.rc) << '"' << c.text << '"';
        std::vector<uint8_t> expected = c.rc == 0 ? c.date : std::vector<uint8_t>(SQLV_DATE_SIZE, 0xEE);
        expected.push_back(0xEE);
        EXPECT_EQ(date, expected) << '"' << c.text << '"';
    }
}

}  // namespace
