// The foreign-key pass: the golden file of two tables joined by a foreign
// key; a referenced table that no section named exported during the pass
// with its own foreign keys; the name forms under which a listed table is
// found again; a foreign key whose primary key or referenced table has gone
// passed over with a warning while the run goes on.
#include <gtest/gtest.h>

#include <functional>

#include "InformationResource.h"
#include "Tag_ExpList.h"
#include "exportdatatesting.h"
#include "exporttables.h"

namespace {

using namespace exportdatatest;

class ExportForeignKey : public ExportDataTest {
protected:
    void exec(const std::string& sql) {
        ASSERT_EQ(db.exec(ZQSTRING(sql)), 0) << sql;
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The NAME lines of the objects of the type after the pass's comment.
    Lines namesInPass(const std::string& type) {
        const Lines lines = tagLines();
        const long long pass = positionOf(lines, ":COMMENT. Exporting Foreign Keys");
        Lines names;
        if (pass < 0) return names;
        for (const Lines& object : instances(Lines(lines.begin() + pass, lines.end()), type))
            names.push_back(object.front());
        return names;
    }
};

TEST_F(ExportForeignKey, TwoTablesJoinedByAForeignKeyGiveTheirGoldenFile) { expectGolden("foreignkey", {"Shop"}); }

TEST_F(ExportForeignKey, TheirGoldenFileReadBackIsExportedTheSame) { expectReadBackGolden("foreignkey", {"Shop"}); }

TEST_F(ExportForeignKey, AReferencedTableThatNoSectionNamedIsExportedWithItsOwnForeignKeys) {
    const KeyColumn orders{"S1", "orders", "cust"}, customers{"S2", "customers", "id"},
        customerRegion{"S2", "customers", "region"}, regions{"S2", "regions", "id"};
    ASSERT_EQ(
        importTags(tagText(joined({sourceTags("S1"), sourceTags("S2"), tableTags("S1", "dbo", "orders", {"no", "cust"}),
                                   tableTags("S2", "dbo", "customers", {"id", "region"}),
                                   tableTags("S2", "dbo", "regions", {"id"}), primaryKeyTags("P1", customers),
                                   primaryKeyTags("P2", regions), foreignKeyTags("F1", "P1", customers, orders),
                                   foreignKeyTags("F2", "P2", regions, customerRegion)}))),
        0)
        << importLog();
    ASSERT_EQ(exportSources({"S1"}), 0);
    EXPECT_EQ(namesInPass("DATABASE"), Lines{"NAME(S2)"});
    EXPECT_EQ(namesInPass("TABLES"), (Lines{"NAME(dbo.customers)", "NAME(dbo.regions)"}));
    EXPECT_EQ(namesInPass("RZTPKEY"), (Lines{"NAME(P1)", "NAME(P2)"}));
    EXPECT_EQ(namesInPass("RZTFKEY"), (Lines{"NAME(F1)", "NAME(F2)"}));
    // Each referenced table before the foreign key that refers to it.
    const Lines lines = tagLines();
    const long long customersAt = positionOf(lines, "    NAME(dbo.customers)"), f1 = positionOf(lines, "    NAME(F1)"),
                    regionsAt = positionOf(lines, "    NAME(dbo.regions)"), f2 = positionOf(lines, "    NAME(F2)");
    EXPECT_LT(customersAt, f1);
    EXPECT_LT(f1, regionsAt);
    EXPECT_LT(regionsAt, f2);
}

// What the source exporter of the test does after the program's: the
// stored names of a table changed, as if they now needed quoting.
std::function<void(InformationResource&)> afterSource;

ZQRC exportThenRename(Tag_File& file, InformationResource& source) {
    const ZQRC rc = export_IR_root(file, source);
    if (afterSource) afterSource(source);
    return rc;
}

TEST_F(ExportForeignKey, AListedTableIsFoundAgainUnderItsQuotedFormsAndOneWithoutSchemaUnderTwo) {
    const struct {
        const char* source;
        const char* schema;        // as exported
        const char* storedSchema;  // as stored when the pass looks it up
        const char* storedTable;
        bool found;
    } cases[] = {
        {"S1", "",    "",          "\"t\"", true},   // the second form
        {"S2", "",    "\"\"",      "t",     false},  // the third is not tried
        {"S3", "dbo", "dbo",       "\"t\"", true},   // the second
        {"S4", "dbo", "\"dbo\"",   "t",     true},   // the third
        {"S5", "dbo", "\"dbo\"",   "\"t\"", true},   // the fourth
    };
    Lines file;
    for (const auto& c : cases) {
        const std::string s = c.source;
        const std::string keys = "DBNAME(" + s + ") OWNER(" + c.schema + ") TABLES(t)";
        file = joined({file, sourceTags(s), tableTags(s, "dbo", "p", {"id"}), tableTags(s, c.schema, "t", {"pid"}),
                       primaryKeyTags("P" + s, {s, "p", "id"}),
                       objectTags("RZTFKEY", {"KEYID(F" + s + ")", "NAME(F" + s + ")"}),
                       relationTags("LINK", "RZTFKEY", "KEYID(F" + s + ")", "RZTPKEY", "KEYID(P" + s + ")"),
                       relationTags("CONTAIN", "TABLES", keys, "RZTFKEY", "KEYID(F" + s + ")")});
    }
    ASSERT_EQ(importTags(tagText(file)), 0) << importLog();
    ExportTable renaming = exportTable();
    renaming.source = exportThenRename;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        afterSource = [&](InformationResource& source) {
            exec("UPDATE " + table("DataResource") + " SET largeSchemaName = '" + c.storedSchema +
                 "', largeTableName = '" + c.storedTable + "' WHERE largeTableName = 't' AND IRName = '" +
                 source.getName().toAscii() + "'");
        };
        Tag_ExpList::resetForTests();
        const ZQRC rc = exportLines({"<IR>", c.source}, renaming);
        if (c.found) {
            EXPECT_EQ(rc, 0) << exportruntest::messageOf(rc);
            EXPECT_EQ(namesInPass("RZTFKEY"), Lines{"NAME(F" + std::string(c.source) + ")"});
        } else {
            EXPECT_TRUE(DIRBase::isNotFound(rc)) << rc.GetCode();
            EXPECT_EQ(rc.GetMethodName().toAscii(), "DataResource::retrieve");
        }
    }
    afterSource = nullptr;
}

TEST_F(ExportForeignKey, AForeignKeyWhosePrimaryKeyOrItsTableHasGoneIsPassedOverWithAWarning) {
    const struct {
        const char* child;
        const char* parent;
        const char* gone;  // the row deleted underneath
        const char* warning;
    } cases[] = {
        {"C1", "P1", "DataResource", ": the table of its primary key KP1 is not in the control database"},
        {"C2", "P2", "Key", ": its primary key is not in the control database"},
    };
    Lines file;
    for (const auto& c : cases) {
        const KeyColumn parent{c.parent, "parent", "id"}, child{c.child, "child", "pid"};
        file = joined({file, sourceTags(c.child), sourceTags(c.parent), tableTags(c.parent, "dbo", "parent", {"id"}),
                       tableTags(c.child, "dbo", "child", {"pid"}), primaryKeyTags("K" + std::string(c.parent), parent),
                       foreignKeyTags("F" + std::string(c.child), "K" + std::string(c.parent), parent, child)});
    }
    ASSERT_EQ(importTags(tagText(file)), 0) << importLog();
    exec("DELETE FROM " + table("DataResource") + " WHERE IRName = 'P1'");
    exec("DELETE FROM " + table("Key") + " WHERE name = 'KP2'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.child);
        Tag_ExpList::resetForTests();
        ASSERT_EQ(exportSources({c.child}), 0);
        EXPECT_NE(feedback().find(":RC.0/0"), std::string::npos) << feedback();
        EXPECT_EQ(namesInPass("RZTFKEY"), Lines{});
        const Lines lines = tagLines();
        const std::string key = "F" + std::string(c.child);
        // The key's name and id, then why.
        long long warned = 0;
        for (const std::string& line : lines)
            warned += line.starts_with(":COMMENT. *** Warning: skipping the RZTFKEY " + key + " (") &&
                      line.ends_with(c.warning);
        EXPECT_EQ(warned, 1) << folder.read("names.tag");
    }
}

}  // namespace
