// The export of star schemas: the golden file of a schema of two tables
// joined by a column link, read back the same; a schema named twice and a
// table in two schemas written once; a column link whose column is gone
// passed over with a warning; a listing of the schema's links that fails,
// and a raw value that would not read back, ending the run.
#include <gtest/gtest.h>

#include "Attribute.h"
#include "StarSchema.h"
#include "Tag_ExpList.h"
#include "exportpartstesting.h"

namespace {

using namespace exportdatatest;
using namespace exportpartstest;

class ExportStarSchema : public ExportPartsTest {
protected:
    // The golden tests do not call this, because they hand their input file to expectGoldenRun
    // themselves.
    void load() { ASSERT_EQ(importTags(golden("starschema.in")), 0) << importLog(); }
};

TEST_F(ExportStarSchema, ASchemaOfTwoTablesAndAColumnLinkGivesItsGoldenFile) {
    expectGoldenRun("starschema", {"starschema.in"}, {"<SCHEMA>", "Sales (star)"});
}

TEST_F(ExportStarSchema, ItsGoldenFileReadBackIsExportedTheSame) {
    // Takes the file that the test before expects as output and uses it as input, so a change to
    // starschema.tag affects both tests.
    expectGoldenRun("starschema", {"starschema.tag"}, {"<SCHEMA>", "Sales (star)"});
}

TEST_F(ExportStarSchema, ASchemaNamedTwiceAndATableInTwoSchemasAreWrittenOnce) {
    load();
    // Second is given only DAYS, a table that load() has already stored, so the two schemas share
    // it.
    ASSERT_EQ(importTags(tagText(joined({objectTags("STARSCHM", {"NAME(Second)"}),
                                         relationTags("CONTAIN", "STARSCHM", "NAME(Second)", "TABLES",
                                                      "DBNAME(Mart) OWNER(dbo) TABLES(DAYS)")}))),
              0)
        << importLog();
    ASSERT_EQ(exportLines({"<SCHEMA>", "Sales (star)", "Second", "Sales (star)"}), 0);
    const Lines lines = tagLines();
    EXPECT_EQ(instances(lines, "STARSCHM").size(), 2u);
    EXPECT_EQ(instances(lines, "TABLES").size(), 2u);
    EXPECT_EQ(instances(lines, "RZTATLNK").size(), 1u);
    // Two records from Sales (star), one for each of its tables, and one from Second make 3.
    // Naming Sales (star) again at the end of the list adds none.
    EXPECT_EQ(countLines(lines, ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(STARSCHM) TARGETYPE(TABLES)"), 3);
    EXPECT_EQ(countLines(lines, "    TARGETKEY(DBNAME(Mart) OWNER(dbo) TABLES(DAYS) )"), 3)
        << "the source's record and one of each schema";
}

TEST_F(ExportStarSchema, ALinkWhoseColumnIsGoneIsPassedOverWithAWarning) {
    load();
    Attribute gone;
    ASSERT_EQ(gone.retrieve("Mart", "dbo.DAYS", "DAY"), 0);
    // Deletes the row directly in the table, so that the link stays behind and still points to the
    // column. The id has to be read first, while the column can still be retrieved.
    exec("DELETE FROM " + table("Attribute") + " WHERE rztid = '" + gone.getDIRId().toString().toAscii() + "'");
    ASSERT_EQ(exportLines({"<SCHEMA>", "Sales (star)"}), 0);
    const Lines lines = tagLines();
    EXPECT_TRUE(instances(lines, "RZTATLNK").empty());
    EXPECT_TRUE(instances(lines, "ATLATTR1").empty());
    const Lines warned = warnings(lines);
    // The missing column is met twice, and the order of the two warnings is part of the check. It
    // is the link's second column, as the end of the last warning says.
    ASSERT_EQ(warned.size(), 2u) << "the table's column, then the link";
    EXPECT_TRUE(warned[0].starts_with(":COMMENT. *** Warning: skipping the Attribute ")) << warned[0];
    EXPECT_TRUE(warned[1].starts_with(":COMMENT. *** Warning: skipping the RZTATLNK by day (")) << warned[1];
    EXPECT_TRUE(warned[1].ends_with("): its second column is not in the control database")) << warned[1];
}

TEST_F(ExportStarSchema, AFailingListingOfItsLinksOrARawValueThatWouldNotReadBackEndsTheRun) {
    load();
    {
        SCOPED_TRACE("HOSTDBNM with a parenthesis");
        StarSchema schema;
        ASSERT_EQ(schema.retrieve("Sales (star)"), 0);
        // The parentheses would break the tag if written raw. The run is expected to stop with an
        // error that names the tag and the object type, and with no HOSTDBNM line in the file.
        ASSERT_EQ(schema.setHostDatabaseName("MART(1)"), 0);
        ASSERT_EQ(schema.update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        const ZQRC rc = exportLines({"<SCHEMA>", "Sales (star)"});
        EXPECT_EQ(rc.GetCode(), 13106);
        EXPECT_EQ(rc.token(0), ZQSTRING("HOSTDBNM"));
        EXPECT_EQ(rc.token(1), ZQSTRING("STARSCHM"));
        for (const std::string& line : tagLines()) EXPECT_FALSE(line.starts_with("    HOSTDBNM(")) << line;
    }
    {
        SCOPED_TRACE("the links cannot be listed");
        StarSchema schema;
        ASSERT_EQ(schema.retrieve("Sales (star)"), 0);
        // Puts back a name that can be written. Otherwise the run would end at HOSTDBNM again and
        // never get to the links.
        ASSERT_EQ(schema.setHostDatabaseName("MARTDB"), 0);
        ASSERT_EQ(schema.update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        // Comes after the update and commit, so that only the export meets the missing table. The
        // reset then clears what the failed run above left in the list.
        dropTable("AttributeLink");
        Tag_ExpList::resetForTests();
        const ZQRC rc = exportLines({"<SCHEMA>", "Sales (star)"});
        EXPECT_NE(rc, 0);
        EXPECT_NE(rc.GetCode(), 3142);
        // A run that fails leaves what it had written so far: the schema's object is in the file
        // although the return code is an error.
        EXPECT_EQ(instances(tagLines(), "STARSCHM").size(), 1u) << "the schema was written before its links";
    }
}

}  // namespace
