// The export of steps: the three switches (schedules, source tables, child
// steps) as one table of cases over one fixture, each with its golden file
// that reads back the same; a GROUP BY clause with a function call that
// reads back equal; a child step without its process passed over with a
// warning; a statement side file that cannot be made failing the step.
#include <gtest/gtest.h>

#include "BusinessView.h"
#include "Tag_ExpList.h"
#include "exportstepstesting.h"

namespace {

using namespace exportdatatest;
using namespace exportstepstest;

struct SwitchCase {
    const char* name;
    ExportOptions options;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

ExportOptions switches(bool schedules, bool sources, bool children) {
    return {.schedules = schedules, .sources = sources, .bvs = children};
}

class ExportStepTags : public ExportStepsTest {};

class ExportStepTagsSwitches : public ExportStepTags, public testing::WithParamInterface<SwitchCase> {};

TEST_P(ExportStepTagsSwitches, GiveTheirGoldenFile) {
    const SwitchCase& c = GetParam();
    expectGoldenRun(c.name, {"stepswitch.in"}, {"<PROC>", "Nightly"}, exportTable(), c.options);
}

// The file of a run without source tables names the source table it left
// out: the control database it is read into holds it.
TEST_P(ExportStepTagsSwitches, ReadBackGiveTheSameFile) {
    const SwitchCase& c = GetParam();
    expectGoldenRun(c.name, {"stepswitch-source.in", c.name + std::string(".tag")}, {"<PROC>", "Nightly"},
                    exportTable(), c.options);
}

INSTANTIATE_TEST_SUITE_P(Each, ExportStepTagsSwitches,
                         testing::Values(SwitchCase{"stepswitch-none", switches(false, false, false)},
                                         SwitchCase{"stepswitch-schedules", switches(true, false, false)},
                                         SwitchCase{"stepswitch-sources", switches(false, true, false)},
                                         SwitchCase{"stepswitch-children", switches(false, false, true)},
                                         SwitchCase{"stepswitch-all", switches(true, true, true)}),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                             std::string name = info.param.name;
                             return name.substr(name.find('-') + 1);
                         });

// Read back into an empty control database, the GROUP BY clause with its
// function call and the statement's bytes are what was exported; the
// clause was written with its parentheses encoded, as a long text is.
TEST_F(ExportStepTags, AGroupByClauseWithAFunctionCallAndTheStatementReadBackEqual) {
    writeProcTypeSideFiles();
    const std::string tag = golden("proctype1.tag");
    ASSERT_NE(tag.find("\n    RZTGBCLS(GROUP BY substr'('a,1,2')')\n"), std::string::npos);
    ASSERT_EQ(importTags(tag), 0) << importLog();
    BusinessView step;
    ASSERT_EQ(step.retrieve("Sum (orders)"), 0);
    ZQRC rc;
    EXPECT_EQ(step.getGroupByClause(rc), ZQSTRING("GROUP BY substr(a,1,2)"));
    EXPECT_EQ(rc, 0);
    const long length = step.getBLOBDATALength(rc);
    const unsigned char* bytes = step.getBLOBDATA(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)), statementBytes());
}

// The Sum step's child Load, which the control database holds in no process
// any more: passed over with a warning, and the run goes on.
TEST_F(ExportStepTags, AChildStepWithoutItsProcessIsPassedOverWithAWarning) {
    ASSERT_EQ(importTags(golden("stepswitch.in")), 0) << importLog();
    BusinessView load;
    ASSERT_EQ(load.retrieve("Load"), 0);
    const std::string id = load.getDIRId().toString().toAscii();
    exec("DELETE FROM " + table("relationship") + " WHERE relation_name = 'Process_TO_BV' AND target_rztid = '" + id +
         "'");
    ASSERT_EQ(exportLines({"<PROC>", "Nightly"}, exportTable(), switches(false, false, true)), 0);
    EXPECT_EQ(exportWarnings(),
              Lines{":COMMENT. *** Warning: skipping the RZTSAVU Load (" + id + "): it belongs to no process"});
    EXPECT_EQ(countLines(tagLines(), "    NAME(Load)"), 0);
    EXPECT_EQ(countLines(tagLines(), "    NAME(Sum)"), 1);
}

// Without schedules the group a step notifies is exported, but not the
// notification: it goes with the schedules.
TEST_F(ExportStepTags, ANotifiedGroupIsWrittenWithoutItsRecordsWhenSchedulesAreNot) {
    writeProcTypeSideFiles();
    ASSERT_EQ(importTags(golden("proctypes.in")), 0) << importLog();
    for (const bool schedules : {false, true}) {
        SCOPED_TRACE(schedules);
        Tag_ExpList::resetForTests();
        ASSERT_EQ(exportLines({"<PROC>", "Load sales"}, exportTable(), switches(schedules, true, true)), 0);
        const Lines lines = tagLines();
        EXPECT_EQ(countLines(lines, "    NAME(Ops)"), 1);
        EXPECT_EQ(countLines(lines, ":OBJECT.TYPE(BVNTFYSG)"), schedules ? 1 : 0);
        EXPECT_EQ(countLines(lines, ":RELTYPE.TYPE(LINK) SOURCETYPE(BVNTFYSG) TARGETYPE(RZTSCGRP)"), schedules ? 1 : 0);
        EXPECT_EQ(countLines(lines, "    HASSCHED(Y)"), 0) << "the step has no schedule of its own";
    }
}

}  // namespace
