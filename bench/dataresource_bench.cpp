// The cost of the table lists over raw ODBC: 10,000 table definitions of one
// owner on one SQLite control file (unless ZQ_TEST_DB says otherwise),
// walked as one list through DataResource::listFirstIR/listNext and through
// a raw prepared SELECT of the same columns into the same buffers. Each
// iteration runs both, in alternating order, so that both meet the same
// caches; the ratio of the two rates is printed at the end.
//
//   build/release/bench/bench_dataresource
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "DataResource.h"
#include "QmdDatabase.h"
#include "RawRowSelect.h"
#include "benchratio.h"
#include "drcolumns.h"

namespace {

using qmdtest::RawRowSelect;

constexpr int kTables = 10000;
constexpr const char* kOwner = "SALES";

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

qmdtest::QmdDatabase& database() {
    static qmdtest::QmdDatabase* db = [] {
        auto* d = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
        InformationResource owner;
        check(owner.setName(kOwner));
        check(owner.setDbType(IR_DBTYPE_KVT_FAMILY));
        check(owner.create(1));
        // The tables through the class, their links as plain rows: linking
        // through the owner's collection reads every link made before.
        dbaseType kind = owner.getDbType();
        sdbType subKind = owner.getSubdbType();
        for (int i = 0; i < kTables; ++i) {
            DataResource dr;
            check(dr.setName(ZQSTRING("S.T" + std::to_string(100000 + i))));
            check(dr.setIRName(kOwner));
            check(dr.create(kind, subKind, 0, 1));
            check(d->exec("INSERT INTO " + d->table("relationship") +
                          " (relation_name, source_rztid, target_rztid) VALUES ('IR_TO_DR_Rel', '" +
                          owner.getDIRId().toString() + "', '" + dr.getDIRId().toString() + "')"));
        }
        check(d->connection().commit());
        return d;
    }();
    return *db;
}

void BM_WalkList(benchmark::State& state) {
    database();
    DRKVT2Cols_t columns;
    RawRowSelect raw(database().connection(), drcol::table(), columns, " where irname = ?", u"SALES");
    zqtest::alternateRounds(
        state, kTables,
        [&] {
            DataResource dr;
            int rows = 0;
            ZQRC rc = dr.listFirstIR(kOwner);
            for (; rc == 0; rc = dr.listNext()) ++rows;
            if (!DIRBase::isNotFound(rc) || rows != kTables) std::abort();
        },
        [&] {
            if (raw.fetchAll() != kTables) std::abort();
        });
}

BENCHMARK(BM_WalkList)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"DataResource::listFirstIR/listNext against a raw prepared select, rows of one list",
                                   {"BM_WalkList/iterations:6/real_time", "class_per_s"},
                                   {"BM_WalkList/iterations:6/real_time", "raw_per_s"}}});
}
