// Time stamps after 2038: the unsigned 32-bit count keeps its time on the
// wire, in its calendar fields and texts and in the ODBC structure, up to
// the last second it holds (2106-02-07 06:28:15 UTC).
#include <gtest/gtest.h>

#include <sqltypes.h>

#include <string>

#include "ZQLogMessage.h"
#include "messagetesting.h"
#include "wirefields.h"
#include "zonescope.h"

namespace {

struct Boundary {
    unsigned long stamp;
    SQL_TIMESTAMP_STRUCT odbc;  // in UTC
    const char* text;
};
constexpr Boundary kBoundaries[] = {
    {.stamp = 2147483647UL, .odbc = {2038, 1, 19, 3, 14, 7, 0}, .text = "2038/1/19 3:14:7"},
    {.stamp = 2147483648UL, .odbc = {2038, 1, 19, 3, 14, 8, 0}, .text = "2038/1/19 3:14:8"},
    {.stamp = 3000000000UL, .odbc = {2065, 1, 24, 5, 20, 0, 0}, .text = "2065/1/24 5:20:0"},
    {.stamp = 4294967295UL, .odbc = {2106, 2, 7, 6, 28, 15, 0}, .text = "2106/2/7 6:28:15"},
};

TEST(ReliabilityMendsStampWire, StampsAfter2038KeepTheirTimeThroughTheWire) {
    const zqtest::ZoneScope utc("UTC");
    for (const Boundary& b : kBoundaries) {
        ZQLogMessage sent = zqtest::filledLogMessage(14);
        sent.ExecTS = TimeStamp(b.stamp);
        ZQLogMessage got;
        ASSERT_EQ(unpackFrom(got, sent.Packed()), 0) << b.stamp;
        const TimeStamp& stamp = got.GetTransmitStamp();
        EXPECT_EQ(stamp.get_Stamp(), b.stamp);
        EXPECT_EQ(stamp.toString(), ZQSTRING(b.text));
        SQL_TIMESTAMP_STRUCT odbc{};
        stamp.toOdbc(odbc);
        EXPECT_EQ(odbc.year, b.odbc.year) << b.stamp;
        EXPECT_EQ(odbc.month, b.odbc.month) << b.stamp;
        EXPECT_EQ(odbc.day, b.odbc.day) << b.stamp;
        EXPECT_EQ(odbc.hour * 3600 + odbc.minute * 60 + odbc.second,
                  b.odbc.hour * 3600 + b.odbc.minute * 60 + b.odbc.second)
            << b.stamp;
        TimeStamp back(0);
        back.fromOdbc(b.odbc);
        EXPECT_EQ(back.get_Stamp(), b.stamp) << "read back from the table's form";
        EXPECT_EQ(stamp > TimeStamp(20000), 1) << "later than a stamp of 1970";
    }
}

// A sender may write the count itself rather than its signed form: both
// read as the same stamp, and neither saturates at 2038.
TEST(ReliabilityMendsStampWire, TheSignedAndTheUnsignedFormReadAlike) {
    const struct {
        std::u16string text;
        unsigned long stamp;
    } cases[] = {
        {u"-2147483648", 2147483648UL}, {u"2147483648", 2147483648UL}, {u"-1", 4294967295UL},
        {u"4294967295", 4294967295UL},  {u"99999999999", 4294967295UL}, {u"1700000000", 1700000000UL},
    };
    for (const auto& c : cases) {
        const Bytes bytes = bytesOf(Wire().text(c.text).units);
        unsigned position = 0;
        TimeStamp stamp(0);
        ASSERT_TRUE(getTimeStampField(bytes.data(), static_cast<unsigned>(bytes.size()), &position, stamp));
        EXPECT_EQ(stamp.get_Stamp(), c.stamp) << ZQSTRING(c.text).toAscii();
    }
}

}  // namespace
