// The export of columns, primary keys and key maps: the golden file of a
// table with three columns and a primary key of two; NULLS and ISTEXT "Y"
// only for the stored 1; a column whose row is gone, and a key map side
// whose column has lost its table, passed over with a warning while the
// run goes on.
#include <gtest/gtest.h>

#include "Attribute.h"
#include "exportdatatesting.h"

namespace {

using namespace exportdatatest;

class ExportColumnTags : public ExportDataTest {
protected:
    // The column of S1's dbo.t, changed by change, updated, committed.
    template <class Change>
    void changeColumn(const char* name, Change change) {
        Attribute column;
        ASSERT_EQ(column.retrieve("S1", "dbo.t", name), 0) << name;
        change(column);
        ASSERT_EQ(column.update(), 0) << name;
        ASSERT_EQ(db.connection().commit(), 0);
    }
    void exec(const std::string& sql) {
        ASSERT_EQ(db.exec(ZQSTRING(sql)), 0) << sql;
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The warning lines of the last export.
    Lines warnings() {
        Lines found;
        for (const std::string& line : tagLines())
            if (line.starts_with(":COMMENT. *** Warning: ")) found.push_back(line);
        return found;
    }
};

TEST_F(ExportColumnTags, ATableWithColumnsAPrimaryKeyAndKeyMapsGivesItsGoldenFile) {
    expectGolden("columns", {"Stock"});
}

TEST_F(ExportColumnTags, ItsGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("columns", {"Stock"}); }

TEST_F(ExportColumnTags, NullsAndIsTextAreYOnlyForTheStoredOne) {
    ASSERT_EQ(importTags(tagText(joined({sourceTags("S1"), tableTags("S1", "dbo", "t", {"one", "two", "zero"})}))), 0)
        << importLog();
    for (const auto& [name, value] : {std::pair{"one", 1}, std::pair{"two", 2}, std::pair{"zero", 0}})
        changeColumn(name, [&](Attribute& c) {
            ASSERT_EQ(c.setIsNull(value), 0);
            ASSERT_EQ(c.setIsText(value), 0);
            ASSERT_EQ(c.setIsEditionCol(value), 0);
        });
    ASSERT_EQ(exportSources({"S1"}), 0);
    const std::vector<Lines> columns = instances(tagLines(), "COLUMN");
    ASSERT_EQ(columns.size(), 3u);
    const char* expected[][3] = {{"NULLS(Y)", "ISTEXT(Y)", "EDTNCOL(Y)"},
                                 {"NULLS(N)", "ISTEXT(N)", "EDTNCOL(Y)"},
                                 {"NULLS(N)", "ISTEXT(N)", "EDTNCOL(N)"}};
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (const char* line : expected[i]) EXPECT_EQ(countLines(columns[i], line), 1) << columns[i].front() << line;
}

TEST_F(ExportColumnTags, AColumnWhoseRowIsGoneIsPassedOverAndTheOthersFollow) {
    ASSERT_EQ(importTags(tagText(joined({sourceTags("S1"), tableTags("S1", "dbo", "t", {"a", "b", "c"})}))), 0)
        << importLog();
    Attribute gone;
    ASSERT_EQ(gone.retrieve("S1", "dbo.t", "b"), 0);
    const std::string id = gone.getDIRId().toString().toAscii();
    exec("DELETE FROM " + table("Attribute") + " WHERE largeName = 'b'");
    ASSERT_EQ(exportSources({"S1"}), 0);
    std::vector<std::string> names;
    for (const Lines& column : instances(tagLines(), "COLUMN")) names.push_back(column.front());
    EXPECT_EQ(names, (std::vector<std::string>{"NAME(a)", "NAME(c)"}));
    const Lines warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0], ":COMMENT. *** Warning: skipping the Attribute " + id +
                             " of the TABLES dbo.t: its row is not in the control database");
}

TEST_F(ExportColumnTags, AKeyMapSideWhoseColumnHasLostItsTableIsPassedOverWithAWarning) {
    const KeyColumn parent{"S1", "parent", "id"}, child{"S1", "child", "pid"};
    ASSERT_EQ(importTags(tagText(joined({sourceTags("S1"), tableTags("S1", "dbo", "parent", {"id"}),
                                         tableTags("S1", "dbo", "child", {"no", "pid"}), primaryKeyTags("P1", parent),
                                         foreignKeyTags("F1", "P1", parent, child)}))),
              0)
        << importLog();
    // The child's column pid keeps its row but no longer belongs to a table.
    exec("DELETE FROM " + table("relationship") + " WHERE relation_name = 'DR_TO_Attr_Rel' AND target_rztid IN " +
         "(SELECT rztid FROM " + table("Attribute") + " WHERE largeName = 'pid')");
    ASSERT_EQ(exportSources({"S1"}), 0) << folder.read("names.tag");
    const Lines lines = tagLines();
    EXPECT_EQ(instances(lines, "RZTFKEY").size(), 1u);
    EXPECT_EQ(instances(lines, "MAPPCOL").size(), 2u) << "the primary key's and the foreign key's";
    EXPECT_EQ(instances(lines, "MAPFCOL").size(), 0u);
    const Lines warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find("the MAPFCOL side of the RZTKYMAP F1M"), std::string::npos) << warned[0];
    EXPECT_NE(warned[0].find("pid"), std::string::npos) << warned[0];
    EXPECT_EQ(countLines(lines, ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTFKEY) TARGETYPE(RZTKYMAP)"), 1);
}

}  // namespace
