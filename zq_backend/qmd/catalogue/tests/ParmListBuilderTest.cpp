// The table walk behind every built-in parameter list, on tables and a text
// catalogue of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parmlistbuilder.h"
#include "parmlisttesting.h"
#include "qmdfailure.h"

namespace {

using cattest::ParmList;
using cattest::rows;
using qmd::fixed;
using qmd::kNameText;
using qmd::msg;
using qmd::ParmRow;
using Rows = std::vector<std::string>;

const std::string k80(80, 'n');
const std::string k81(81, 'n');
const std::string k254(254, 'd');
const std::string k255(255, 'd');

class ParmListBuilder : public testing::Test {
protected:
    cattest::TestCatalogue catalogue{"1 First\n2 Second\n3 " + k81 + "\n4 " + k255 + "\n5 " + k80 +
                                     "\n6 " + k254 + "\n7 Gr\xc3\xbc\xc3\x9f\n"};
    ParmList list;
};

TEST_F(ParmListBuilder, EveryKindOfNameAndDescription) {
    constexpr ParmRow table[] = {
        {.order = 1, .name = msg(1), .description = msg(2), .data = "&TTBN"},
        {.order = 2, .name = msg(2), .description = msg(2)},  // the same message, read again
        {.order = 3, .name = msg(1), .description = kNameText, .data = "0", .type = NUMERIC},
        {.order = 4, .name = fixed("FIXED"), .description = fixed("FIXED"), .type = PASSWORD},
        {.order = 5, .name = fixed("Plain")},  // no description
        {.order = 9, .name = msg(7), .description = msg(99)},  // a number the catalogue lacks
    };
    ASSERT_EQ(qmd::buildParmList(table, &list), 0);
    EXPECT_EQ(rows(list), (Rows{"1|First|Second|&TTBN|CHARACTER", "2|Second|Second||CHARACTER",
                                "3|First|First|0|NUMERIC", "4|FIXED|FIXED||PASSWORD",
                                "5|Plain|||CHARACTER", "9|Gr\xc3\xbc\xc3\x9f|||CHARACTER"}));
    for (std::size_t i = 0; i < list.entries(); ++i) {
        const ProgParm& p = *list.at(i);
        EXPECT_EQ(p.getZQProgKey(), 0);
        EXPECT_EQ(p.isSuccessCondition() + p.isFailureCondition() + p.isCompletionCondition(), 0);
    }
}

TEST_F(ParmListBuilder, AppendsAfterWhatTheListHolds) {
    list.append(new ProgParm);
    ProgParm* first = list.at(0);
    ASSERT_EQ(first->setName("Kept"), 0);
    constexpr ParmRow table[] = {{.order = 7, .name = msg(1)}, {.order = 3, .name = msg(2)}};
    ASSERT_EQ(qmd::buildParmList(table, &list), 0);
    ASSERT_EQ(list.entries(), 3u);
    EXPECT_EQ(list.at(0), first);
    EXPECT_EQ(rows(list), (Rows{"0|Kept|||CHARACTER", "7|First|||CHARACTER", "3|Second|||CHARACTER"}));
}

// A text over its field's limit stops the walk at that row: the rows before
// it stay in the list, complete; the refused one is freed (asan sees a leak).
TEST_F(ParmListBuilder, StopsAtTheFirstTextOverItsLimit) {
    struct Case {
        ParmRow third;
        const char* what;
    };
    const Case cases[] = {
        {{.order = 3, .name = msg(3)}, "an 81-byte name"},
        {{.order = 3, .name = fixed(k81.c_str())}, "an 81-byte fixed name"},
        {{.order = 3, .name = msg(1), .description = msg(4)}, "a 255-byte description"},
        {{.order = 3, .name = msg(3), .description = kNameText}, "an 81-byte name as description"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParmList built;
        const ParmRow table[] = {{.order = 1, .name = msg(1)}, {.order = 2, .name = msg(5)}, c.third,
                                 {.order = 4, .name = msg(2)}};
        const ZQRC rc = qmd::buildParmList(table, &built);
        EXPECT_EQ(rc, qmd::kTooLong);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(rows(built), (Rows{"1|First|||CHARACTER", "2|" + k80 + "|||CHARACTER"}));
    }
}

TEST_F(ParmListBuilder, TextsAtTheirLimitsAreTaken) {
    constexpr ParmRow table[] = {{.order = 1, .name = msg(5), .description = msg(6)}};
    ASSERT_EQ(qmd::buildParmList(table, &list), 0);
    EXPECT_EQ(rows(list), (Rows{"1|" + k80 + "|" + k254 + "||CHARACTER"}));
}

TEST_F(ParmListBuilder, AnEmptyTableAppendsNothing) {
    const ZQRC rc = qmd::buildParmList({}, &list);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rc.GetSecondaryCode(), 0);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(list.entries(), 0u);
}

}  // namespace
