// The date tokens by name: the listing of their texts that each step keeps,
// and the conversions between a token's text and its value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BusinessView.h"

namespace {

// Checks the date tokens of a step in two ways: as a listing that is walked with listFirstTOKENS
// and listNextTOKENS, and as static conversions between text and number. The listing's position
// belongs to the step object, so calls on one object must not move another's. The conversions are
// not exact inverses, because several texts share a value. The expected texts serve both parts:
// they fix the order of the listing, and each of them must convert to a known value.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The order counts, as the listing is compared element by element. A position here is not the
// token's value: "&cur_ddd" stands at index 3 but converts to 2.
const std::vector<std::string> kTexts = {
    "&cur_mm",         "&cur_month",     "&cur_dd",         "&cur_ddd",         "&cur_yy",
    "&cur_yyyy",       "&cur_mmyy",      "&cur_qtryy",      "&cur_qtr",         "&cur_ddmmyy",
    "&cur_mmddyy",     "&cur_edtn",      "&cur_yyyy_mm_dd", "&cur_yyyymmdd",    "&cur_yy_mm_dd",
    "&cur_mmddyyyy",   "&cur_yyyymm",    "&cur_ddmmyyyy",   "&Ncur_mm",         "&Ncur_dd",
    "&Ncur_ddd",       "&Ncur_yy",       "&Ncur_yyyy",      "&Ncur_mmyy",       "&Ncur_qtr",
    "&Ncur_yyyymmdd",  "&Ncur_yyyymm",   "&cur_KVTTimeStamp", "&cur_minute",    "&cur_hour",
    "&cur_second",     "&Ncur_minute",   "&Ncur_hour",      "&Ncur_second",
};

std::vector<std::string> listAll(BusinessView& bv) {
    std::vector<std::string> texts;
    // An empty text marks the end, so no token may have an empty text. Starting with
    // listFirstTOKENS makes the result independent of earlier calls.
    for (ZQSTRING t = bv.listFirstTOKENS(); !t.empty(); t = bv.listNextTOKENS()) texts.push_back(text(t));
    return texts;
}

TEST(StepDateTokens, TheListingGivesTheTextsInOrderThenNothing) {
    BusinessView bv;
    EXPECT_EQ(listAll(bv), kTexts);
    EXPECT_EQ(text(bv.listNextTOKENS()), "") << "past the end stays past the end";
    EXPECT_EQ(text(bv.listFirstTOKENS()), "&cur_mm") << "the first restarts the listing";
    EXPECT_EQ(text(bv.listNextTOKENS()), "&cur_month");
}

TEST(StepDateTokens, EachStepHasItsOwnListing) {
    BusinessView first, second;
    EXPECT_EQ(text(second.listNextTOKENS()), "") << "a listing never started";
    EXPECT_EQ(text(first.listFirstTOKENS()), "&cur_mm");
    EXPECT_EQ(text(first.listNextTOKENS()), "&cur_month");
    EXPECT_EQ(text(second.listFirstTOKENS()), "&cur_mm");
    // Starting the second listing in between must not reset the first, which stood at "&cur_month"
    // and goes on to the third text.
    EXPECT_EQ(text(first.listNextTOKENS()), "&cur_dd");
    EXPECT_EQ(text(second.listNextTOKENS()), "&cur_month");
}

TEST(StepDateTokens, ValuesToTexts) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "&cur_mm"},      {2, "&cur_dd"},     {16, "&cur_mmddyyyy"}, {17, "&cur_ddmmyyyy"},
        {29, "&cur_KVTTimeStamp"}, {31, "&cur_minute"}, {32, "&cur_hour"}, {33, "&cur_second"},
        {3, ""},             {15, ""},           {18, ""},              {19, ""},
        {30, ""},            {34, ""},           {-1, ""},
    };
    // 3, 15, 18, 19 and 30 have no text although higher values do, so a test of the bounds alone
    // would not be enough to reject a value.
    for (const auto& c : cases)
        EXPECT_EQ(text(BusinessView::TOKENSToString(static_cast<BusinessView::TOKENS>(c.value))), c.text)
            << c.value;
}

TEST(StepDateTokens, TextsToValues) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"&cur_mm", 0},        {"&cur_ddd", 2},   {"&cur_yyyymm", 16},    {"&Ncur_minute", 31},
        {"&Ncur_second", 33},  {"&CUR_MM", 19},   {"cur_mm", 19},         {"", 19},
        {"&cur_mm ", 19},      {"&cur_yymmdd", 19},
    };
    // 19 is the answer for an unknown text. The match is exact: another case, a missing ampersand
    // or a trailing blank is enough to miss. As 19 has no text of its own, it cannot be confused
    // with a token.
    for (const auto& c : cases) EXPECT_EQ(BusinessView::TOKENSFromString(ZQSTRING(c.text)), c.value) << c.text;
    // A value that two texts share gives back the first of them.
    EXPECT_EQ(text(BusinessView::TOKENSToString(BusinessView::TOKENSFromString(ZQSTRING("&Ncur_second")))),
              "&cur_second");
    // Every listed text is a token.
    for (const std::string& t : kTexts) EXPECT_NE(BusinessView::TOKENSFromString(ZQSTRING(t)), 19) << t;
}

}  // namespace
