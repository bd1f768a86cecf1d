// The foreign-key pass: the golden file of two tables joined by a foreign
// key.
#include <gtest/gtest.h>

#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

class ExportForeignKey : public ExportDataTest {};

TEST_F(ExportForeignKey, TwoTablesJoinedByAForeignKeyGiveTheirGoldenFile) { expectGolden("foreignkey", {"Shop"}); }

TEST_F(ExportForeignKey, TheirGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("foreignkey", {"Shop"}); }

}  // namespace
