// The normal form two exports are compared in: what differs from one run
// to the next made alike, everything else kept, so that the comparison
// neither fails on a new id nor hides a changed value.
#include <gtest/gtest.h>

#include <string>

#include "tagnormalise.h"

namespace {

struct NormaliseCase {
    const char* name;
    const char* text;
    const char* normal;
};

void PrintTo(const NormaliseCase& c, std::ostream* out) { *out << c.name; }

class TagRoundTripNormalise : public testing::TestWithParam<NormaliseCase> {};

TEST_P(TagRoundTripNormalise, GivesTheFormOfTheCase) {
    EXPECT_EQ(tagnormalise::normalised(GetParam().text), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(
    Each, TagRoundTripNormalise,
    testing::Values(
        // Ids numbered in the order they first appear, the same id the same
        // number wherever it stands, letters after an id kept.
        NormaliseCase{"ids",
                      "    PRMID(0000000731)\r\n    KEYID(0000000012)\r\n"
                      "    TARGETKEY(PRMID(0000000731) )\r\n    PGMUNKEY(0000000012AggreFunc)\r\n",
                      "    PRMID(#1)\n    KEYID(#2)\n    TARGETKEY(PRMID(#1) )\n    PGMUNKEY(#2AggreFunc)\n"},
        // Numbers of other lengths are values, not ids; side-file numbers
        // and names stay as written.
        NormaliseCase{"values",
                      "    RZTCROWS(123456789)\r\n    ROWS(12345678901)\r\n    RZTSQL(3)\r\n"
                      "    NAME(Run 2024 (0000000001))\r\n",
                      "    RZTCROWS(123456789)\n    ROWS(12345678901)\n    RZTSQL(3)\n"
                      "    NAME(Run 2024 (#1))\n"},
        // The header's run: its time and database blanked, the tag file's
        // folder dropped, the footer's time too.
        NormaliseCase{"header",
                      ":COMMENT. Source Database name: CTLDB\r\n"
                      ":COMMENT. Output File name: /tmp/run 7/names.tag\r\n"
                      ":COMMENT. Time: 12/19/26 13:22:22\r\n"
                      ":COMMENT. End of Tag file: /tmp/run 7/names.tag\r\n",
                      ":COMMENT. Source Database name: \n:COMMENT. Output File name: names.tag\n"
                      ":COMMENT. Time: MM/DD/YY hh:mm:ss\n:COMMENT. End of Tag file: names.tag\n"}),
    [](const testing::TestParamInfo<NormaliseCase>& info) { return std::string(info.param.name); });

}  // namespace
