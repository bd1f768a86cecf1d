// The substitution of step tokens for a run at 14:07:09 local time on
// 5 March 2024 with edition 17, in two time zones; the SQL types of the
// tokens; and another step's current edition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "steptesting.h"

namespace {

using steptest::text;

// The stamp of the local time in the zone the process is set to.
TimeStamp localStamp(int year, int month, int day, int hour, int minute, int second) {
    // Value-initialising clears the fields not set below, so mktime reads no leftover values.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value leaves it to mktime to find out whether summer time applies. The March
    // stamps fall in winter time and the August and May ones in summer time, so a fixed 0 would
    // move the latter by an hour.
    tm.tm_isdst = -1;
    return TimeStamp(static_cast<unsigned long>(std::mktime(&tm)));
}

// Runs each test once per zone name given as the parameter. TZ belongs to the whole process, so
// the fixture keeps the value it finds and puts it back for the tests that follow.
class StepTokens : public steptest::StepDatabase, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        StepDatabase::SetUp();
        // The text is copied into zoneBefore before setenv runs, because the pointer from getenv
        // may no longer be valid after the variable changes.
        const char* before = std::getenv("TZ");
        hadZone = before != nullptr;
        if (hadZone) zoneBefore = before;
        setenv("TZ", GetParam(), 1);
        // The C library takes up the new TZ here. Conversions such as localtime_r are not required
        // to look at the variable themselves.
        tzset();
        bv = step("tokens");
    }
    // A variable that was not set is removed again instead of being set to an empty string, which
    // is a different setting for the C library.
    void TearDown() override {
        if (hadZone)
            setenv("TZ", zoneBefore.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The default stamp is worked out anew at each call, so it is made after SetUp has set the
    // zone. The edition is fixed at 17.
    std::string run(const char* in, int viewing = 0, int quotes = 1, TimeStamp when = localStamp(2024, 3, 5, 14, 7, 9)) {
        ZQRC rc;
        const ZQSTRING out = bv->tokenize(when, 17, in, rc, viewing, quotes);
        EXPECT_EQ(rc, 0) << in << ": " << rc.GetCode();
        return text(out);
    }

    std::unique_ptr<BusinessView> bv;
    bool hadZone = false;
    std::string zoneBefore;
};

// Tokens with an N give bare digits, the other date tokens quoted text. The edition and the file
// name stay unquoted although quotes is 1. The day of the year is 065 because 2024 is a leap year:
// 31 + 29 + 5.
TEST_P(StepTokens, EveryTokenHasItsValue) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&cur_mm", "'03'"}, {"&Ncur_mm", "03"}, {"&cur_month", "'Mar'"}, {"&cur_dd", "'05'"}, {"&Ncur_dd", "05"},
        {"&cur_ddd", "'065'"}, {"&Ncur_ddd", "065"}, {"&cur_ddmmyy", "'05/03/24'"}, {"&cur_mmddyy", "'03/05/24'"},
        {"&cur_yy_mm_dd", "'24-03-05'"}, {"&cur_yymmdd", "'240305'"}, {"&cur_yyyy_mm_dd", "'2024-03-05'"},
        {"&cur_yyyymmdd", "'20240305'"}, {"&Ncur_yyyymmdd", "20240305"}, {"&cur_mmddyyyy", "'03/05/2024'"},
        {"&cur_ddmmyyyy", "'05.03.2024'"}, {"&cur_KVTTimeStamp", "'2024-03-05-14.07.09.000000'"},
        {"&cur_hour", "'14'"}, {"&Ncur_hour", "14"}, {"&cur_minute", "'07'"}, {"&Ncur_minute", "07"},
        {"&cur_second", "'09'"}, {"&Ncur_second", "09"}, {"&cur_yy", "'24'"}, {"&Ncur_yy", "24"},
        {"&cur_yyyy", "'2024'"}, {"&Ncur_yyyy", "2024"}, {"&cur_mmyy", "'0324'"}, {"&Ncur_mmyy", "0324"},
        {"&cur_qtryy", "'1Q24'"}, {"&cur_qtr", "'1'"}, {"&Ncur_qtr", "1"}, {"&cur_edtn", "17"}, {"&del_edtn", "17"},
        {"&cur_yyyymm", "'202403'"}, {"&Ncur_yyyymm", "202403"}, {"&FTPfileName", "ZQ17.TMP"},
        {"&FTPfileName.dat", "ZQ17.TMP.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
}

// A name must match in full and in case, and what follows it matters: a blank, a semicolon or a
// closing bracket ends a token, while a | or & directly after it leaves the text as it was. So
// "&cur_yyyy || '01'" is replaced and "&cur_yyyy||'01'" is not.
TEST_P(StepTokens, TheScannerFindsNamesAndPassesOthersThrough) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"SELECT 1", "SELECT 1"},
        {"a &", "a &"},
        {"&&", "&&"},
        {"& x", "& x"},
        {"a & b", "a & b"},
        {"'R&D'", "'R&D'"},
        {"&cur_yyyy||'01'", "&cur_yyyy||'01'"},
        {"&cur_yyyy || '01'", "'2024' || '01'"},
        {"&CUR_MM", "&CUR_MM"},
        {"&cur_mmx", "&cur_mmx"},
        {"&cur_mm&cur_dd", "&cur_mm&cur_dd"},
        {"WHERE M = &cur_mm AND D = &cur_mm;", "WHERE M = '03' AND D = '03';"},
        {"(&cur_dd)", "('05')"},
        // A name that is no token keeps all it consumed, suffix included.
        {"'R&D-2'", "'R&D-2'"},
        {"'R&D-WEST'", "'R&D-WEST'"},
        {"&x - 3 rows", "&x - 3 rows"},
        // The edition tokens leave their suffix to the database.
        {"&cur_edtn-1", "17-1"},
        {"&del_edtn - 1", "17 - 1"},
        {"&FTPfileName+1", "ZQ17.TMP"},
        {"X=&cur_edtn.SALESDB", "X="},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
}

