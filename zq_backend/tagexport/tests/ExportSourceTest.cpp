// The export of sources and targets: the golden file of a source with two
// tables, served by the default agent site and read by the default group;
// the connect string without its passwords; the lines that are always
// there and those written only when they have a value.
#include <gtest/gtest.h>

#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

class ExportSource : public ExportDataTest {};

TEST_F(ExportSource, ASourceWithTwoTablesAndTheDefaultSiteGivesItsGoldenFile) {
    expectGolden("sources", {"Orders (EU)"});
}

TEST_F(ExportSource, ItsGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("sources", {"Orders (EU)"}); }

}  // namespace
