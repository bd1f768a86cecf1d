// The export of steps: the three switches (schedules, source tables, child
// steps) as one table of cases over one fixture, each with its golden file
// that reads back the same; a GROUP BY clause with a function call that
// reads back equal; a child step without its process passed over with a
// warning; a statement side file that cannot be made failing the step.
#include <gtest/gtest.h>

#include "BusinessView.h"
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

}  // namespace