// The number counts in the token's own unit and carries over into the larger ones. &cur_mm-3 goes
// from March to December, &cur_mmyy-15 goes back 15 months to December 2022, and &cur_yyyymmdd-5
// lands on 29 February. &cur_yy+80 reaches 2104 and shows its last two digits, 04.
TEST_P(StepTokens, TheArithmeticMovesEachUnit) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&cur_mm-1", "'02'"},          {"&cur_mm-3", "'12'"},          {"&cur_mm+10", "'01'"},
        {"&cur_month - 2", "'Jan'"},    {"&cur_yyyymmdd+1", "'20240306'"}, {"&cur_yyyymmdd-5", "'20240229'"},
        {"&cur_mmyy-15", "'1222'"},     {"&cur_yyyymm-3", "'202312'"},  {"&cur_yyyymm+10", "'202501'"},
        {"&cur_yyyy-30", "'1994'"},     {"&cur_yy+80", "'04'"},         {"&cur_hour-1", "'14'"},
        {"&cur_qtr-1", "'4'"},          {"&cur_qtryy+4", "'1Q25'"},     {"&Ncur_dd +\t2", "07"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
    // August lies in 3Q24, and five quarters back over the turn of the year is 2Q23.
    EXPECT_EQ(run("&cur_qtryy-5", 0, 1, localStamp(2024, 8, 15, 12, 0, 0)), "'2Q23'");
    // May lies in the second quarter, and three further on wraps round to the first.
    EXPECT_EQ(run("&cur_qtr+3", 0, 1, localStamp(2024, 5, 15, 12, 0, 0)), "'1'");
}

// With viewing set, the edition becomes the words CURRENT EDITION, which do follow the quotes
// argument, and the file name token is left as written.
TEST_P(StepTokens, QuotesAndViewing) {
    EXPECT_EQ(run("&cur_yyyymmdd", 0, 0), "20240305");
    EXPECT_EQ(run("&cur_edtn", 1, 0), "CURRENT EDITION");
    EXPECT_EQ(run("&cur_edtn", 1, 1), "'CURRENT EDITION'");
    EXPECT_EQ(run("FROM &FTPfileName.dat", 1, 1), "FROM &FTPfileName.dat");
    EXPECT_EQ(run("FROM &FTPfileName", 1, 1), "FROM &FTPfileName");
}

// One bad suffix discards the whole result, including tokens already replaced: in the second text
// &cur_mm is valid and still nothing is returned. The suffixes fail for a letter, a number of
// 20000 and a missing number.
TEST_P(StepTokens, AFailingTokenGivesNoTextAtAll) {
    for (const char* in : {"SELECT &cur_mm-x FROM T", "WHERE A = &cur_mm AND B = &cur_dd-20000", "&cur_yyyy+"}) {
        ZQRC rc;
        EXPECT_EQ(text(bv->tokenize(localStamp(2024, 3, 5, 14, 7, 9), 17, in, rc, 0, 1)), "") << in;
        EXPECT_EQ(rc, qmd::kBadTokenSuffix) << in;
        EXPECT_NE(text(rc.GetComment()).find("BusinessView::tokenize"), std::string::npos) << in;
    }
    // A fresh return code, so the comment holds the trail of this one call.
    ZQRC rc;
    (void)bv->tokenize(localStamp(2024, 3, 5, 14, 7, 9), 17, "&cur_mm-x", rc, 0, 1);
    // The trail has one method per line, from the innermost outwards.
    EXPECT_EQ(text(rc.GetComment()), "BusinessView::getTokLen\nBusinessView::substitute_tok\nBusinessView::tokenize");
    EXPECT_EQ(text(rc.GetMethodName()), "Token::tokenize");
}

