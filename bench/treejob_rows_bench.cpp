// Rows moved through a tree of steps: the diamond of the tree jobs' end-to-end
// tests (jobtest::DiamondDatabase: D fills ITEMS from the source, B and C
// fill theirs from ITEMS, A fills its own from B's) with 100,000 source rows,
// hubserver and hublogger as real processes on an SQLite control file
// (ZQ_TEST_DB may choose another back end) and our test agent started by the
// hub. A POPULATE_BV of A with edition 0, wanting a reply: rows per second
// into A's target, beside the same four populations done as one
// INSERT ... SELECT per step on the same scratch databases by this program,
// in alternating rounds.
//
//   build/release/bench/bench_treejob_rows
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "ZQPopulateTreeJob.h"
#include "benchratio.h"
#include "benchfixture.h"
#include "commandcodes.h"
#include "editionjobtesting.h"

namespace {

constexpr long long kSourceRows = 100000;
// Rows of the baseline carry this edition number, so that they are told apart.
constexpr int kBaselineEdition = -1;

// The diamond's fixture, set up once for the whole program.
class Diamond : public zqtest::DrivenFixture<jobtest::DiamondDatabase> {
public:
    Diamond() : DrivenFixture("bench_treejob_rows") {}
    void up() {
        DrivenFixture::up();
        const std::string more = scratch.run(
            {"INSERT INTO " + scratch.source("ITEMS") +
             " (ID, NAME) SELECT i, 'item ' || i FROM (WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 "
             "FROM n WHERE i < " +
             std::to_string(kSourceRows) + ") SELECT i FROM n) numbers"});
        if (!more.empty()) fail("the source rows: " + more);
        itemsBefore = rowsIn("ITEMS");
        startServer();
        check("the server did not start: " + dump());
    }

    // One POPULATE_BV of A through the server: the rows in A's new edition.
    long long populate() {
        std::optional<ZQKernelMessage> reply;
        if (const int code = ask(POPULATE_BV, 0, &reply, "A"); code != 0)
            fail("POPULATE_BV of A answered " + std::to_string(code) + " " + dump());
        return rowsIn("A_T", "EDNO = " + std::to_string(reply->GetBENumber()));
    }
    // The same four populations as one INSERT ... SELECT each: the rows into A_T.
    long long insertSelect() {
        const std::string edition = std::to_string(kBaselineEdition);
        const auto copy = [&](const char* to, const std::string& from) {
            return "INSERT INTO " + scratch.target(to) + " (ID, NAME, EDNO) SELECT ID, NAME, " + edition + " FROM " +
                   from;
        };
        const std::string failed =
            scratch.run({copy("ITEMS", scratch.source("ITEMS")), copy("B_T", scratch.target("ITEMS")),
                         copy("C_T", scratch.target("ITEMS")), copy("A_T", scratch.target("B_T"))});
        if (!failed.empty()) fail("the baseline: " + failed);
        return rowsIn("A_T", "EDNO = " + edition);
    }
    // After either: the baseline's rows gone, and D's edition purged by the
    // server (its purge ends after the reply).
    void reset() {
        for (const char* t : {"ITEMS", "B_T", "C_T", "A_T"})
            if (const std::string failed = scratch.run({"DELETE FROM " + scratch.target(t) + " WHERE EDNO = " +
                                                        std::to_string(kBaselineEdition)});
                !failed.empty())
                fail(std::string("the baseline's clean-up: ") + failed);
        await([&] { return rowsIn("ITEMS") == itemsBefore; }, "D's purge");
    }

    long long itemsBefore = 0;
};

Diamond* diamond = nullptr;

void BM_DiamondRows(benchmark::State& state) {
    Diamond& d = *diamond;
    // A first run outside the rounds: the agent and the connections warm.
    const long long rows = d.populate();
    if (rows != d.itemsBefore + kSourceRows)
        d.fail("A's edition holds " + std::to_string(rows) + " rows, not " +
             std::to_string(d.itemsBefore + kSourceRows));
    d.reset();
    zqtest::alternateRounds(
        state, static_cast<double>(rows), [&] { (void)d.populate(); }, [&] { (void)d.insertSelect(); },
        [&] { d.reset(); });
}

BENCHMARK(BM_DiamondRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The job's maker registers itself in its file of the static library:
    // the reference brings that file in.
    static const std::type_info* volatile kept = &typeid(ZQPopulateTreeJob);
    (void)kept;
    Diamond d;
    d.up();
    diamond = &d;
    const int code = zqtest::runWithRatios(
        argc, argv,
        {{"the diamond of steps through hubserver and our agent, rows per second into A's target beside one "
          "INSERT ... SELECT per step",
          {"BM_DiamondRows/iterations:3/real_time", "class_per_s"},
          {"BM_DiamondRows/iterations:3/real_time", "raw_per_s"},
          0.5}});
    diamond = nullptr;
    d.down();
    return code;
}
