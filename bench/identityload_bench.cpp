// A load of 1,000,000 kvtgen rows through the table driver (REPLACE, ended
// durably by its commit) into a table with an identity column and two
// generated columns, with one and four formatters, beside the same rows
// into the same table without those columns, and beside PostgreSQL's COPY
// into a table with GENERATED ALWAYS AS IDENTITY (CACHE 1000) and the same
// stored generated columns (truncated before each round; the server of
// scripts/pg, skipped without ZQ_PG_*), in five alternating rounds; the
// ratios.
// Goal: at least 0.7 of the load without identity and generated columns.
//
//   scripts/pg build/release/bench/bench_identityload
#include <benchmark/benchmark.h>

#include <string>

#include "ScratchFolder.h"
#include "benchloadkit.h"
#include "benchratio.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

constexpr int kRows = 1000000;
constexpr const char* kInput = "CREATE TABLE I (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30))";

class Engine {
public:
    Engine() {
        kit_.ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
        kit_.ddl("CREATE TABLE GEN (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30), "
                 "ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (CACHE 1000), "
                 "C3 INTEGER GENERATED ALWAYS AS (C1 * 2 + C2), U VARCHAR(20) GENERATED ALWAYS AS (UPPER(C4))) IN TS");
        kit_.ddl("CREATE TABLE PLAIN (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30)) IN TS");
        const zqtest::ScratchFolder& folder = kit_.scratch();
        const std::string schema = folder.write("i.sql", kInput);
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(folder, "kvtgen").run(
            {KVTGEN_PROGRAM, "--schema", schema, "--seed", "5", "--rows", std::to_string(kRows), "--format", "del",
             "--out", folder.file("i")},
            {});
        if (gen.status != 0) zqbench::die("kvtgen: " + gen.err);
        file_ = folder.file("i") + ".del";
    }
    const std::string& file() const { return file_; }

    // One REPLACE load of the file into `table`, committed by the driver.
    void load(const char* table, int16_t formatters) {
        kit_.driverLoad({.table = table, .file = file_, .formatters = formatters, .catalogInfo = true});
    }

private:
    zqbench::LoadBenchEngine kit_{"identityload"};
    std::string file_;
};

Engine& engine() {
    static Engine e;
    return e;
}

// PostgreSQL's table with its identity and stored generated columns; COPY
// of the file in CSV form.
class Postgres {
public:
    Postgres() {
        if (!pg_.ready()) return;
        pg_.exec("DROP TABLE IF EXISTS gen");
        pg_.exec("CREATE TABLE gen (c1 SMALLINT NOT NULL, c2 SMALLINT, c4 VARCHAR(20), c5 VARCHAR(30), "
                 "id BIGINT GENERATED ALWAYS AS IDENTITY (CACHE 1000), c3 INTEGER GENERATED ALWAYS AS (c1 * 2 + c2) STORED, "
                 "u VARCHAR(20) GENERATED ALWAYS AS (UPPER(c4)) STORED)");
    }
    bool ready() const { return pg_.ready(); }
    void truncate() { pg_.exec("TRUNCATE gen"); }
    void copy(const std::string& file) { pg_.copyIn("COPY gen (c1, c2, c4, c5) FROM STDIN WITH (FORMAT csv, NULL '')", file); }

private:
    zqbench::PgConnection pg_;
};

Postgres& postgres() {
    static Postgres p;
    return p;
}

void againstPlain(benchmark::State& state, int16_t formatters) {
    Engine& e = engine();
    auto system = [&] { e.load("GEN", formatters); };
    auto baseline = [&] { e.load("PLAIN", formatters); };
    zqtest::warmUp(std::chrono::milliseconds(1), system, baseline);
    zqtest::alternateRounds(state, kRows, system, baseline);
}

void againstPostgres(benchmark::State& state, int16_t formatters) {
    if (!postgres().ready()) {
        state.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    Engine& e = engine();
    auto system = [&] { e.load("GEN", formatters); };
    auto baseline = [&] { postgres().copy(e.file()); };
    zqtest::alternateRounds(state, kRows, system, baseline, [] { postgres().truncate(); });
}

void BM_IdentityLoadOne(benchmark::State& s) { againstPlain(s, 1); }
void BM_IdentityLoadFour(benchmark::State& s) { againstPlain(s, 4); }
void BM_IdentityLoadOneVsCopy(benchmark::State& s) { againstPostgres(s, 1); }
void BM_IdentityLoadFourVsCopy(benchmark::State& s) { againstPostgres(s, 4); }

BENCHMARK(BM_IdentityLoadOne)->Iterations(5)->UseRealTime();
BENCHMARK(BM_IdentityLoadFour)->Iterations(5)->UseRealTime();
BENCHMARK(BM_IdentityLoadOneVsCopy)->Iterations(5)->UseRealTime();
BENCHMARK(BM_IdentityLoadFourVsCopy)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* name, const char* counter) {
        return zqtest::Rate{std::string(name) + "/iterations:5/real_time", counter};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {{"identity and generated columns / plain table, one formatter", rate("BM_IdentityLoadOne", "class_per_s"),
          rate("BM_IdentityLoadOne", "raw_per_s"), 0.7},
         {"identity and generated columns / plain table, four formatters", rate("BM_IdentityLoadFour", "class_per_s"),
          rate("BM_IdentityLoadFour", "raw_per_s"), 0.7},
         {"identity and generated columns, one formatter / PostgreSQL COPY", rate("BM_IdentityLoadOneVsCopy", "class_per_s"),
          rate("BM_IdentityLoadOneVsCopy", "raw_per_s"), 0},
         {"identity and generated columns, four formatters / PostgreSQL COPY",
          rate("BM_IdentityLoadFourVsCopy", "class_per_s"), rate("BM_IdentityLoadFourVsCopy", "raw_per_s"), 0}});
}