TEST_P(StepTokens, AnotherStepsCurrentEdition) {
    auto wh = warehouse("WH", "DWH", "host");
    auto table = this->table(*wh, "S.T");
    auto other = step("other");
    target(*other, *table);
    const std::string edition = text(db.table("edition"));
    // Edition 7 is neither the first nor the last row inserted. It has the highest number and the
    // latest schedule time among the rows with status 4, while 8 is later still but has status 2.
    for (const auto& [number, status, at] : {std::tuple{5, 4, "2024-03-01 10:00:00"}, {7, 4, "2024-03-03 10:00:00"},
                                             {6, 4, "2024-03-02 10:00:00"}, {8, 2, "2024-03-04 10:00:00"}})
        exec("INSERT INTO " + edition +
             " (businessview, businessviewid, editionnumber, status, schedulets, reschedule, retries) VALUES ('other', '" +
             steptest::idOf(*other) + "', " + std::to_string(number) + ", " + std::to_string(status) + ", '" + at +
             "', 0, 0)");
    // The token names the database and the table, and the step that fills this table supplies the
    // edition. The "- 1" stays in the text for the database to work out.
    EXPECT_EQ(run("E = &cur_edtn.DWH.S.T - 1"), "E = 7 - 1");
    ZQRC rc;
    EXPECT_EQ(text(bv->tokenize(TimeStamp(), 17, "E = &cur_edtn.DWH.S.NONE", rc, 0, 1)), "");
    // No step fills this table, which is told apart from the case below, where a step does but has
    // no edition.
    EXPECT_EQ(rc, qmd::kNoStepForTable);
    auto idle = step("idle");
    auto idleTable = this->table(*wh, "S.IDLE");
    target(*idle, *idleTable);
    EXPECT_EQ(text(bv->tokenize(TimeStamp(), 17, "&cur_edtn.DWH.S.IDLE", rc, 0, 1)), "");
    EXPECT_EQ(rc, qmd::kNoEdition);
}

// The zones lie on either side of UTC, so a token worked out in UTC would show the wrong hour in
// both. The test name takes the part before the slash, as GoogleTest allows no slash there.
INSTANTIATE_TEST_SUITE_P(Zones, StepTokens, testing::Values("Europe/Berlin", "America/New_York"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('/')); });

TEST(StepTokensTypes, EachTokenHasItsSqlType) {
    struct Case {
        const char* token;
        const char* three;
        long threeLength;
        const char* four;
        long fourLength;
        int isText;
    } cases[] = {
        {"&cur_mm", "VARCHAR", 32, "VARCHAR", 32, 1},       {"&cur_hour", "INTEGER", 4, "VARCHAR", 32, 1},
        {"&cur_edtn", "INTEGER", 4, "INTEGER", 4, 0},       {"&Ncur_yyyymm", "INTEGER", 4, "INTEGER", 4, 0},
        {"&Ncur_second", "unchanged", -1, "INTEGER", 4, 0}, {"&cur_KVTTimeStamp", "TIMESTAMP", 16, "TIMESTAMP", 16, 0},
        {"&cur_yymmdd", "unchanged", -1, "unchanged", -1, -1}, {"cur_mm", "unchanged", -1, "unchanged", -1, -1},
    };
    for (const Case& c : cases) {
        // These start values are ones no known token gives, so they show when a token is not
        // recognised: the call still returns 0 and leaves its arguments alone.
        ZQSTRING type = "unchanged";
        long length = -1;
        int isText = -1;
        EXPECT_EQ(BusinessView::getTOKENDataTypeLen(c.token, type, length), 0);
        EXPECT_EQ(text(type), c.three) << c.token;
        EXPECT_EQ(length, c.threeLength) << c.token;
        // Reset, or the results of the first overload would hide that the second wrote nothing.
        // The two differ: &cur_hour is INTEGER in one and VARCHAR in the other, and &Ncur_second
        // is known only to the second.
        type = "unchanged";
        length = -1;
        EXPECT_EQ(BusinessView::getTOKENDataTypeLen(c.token, type, length, isText), 0);
        EXPECT_EQ(text(type), c.four) << c.token;
        EXPECT_EQ(length, c.fourLength) << c.token;
        EXPECT_EQ(isText, c.isText) << c.token;
    }
}

}  // namespace
