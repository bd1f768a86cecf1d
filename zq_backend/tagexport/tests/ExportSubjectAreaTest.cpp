// The export of subject areas: written once for the processes it holds,
// each process with its own record; its groups with their records; and a
// process whose subject area is gone, written without one and with a
// warning, where an empty subject area would read back as a nameless one.
#include <gtest/gtest.h>

#include "Subject.h"
#include "exportstepstesting.h"

namespace {

using namespace exportdatatest;
using namespace exportstepstest;

class ExportSubjectArea : public ExportStepsTest {
protected:
    void SetUp() override {
        ExportStepsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(importTags(golden("stepswitch.in")), 0) << importLog();
    }
};

TEST_F(ExportSubjectArea, IsWrittenOnceForTwoOfItsProcessesEachWithItsRecord) {
    ASSERT_EQ(exportLines({"<PROC>", "Nightly", "Staging"}), 0);
    const Lines lines = tagLines();
    EXPECT_EQ(instances(lines, "INFOGRPS"), std::vector<Lines>{{"NAME(Sales)"}});
    EXPECT_EQ(countLines(lines, ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(INFOGRPS) TARGETYPE(PROCESS)"), 2);
    for (const char* process : {"Nightly", "Staging"})
        EXPECT_EQ(countLines(lines, "    TARGETKEY(NAME(" + std::string(process) + ") )"), 1) << process;
}

TEST_F(ExportSubjectArea, IsWrittenBeforeItsGroupsAndTheirRecords) {
    ASSERT_EQ(importTags(tagText(objectTags("RZTSCGRP", {"NAME(Planners)"}))), 0) << importLog();
    ASSERT_EQ(importTags(tagText(relationTags("CONTAIN", "INFOGRPS", "NAME(Sales)", "RZTSCGRP", "NAME(Planners)"))),
              0)
        << importLog();
    ASSERT_EQ(exportLines({"<PROC>", "Nightly"}), 0);
    const Lines lines = tagLines();
    const long long subject = positionOf(lines, ":OBJECT.TYPE(INFOGRPS)");
    const long long group = positionOf(lines, "    NAME(Planners)");
    const long long record = positionOf(lines, ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(INFOGRPS) TARGETYPE(RZTSCGRP)");
    const long long process = positionOf(lines, ":OBJECT.TYPE(PROCESS)");
    ASSERT_NE(subject, -1);
    EXPECT_LT(subject, group);
    EXPECT_LT(group, record);
    EXPECT_LT(record, process);
    EXPECT_EQ(lines[static_cast<std::size_t>(record) + 2], "    SOURCEKEY(NAME(Sales) )");
    EXPECT_EQ(lines[static_cast<std::size_t>(record) + 3], "    TARGETKEY(NAME(Planners) )");
}

TEST_F(ExportSubjectArea, RemovedUnderneathGivesAWarningAndNoINFOGRPSObject) {
    Subject subject;
    ASSERT_EQ(subject.retrieve("Sales"), 0);
    exec("DELETE FROM " + table("subject") + " WHERE rztid = '" + subject.getDIRId().toString().toAscii() + "'");
    ASSERT_EQ(exportLines({"<PROC>", "Nightly"}, exportTable(), {.bvs = false}), 0);
    const Lines lines = tagLines();
    EXPECT_TRUE(instances(lines, "INFOGRPS").empty());
    EXPECT_EQ(countLines(lines, ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(INFOGRPS) TARGETYPE(PROCESS)"), 0);
    EXPECT_EQ(instances(lines, "PROCESS").size(), 1u);
    const Lines warned = exportWarnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].starts_with(":COMMENT. *** Warning: the PROCESS Nightly (")) << warned[0];
    EXPECT_TRUE(warned[0].ends_with(") is written without its subject area: none is in the control database"))
        << warned[0];
}

}  // namespace
