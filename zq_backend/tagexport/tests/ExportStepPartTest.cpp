// The export of a step's parts: one golden file per kind of part (two
// target views, two correlation names, a column map from a column and one
// with its output column only, a column link, a program instance with a
// password that is written nowhere, a built-in program related by key and
// never written), each read back the same into a control database that
// holds the steps; parts reached twice written once; a program instance
// without its definition or whose definition is passed over, a link or a
// map whose column is gone, passed over with a warning; a raw value that
// would not read back ending the run.
#include <gtest/gtest.h>

#include <functional>

#include "AggreFunc.h"
#include "Attribute.h"
#include "BusinessView.h"
#include "ProgParm.h"
#include "Tag_ExpList.h"
#include "exportpartstesting.h"

namespace {

using namespace exportdatatest;
using namespace exportpartstest;

constexpr const char* kPassword = "k3y-of-the-step";

class ExportStepPart : public ExportPartsTest {
protected:
    // The steps, then the parts of the golden input <name>.in.
    void load(const std::string& name) {
        ASSERT_EQ(importTags(golden("steps.in")), 0) << importLog();
        ASSERT_EQ(importTags(golden(name + ".in")), 0) << importLog();
    }
    ZQRC exportNightly(const Lines& more = {}) {
        Lines control = {"<PROC>", "Nightly"};
        control.insert(control.end(), more.begin(), more.end());
        Tag_ExpList::resetForTests();
        return exportLines(control, partsExporters());
    }
    std::string relationRows(const char* name) {
        return "DELETE FROM " + table("relationship") + " WHERE relation_name = '" + name + "'";
    }
    // The export leaves out the instance and its parameters, and says so
    // (warning, its beginning and its end).
    void expectInstancePassedOver(const std::string& begins, const std::string& why) {
        ASSERT_EQ(exportNightly(), 0);
        const Lines lines = tagLines();
        EXPECT_TRUE(instances(lines, "RZTAGGRF").empty());
        EXPECT_EQ(countLines(lines, ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTAGGRF) TARGETYPE(RZTPARM)"), 0);
        const Lines warned = warnings(lines);
        ASSERT_FALSE(warned.empty());
        EXPECT_TRUE(warned.back().starts_with(":COMMENT. *** Warning: " + begins)) << warned.back();
        EXPECT_TRUE(warned.back().ends_with(why)) << warned.back();
    }
};

// Gives the step's PASSWORD parameter a value, as a user would.
void storeStepPassword(exportdatatest::ExportDataTest&) {
    BusinessView step;
    ASSERT_EQ(step.retrieve("Sum (orders)"), 0);
    ZQRC rc;
    AggreFunc* instance = step.getAggreFunc(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(instance, nullptr);
    ZQLIST<ProgParm*>* parms = instance->getProgParmList(rc);
    ASSERT_EQ(rc, 0);
    for (std::size_t i = 0; i < parms->entries(); ++i) {
        ProgParm* parm = (*parms)[i];
        if (parm->getParmDataType() != PASSWORD) continue;
        ASSERT_EQ(parm->setParmData(kPassword), 0);
        ASSERT_EQ(parm->update(), 0);
    }
}

struct GoldenCase {
    const char* name;
    void (*prepare)(exportdatatest::ExportDataTest&) = nullptr;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class ExportStepPartGolden : public ExportStepPart, public testing::WithParamInterface<GoldenCase> {};

TEST_P(ExportStepPartGolden, GivesItsGoldenFile) {
    const GoldenCase& c = GetParam();
    load(c.name);
    if (c.prepare != nullptr) {
        c.prepare(*this);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    expectGoldenRun(c.name, {}, {"<PROC>", "Nightly"}, partsExporters());
    EXPECT_EQ(folder.read("names.tag").find(kPassword), std::string::npos);
}

TEST_P(ExportStepPartGolden, ItsGoldenFileReadBackIsExportedTheSame) {
    const std::string name = GetParam().name;
    expectGoldenRun(name, {"steps.in", name + ".tag"}, {"<PROC>", "Nightly"}, partsExporters());
}

INSTANTIATE_TEST_SUITE_P(Parts, ExportStepPartGolden,
                         testing::Values(GoldenCase{"aliases"}, GoldenCase{"correlations"}, GoldenCase{"maps"},
                                         GoldenCase{"link"}, GoldenCase{"instance", storeStepPassword},
                                         GoldenCase{"builtinstep"}),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST_F(ExportStepPart, APartReachedASecondTimeIsNotWrittenAgain) {
    for (const char* name : {"steps", "aliases", "maps", "link", "instance"})
        ASSERT_EQ(importTags(golden(name + std::string(".in"))), 0) << name << "\n" << importLog();
    ASSERT_EQ(exportNightly({"Nightly"}), 0);
    const Lines lines = tagLines();
    for (const auto& [type, count] : {std::pair{"RZTBVALI", 2u}, {"CORRELNM", 1u}, {"RZTBVMAP", 2u}, {"MAPOTCOL", 2u},
                                      {"RZTATLNK", 1u}, {"RZTAGGRF", 1u}, {"RZTPROGF", 1u}})
        EXPECT_EQ(instances(lines, type).size(), count) << type;
}

// An instance is loaded with its definition: without one it cannot be read.
TEST_F(ExportStepPart, AProgramInstanceWithoutItsDefinitionIsPassedOverWithAWarning) {
    load("instance");
    exec(relationRows("UDP_TO_AggreFuncs"));
    expectInstancePassedOver("the RZTSAVU Sum (orders) (",
                             " is written without its program instance: it is not in the control database");
}

TEST_F(ExportStepPart, AProgramInstanceWhoseDefinitionIsPassedOverIsPassedOverWithAWarning) {
    load("instance");
    exec(relationRows("UDP_TO_Grouping"));
    expectInstancePassedOver("skipping the RZTAGGRF ", ": its program definition Rollup is not in the file");
}

TEST_F(ExportStepPart, ALinkOrAMapWhoseColumnIsGoneLeavesOutWhatNeedsTheColumn) {
    load("link");
    ASSERT_EQ(importTags(golden("maps.in")), 0) << importLog();
    exec(relationRows("AttLink1_TO_Attr_Rel"));
    Attribute day;
    ASSERT_EQ(day.retrieve("Src", "dbo.ORDERS", "DAY"), 0);
    exec("DELETE FROM " + table("Attribute") + " WHERE rztid = '" + day.getDIRId().toString().toAscii() + "'");
    ASSERT_EQ(exportNightly(), 0);
    const Lines lines = tagLines();
    EXPECT_TRUE(instances(lines, "RZTATLNK").empty()) << "a link needs both columns";
    EXPECT_TRUE(instances(lines, "ATLATTR2").empty());
    EXPECT_EQ(instances(lines, "RZTBVMAP").size(), 2u) << "a map stands without a column";
    EXPECT_TRUE(instances(lines, "MAPINCOL").empty());
    EXPECT_EQ(instances(lines, "MAPOTCOL").size(), 2u);
    const Lines warned = warnings(lines);
    ASSERT_EQ(warned.size(), 2u);
    EXPECT_TRUE(warned[0].starts_with(":COMMENT. *** Warning: skipping the MAPINCOL side of the RZTBVMAP DAY (")) << warned[0];
    EXPECT_TRUE(warned[0].ends_with("): its column is not in the control database")) << warned[0];
    EXPECT_TRUE(warned[1].starts_with(":COMMENT. *** Warning: skipping the RZTATLNK day (join) (")) << warned[1];
    EXPECT_TRUE(warned[1].ends_with("): it has no first column")) << warned[1];
}

TEST_F(ExportStepPart, ARawValueThatWouldNotReadBackIsRefusedWithTheMapNamed) {
    load("maps");
    exec("UPDATE " + table("Map") + " SET iAttrCRELName = 'O(1)' WHERE seqNo = 1");
    const ZQRC rc = exportNightly();
    EXPECT_EQ(rc.GetCode(), 13106);
    EXPECT_EQ(rc.token(0), ZQSTRING("ATTRCREL"));
    EXPECT_EQ(rc.token(1), ZQSTRING("RZTBVMAP"));
    EXPECT_EQ(rc.token(2), ZQSTRING("DAY"));
    for (const std::string& line : tagLines()) EXPECT_FALSE(line.starts_with("    ATTRCREL(")) << line;
}

}  // namespace
