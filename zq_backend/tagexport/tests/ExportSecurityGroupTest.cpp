// The export of security groups with their user functions: the golden file
// of a source read by a group that grants two functions and served by a
// site, and what a group writes when it is reached again or shares a
// function with another group.
#include <gtest/gtest.h>

#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

class ExportSecurityGroup : public ExportDataTest {};

TEST_F(ExportSecurityGroup, AGroupWithTwoFunctionsAndASiteGivesItsGoldenFile) {
    expectGolden("security", {"Sales"});
}

TEST_F(ExportSecurityGroup, ItsGoldenFileReadBackIsExportedTheSame) {
    expectReadBackGolden("security", {"Sales"});
}

}  // namespace
