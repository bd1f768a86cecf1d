// Rows through one step: the step WIDE of the server's tests
// (jobtest::WideStepDatabase: every column type the sample warehouse uses)
// with 1,000,000 source rows, hubserver and hublogger as real processes on
// the test's control database and our test agent started by the hub, the
// step committing once as the sample's step does. A POPULATE_BV of WIDE
// wanting a reply: rows per second into its target, beside the same copy
// as one INSERT ... SELECT done by this program on the same scratch
// databases (on SQLite the source attached to the target's connection, on
// PostgreSQL two schemas of one database), in alternating rounds. SQLite
// unless ZQ_TEST_DB says otherwise:
//
//   build/release/bench/bench_steprows
//   scripts/pg env ZQ_TEST_DB=postgresql build/release/bench/bench_steprows
#include <benchmark/benchmark.h>

#include <string>
#include <typeinfo>

#include "ZQPopulateTreeJob.h"
#include "benchfixture.h"
#include "benchratio.h"
#include "editionjobtesting.h"

namespace {

constexpr long kRows = 1000000;
// Rows of the baseline carry this edition number, so that they are told apart.
constexpr int kBaselineEdition = -1;

class Wide : public zqtest::DrivenFixture<jobtest::WideStepDatabase> {
public:
    Wide() : DrivenFixture("bench_steprows") {}
    void up() {
        DrivenFixture::up();
        wideStep(kRows, 0);
        check("the step could not be made");
        startServer();
        check("the server did not start: " + dump());
    }
    const char* backend() const { return zqtest::backendName(scratch.backend()); }
    long long rowsOf(const std::string& where) {
        return scratch.number("SELECT COUNT(*) FROM " + scratch.target("WIDE_T") + " WHERE " + where);
    }
    // One POPULATE_BV of WIDE through the server: the rows of its new edition.
    long long step() {
        const int e = populate();
        check("POPULATE_BV of WIDE failed: " + dump());
        return rowsOf("EDNO = " + std::to_string(e));
    }
    long long insertSelect() {
        const std::string failed = scratch.run(
            {"INSERT INTO " + scratch.target("WIDE_T") + " (" + kWideColumns + ", EDNO) SELECT " + kWideColumns +
             ", " + std::to_string(kBaselineEdition) + " FROM " + scratch.source("WIDE")});
        if (!failed.empty()) fail("the baseline: " + failed);
        return rowsOf("EDNO = " + std::to_string(kBaselineEdition));
    }
    // After either: the target empty again, so that no round pays for the
    // rows of another (an edition the step no longer keeps finds none).
    void reset() {
        if (const std::string failed = scratch.run({"DELETE FROM " + scratch.target("WIDE_T")}); !failed.empty())
            fail("the clean-up: " + failed);
    }
};

Wide* wide = nullptr;

void BM_StepRows(benchmark::State& state) {
    Wide& w = *wide;
    // A first run outside the rounds, checked: the agent and the connections warm.
    if (const long long rows = w.step(); rows != kRows)
        w.fail("the step's edition holds " + std::to_string(rows) + " rows, not " + std::to_string(kRows));
    w.reset();
    if (const long long rows = w.insertSelect(); rows != kRows)
        w.fail("the baseline holds " + std::to_string(rows) + " rows");
    w.reset();
    const auto whole = [&](long long rows, const char* what) {
        if (rows != kRows) w.fail(std::string(what) + " moved " + std::to_string(rows) + " rows");
    };
    zqtest::alternateRounds(
        state, static_cast<double>(kRows), [&] { whole(w.step(), "the step"); },
        [&] { whole(w.insertSelect(), "the baseline"); }, [&] { w.reset(); });
    state.SetLabel(w.backend());
}

BENCHMARK(BM_StepRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The job's maker registers itself in its file of the static library:
    // the reference brings that file in.
    static const std::type_info* volatile kept = &typeid(ZQPopulateTreeJob);
    (void)kept;
    Wide w;
    w.up();
    wide = &w;
    const int code = zqtest::runWithRatios(
        argc, argv,
        {{"1,000,000 rows of every sample column type through one step (hubserver and our agent) beside "
          "INSERT ... SELECT",
          {"BM_StepRows/iterations:3/real_time", "class_per_s"},
          {"BM_StepRows/iterations:3/real_time", "raw_per_s"},
          0.5}});
    wide = nullptr;
    w.down();
    return code;
}
