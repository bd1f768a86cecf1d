// The export of columns, primary keys and key maps: the golden file of a
// table with three columns and a primary key of two.
#include <gtest/gtest.h>

#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

class ExportColumnTags : public ExportDataTest {};

TEST_F(ExportColumnTags, ATableWithColumnsAPrimaryKeyAndKeyMapsGivesItsGoldenFile) {
    expectGolden("columns", {"Stock"});
}

TEST_F(ExportColumnTags, ItsGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("columns", {"Stock"}); }

}  // namespace
