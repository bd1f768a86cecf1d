// The cascades of steps and processes: the two switches as the command
// line and the environment set them (/c, /d, PROCREL=1, and both on) as one
// table of cases over one fixture, each with its golden file; the step of a
// type-3 process that a step starts, exported whatever the switches say; a
// ring of three steps, exported whole with each cascade once; a cascade to
// a step of no process passed over with a warning; and failures of the pass
// that end the run.
#include <gtest/gtest.h>

#include "BusinessView.h"
#include "Tag_ExpList.h"
#include "exportstepstesting.h"

namespace {

using namespace exportdatatest;
using namespace exportstepstest;

// The NAME of each object of the type, in file order.
Lines namesOf(const Lines& tagLines, const std::string& type) {
    Lines names;
    for (const Lines& parms : instances(tagLines, type))
        if (!parms.empty()) names.push_back(parms.front());
    return names;
}

// The relation records of the kind from a relation object to its target:
// "owner > target" for each, by the NAME keys.
Lines cascadesOf(const Lines& tagLines, const std::string& kind, const std::string& targetType) {
    Lines found;
    const std::string header = ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(" + kind + ") TARGETYPE(" + targetType + ")";
    for (std::size_t i = 0; i + 3 < tagLines.size(); ++i) {
        if (tagLines[i] != header) continue;
        const auto name = [](const std::string& line) {
            const std::size_t from = line.find("NAME(") + 5;
            return line.substr(from, line.find(") ", from) - from);
        };
        found.push_back(name(tagLines[i + 2]) + " > " + name(tagLines[i + 3]));
    }
    return found;
}

struct SwitchCase {
    const char* name;      // the golden file
    const char* sw;        // the command line's switch, or none
    const char* procRel;   // PROCREL, or none
    bool bothOn;           // both switches on, which no command line gives
    Lines steps;           // the steps written
    Lines processes;       // the processes written
    Lines stepCascades;    // BVPOSTBV and BVFAILBV records
    Lines processCascades; // PRPOSTPR, PRFAILPR and PRUCONPR records
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

ExportOptions optionsOf(const SwitchCase& c) {
    if (!c.bothOn) return commandLineOptions(c.sw, "PROCREL", c.procRel);
    ExportOptions options;
    options.cascades = options.cascrel = true;
    return options;
}

class ExportCascade : public ExportStepsTest {
public:
    // A statement on the control database, committed; a control table's
    // qualified name.
    void run(const std::string& sql) { exec(sql); }
    std::string named(const char* name) const { return table(name); }
};

class ExportCascadeSwitches : public ExportCascade, public testing::WithParamInterface<SwitchCase> {};

const Lines kDaily = {"<PROC>", "Daily"};

TEST_P(ExportCascadeSwitches, GiveTheirGoldenFile) {
    const SwitchCase& c = GetParam();
    expectGoldenRun(c.name, {"cascades.in"}, kDaily, exportTable(), optionsOf(c));
    const Lines lines = tagLines();
    EXPECT_EQ(namesOf(lines, "RZTSAVU"), c.steps);
    EXPECT_EQ(namesOf(lines, "PROCESS"), c.processes);
    Lines steps = cascadesOf(lines, "BVPOSTBV", "RZTSAVU");
    for (const std::string& failure : cascadesOf(lines, "BVFAILBV", "RZTSAVU")) steps.push_back("fails: " + failure);
    EXPECT_EQ(steps, c.stepCascades);
    Lines processes = cascadesOf(lines, "PRPOSTPR", "PROCESS");
    for (const std::string& failure : cascadesOf(lines, "PRFAILPR", "PROCESS")) processes.push_back("fails: " + failure);
    for (const std::string& either : cascadesOf(lines, "PRUCONPR", "PROCESS")) processes.push_back("either: " + either);
    EXPECT_EQ(processes, c.processCascades);
}

// Each golden file read into a control database that holds the fixture
// gives itself again (the files with cascade relations name objects they
// do not hold); those that hold every object they name, also into an empty
// one.
TEST_P(ExportCascadeSwitches, ReadBackGiveTheSameFile) {
    const SwitchCase& c = GetParam();
    expectGoldenRun(c.name, {"cascades.in", c.name + std::string(".tag")}, kDaily, exportTable(), optionsOf(c));
}

const Lines kAllSteps = {"NAME(Extract)", "NAME(Merge)", "NAME(Rebuild)", "NAME(Publish)"};
const Lines kAllProcesses = {"NAME(Daily)", "NAME(Weekly)", "NAME(Recover)", "NAME(Audit)", "NAME(Tidy)"};
const Lines kAllStepCascades = {"Extract > Merge", "Merge > Publish", "fails: Extract > Rebuild"};
const Lines kAllProcessCascades = {"Daily > Weekly", "Weekly > Tidy", "fails: Daily > Recover",
                                   "either: Daily > Audit"};

INSTANTIATE_TEST_SUITE_P(
    Each, ExportCascadeSwitches,
    testing::Values(
        SwitchCase{"cascades-on", nullptr, nullptr, false, kAllSteps, kAllProcesses, kAllStepCascades,
                   kAllProcessCascades},
        SwitchCase{"cascades-both", nullptr, nullptr, true, kAllSteps, kAllProcesses, kAllStepCascades,
                   kAllProcessCascades},
        SwitchCase{"cascades-off", "/c", nullptr, false, {"NAME(Extract)", "NAME(Merge)", "NAME(Publish)"},
                   {"NAME(Daily)"}, {"Extract > Merge", "Merge > Publish"}, {}},
        SwitchCase{"cascades-relations", "/d", nullptr, false, {"NAME(Extract)", "NAME(Merge)", "NAME(Publish)"},
                   {"NAME(Daily)"}, kAllStepCascades, {"Daily > Weekly", "fails: Daily > Recover",
                                                       "either: Daily > Audit"}},
        SwitchCase{"cascades-procrel", nullptr, "1", false, {"NAME(Extract)", "NAME(Merge)", "NAME(Publish)"},
                   {"NAME(Daily)"}, kAllStepCascades, {"Daily > Weekly", "fails: Daily > Recover",
                                                       "either: Daily > Audit"}}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name).substr(9); });

// Without cascades a step that starts a step of the type-3 process
// exports it with its records; a process that starts only processes the
// file does not hold writes no relation object (and still its three
// checkpoints, as the golden file shows).
TEST_F(ExportCascade, ATargetOfTheTypeThreeProcessIsExportedWithoutCascades) {
    ASSERT_EQ(importTags(golden("cascades.in")), 0) << importLog();
    ASSERT_EQ(exportLines(kDaily, exportTable(), commandLineOptions("/c")), 0);
    const Lines lines = tagLines();
    EXPECT_EQ(countLines(lines, "    NAME(Publish)"), 1);
    EXPECT_EQ(countLines(lines, "    NAME(Rebuild)"), 0);
    EXPECT_EQ(cascadesOf(lines, "BVPOSTBV", "RZTSAVU"), (Lines{"Extract > Merge", "Merge > Publish"}));
    for (const char* kind : {"PRPOSTPR", "PRFAILPR", "PRUCONPR"})
        EXPECT_EQ(countLines(lines, std::string(":OBJECT.TYPE(") + kind + ")"), 0) << kind;
}

// The ring A > B > C > A from process Chain one: B joins the list while A's
// cascades are written and C while B's are, each is written once, and each
// cascade once.
TEST_F(ExportCascade, ARingOfStepsIsExportedWholeAndEachCascadeOnce) {
    ASSERT_EQ(importTags(golden("cascades.in")), 0) << importLog();
    ASSERT_EQ(exportLines({"<PROC>", "Chain one"}), 0);
    const Lines lines = tagLines();
    EXPECT_EQ(namesOf(lines, "RZTSAVU"), (Lines{"NAME(A)", "NAME(B)", "NAME(C)"}));
    EXPECT_EQ(namesOf(lines, "PROCESS"), (Lines{"NAME(Chain one)", "NAME(Chain two)", "NAME(Chain three)"}));
    EXPECT_EQ(cascadesOf(lines, "BVPOSTBV", "RZTSAVU"), (Lines{"A > B", "B > C"}));
    EXPECT_EQ(cascadesOf(lines, "BVFAILBV", "RZTSAVU"), (Lines{"C > A"}));
    EXPECT_EQ(countLines(lines, ":OBJECT.TYPE(BVPOSTBV)"), 2);
    EXPECT_EQ(countLines(lines, ":OBJECT.TYPE(BVFAILBV)"), 1);
}

// Rebuild, which Extract starts when it fails, is in no process any more:
// the cascade is passed over with a warning, its target not written, no
// record to it.
TEST_F(ExportCascade, ACascadeToAStepOfNoProcessIsPassedOverWithAWarning) {
    ASSERT_EQ(importTags(golden("cascades.in")), 0) << importLog();
    BusinessView extract, rebuild;
    ASSERT_EQ(extract.retrieve("Extract"), 0);
    ASSERT_EQ(rebuild.retrieve("Rebuild"), 0);
    const std::string id = rebuild.getDIRId().toString().toAscii();
    exec("DELETE FROM " + table("relationship") + " WHERE relation_name = 'Process_TO_BV' AND target_rztid = '" + id +
         "'");
    for (const bool cascrel : {false, true}) {
        SCOPED_TRACE(cascrel);
        Tag_ExpList::resetForTests();
        ExportOptions options;
        options.cascrel = cascrel;
        ASSERT_EQ(exportLines(kDaily, exportTable(), options), 0);
        const Lines lines = tagLines();
        EXPECT_EQ(exportWarnings(), Lines{":COMMENT. *** Warning: skipping the cascade from the RZTSAVU Extract (" +
                                          extract.getDIRId().toString().toAscii() + ") to the RZTSAVU Rebuild (" + id +
                                          "): it belongs to no process"});
        EXPECT_EQ(countLines(lines, "    NAME(Rebuild)"), 0);
        EXPECT_EQ(countLines(lines, ":OBJECT.TYPE(BVFAILBV)"), 0);
        EXPECT_EQ(cascadesOf(lines, "BVPOSTBV", "RZTSAVU"), (Lines{"Extract > Merge", "Merge > Publish"}));
    }
}

// What the process exporter is given, then the case's change to the control
// database underneath, before the cascades.
void (*g_underneath)(ExportCascade&) = nullptr;
ExportCascade* g_test = nullptr;

ZQRC exportThenChange(Tag_File& file, Process& process, const ExportOptions& options) {
    const ZQRC rc = exportTable().process(file, process, options);
    g_underneath(*g_test);
    return rc;
}

struct PassFailure {
    const char* name;
    void (*underneath)(ExportCascade&);
};

void PrintTo(const PassFailure& c, std::ostream* out) { *out << c.name; }

class ExportCascadeFailures : public ExportCascade, public testing::WithParamInterface<PassFailure> {};

// A listed step deleted, so that the pass cannot read it back;
// the relations dropped, so that a cascade list cannot be read: the run
// fails with the failure lines and the footer, whatever the pass had
// written before.
TEST_P(ExportCascadeFailures, EndTheRun) {
    ASSERT_EQ(importTags(golden("cascades.in")), 0) << importLog();
    g_underneath = GetParam().underneath;
    g_test = this;
    ExportTable exporters = exportTable();
    exporters.process = exportThenChange;
    const ZQRC rc = exportLines(kDaily, exporters);
    EXPECT_NE(rc, 0);
    const Lines lines = tagLines();
    const Lines failure = failureLines(rc, exportruntest::messageOf(rc));
    ASSERT_GE(lines.size(), failure.size() + 4);
    EXPECT_EQ(Lines(lines.end() - 4 - static_cast<long>(failure.size()), lines.end() - 4), failure);
    EXPECT_EQ(countLines(lines, ":COMMENT. Exporting Foreign Keys"), 0);
    EXPECT_EQ(countLines(lines, ":OBJECT.TYPE(BVPOSTBV)"), 0);
    EXPECT_TRUE(feedback().find(":RC." + std::to_string(rc.GetCode()) + "/") != std::string::npos) << feedback();
}

INSTANTIATE_TEST_SUITE_P(
    Each, ExportCascadeFailures,
    testing::Values(PassFailure{"deleted",
                                [](ExportCascade& t) {
                                    t.run("DELETE FROM " + t.named("businessview") + " WHERE name = 'Extract'");
                                }},
                    PassFailure{"norelations",
                                [](ExportCascade& t) { t.run("DROP TABLE " + t.named("relationship")); }}),
    [](const testing::TestParamInfo<PassFailure>& info) { return std::string(info.param.name); });

}  // namespace
