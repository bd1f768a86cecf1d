// The cost of the step list frame over raw ODBC: 10,000 stored steps on one
// SQLite control file (unless ZQ_TEST_DB says otherwise), walked as one list
// through BusinessView::listFirst/listNext (each loaded row starts from a new
// step's state, its 34 relation collections made anew) and through a raw
// prepared SELECT of the same columns into the same buffers. Each iteration
// runs both, in alternating order, so that both meet the same caches; the
// ratio of the two rates is printed at the end.
//
//   build/release/bench/bench_steplist
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BusinessView.h"
#include "QmdDatabase.h"
#include "RawRowSelect.h"
#include "benchratio.h"
#include "bvcolumns.h"

namespace {

using qmdtest::RawRowSelect;

constexpr int kSteps = 10000;
constexpr int kCommitEvery = 1000;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

qmdtest::QmdDatabase& database() {
    static qmdtest::QmdDatabase* db = [] {
        auto* d = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
        (void)DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType);
        for (int i = 0; i < kSteps; ++i) {
            BusinessView bv;
            check(bv.setName(ZQSTRING("STEP" + std::to_string(100000 + i))));
            check(bv.setShortDescription("a step of the benchmark"));
            check(bv.setContact("Ann"));
            check(bv.create(1));
            if ((i + 1) % kCommitEvery == 0) check(d->connection().commit());
        }
        check(d->connection().commit());
        return d;
    }();
    return *db;
}

void BM_WalkList(benchmark::State& state) {
    database();
    BVBuffer columns;
    RawRowSelect raw(database().connection(), bvcol::table(), columns);
    zqtest::alternateRounds(
        state, kSteps,
        [&] {
            BusinessView bv;
            int rows = 0;
            ZQRC rc = bv.listFirst();
            for (; rc == 0; rc = bv.listNext()) ++rows;
            if (!DIRBase::isNotFound(rc) || rows != kSteps) std::abort();
        },
        [&] {
            if (raw.fetchAll() != kSteps) std::abort();
        });
}

BENCHMARK(BM_WalkList)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"BusinessView::listFirst/listNext against a raw prepared select, rows of one list",
                                   {"BM_WalkList/iterations:6/real_time", "class_per_s"},
                                   {"BM_WalkList/iterations:6/real_time", "raw_per_s"},
                                   0.67}});
}
