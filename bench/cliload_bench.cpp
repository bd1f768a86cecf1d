// A CLI load of 1,000,000 rows (INTEGER, BIGINT, VARCHAR(40)): the load
// request of file type '6' through the load route-in on an agent, the rows
// through the agent's array-input entry in arrays of 1000 as the CLI
// driver hands them over, the final call (REPLACE, ended durably by the
// driver's commit); beside PostgreSQL's COPY ... FROM STDIN of the same
// rows as text (t truncated before each round; the server of scripts/pg,
// skipped without ZQ_PG_*), in alternating rounds; the ratio. Goal: at
// least 0.5 of COPY FROM STDIN.
//
//   scripts/pg build/release/bench/bench_cliload
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ClientLoadStream.h"
#include "benchloadkit.h"
#include "benchratio.h"
#include "sqleagent.h"

namespace {

constexpr int kRows = 1000000;
constexpr size_t kArray = 1000;
constexpr int32_t kSendNextChunk = 3534;

// The rows as the application's values and as PostgreSQL's COPY text.
struct Rows {
    Rows() : keys(kRows), bigs(kRows), texts(kRows), values(size_t(kRows) * 3) {
        for (int i = 0; i < kRows; ++i) {
            keys[size_t(i)] = i;
            bigs[size_t(i)] = int64_t(i) * 1000003;
            texts[size_t(i)] = "v" + std::to_string(i) + " of the application";
            sqlz_value* v = &values[size_t(i) * 3];
            v[0] = {SQLV_TYPE_INTEGER, 4, 0, 0, &keys[size_t(i)]};
            v[1] = {SQLV_TYPE_BIGINT, 8, 0, 0, &bigs[size_t(i)]};
            v[2] = {SQLV_TYPE_VARCHAR, int16_t(texts[size_t(i)].size()), 0, 0, texts[size_t(i)].data()};
            rows.push_back(v);
            copyText += std::to_string(i) + '\t' + std::to_string(bigs[size_t(i)]) + '\t' + texts[size_t(i)] + '\n';
        }
    }
    std::vector<int32_t> keys;
    std::vector<int64_t> bigs;
    std::vector<std::string> texts;
    std::vector<sqlz_value> values;
    std::vector<const sqlz_value*> rows;
    std::string copyText;
};

const Rows& rows() {
    static const Rows r;
    return r;
}

using ArrayInput = int (*)(sqle_agent_privatecb*, const sqlz_value* const*, uint32_t, sqlca*);

class Engine {
public:
    Engine() {
        kit_.ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
        kit_.ddl("CREATE TABLE T (I INTEGER NOT NULL, B BIGINT, V VARCHAR(40)) IN TS");
    }
    void load() {
        const Rows& r = rows();
        kit_.harness().run([&](sqle_agent_privatecb* agent) {
            zqtest::clientload::InProcessRequest start(zqtest::clientload::cliLoadTriplets("KVTOWNER", "T", 'R'));
            sqlca ca{};
            (void)sqluvtld_route_in(start.request, &ca);
            if (ca.sqlcode != kSendNextChunk) zqbench::die("the CLI load did not start: " + std::to_string(ca.sqlcode));
            for (size_t at = 0; at < r.rows.size(); at += kArray) {
                auto input = reinterpret_cast<ArrayInput>(agent->ucFunctions.entry[SQLE_UC_FUNCTION_ARRAY_INPUT]);
                const uint32_t n = uint32_t(std::min(kArray, r.rows.size() - at));
                if (input(agent, r.rows.data() + at, n, &ca) != 0) zqbench::die("rows: " + std::to_string(ca.sqlcode));
            }
            zqtest::clientload::InProcessRequest last(zqtest::clientload::cliLoadTriplets("KVTOWNER", "T", 'R'));
            (void)sqluvtld_route_in(last.request, &ca);
            if (ca.sqlcode < 0) zqbench::die("the CLI load's end: " + std::to_string(ca.sqlcode));
        });
    }

private:
    zqbench::LoadBenchEngine kit_{"cliload", [](KVT_DATAUTIL_HOOKS& h) {
                                      h.sqluCliAddRecToBuffer = reinterpret_cast<void*>(&sqluCliAddRecToBuffer);
                                  }};
};

Engine& engine() {
    static Engine e;
    return e;
}

class Postgres {
public:
    Postgres() {
        if (!pg_.ready()) return;
        pg_.exec("DROP TABLE IF EXISTS cliload_t");
        pg_.exec("CREATE TABLE cliload_t (i INTEGER NOT NULL, b BIGINT, v VARCHAR(40))");
        ready_ = true;
    }
    bool ready() const { return ready_; }
    void truncate() { pg_.exec("TRUNCATE cliload_t"); }
    void copyIn() {
        const std::string& text = rows().copyText;
        pg_.startCopyIn("COPY cliload_t FROM STDIN");
        for (size_t at = 0; at < text.size(); at += 1 << 16) pg_.putCopyIn(text.substr(at, 1 << 16));
        pg_.endCopyIn();
    }

private:
    zqbench::PgConnection pg_;
    bool ready_ = false;
};

Postgres& postgres() {
    static Postgres p;
    return p;
}

void BM_CliLoadVsCopyFromStdin(benchmark::State& s) {
    if (!postgres().ready()) {
        s.SkipWithError("no PostgreSQL server: run under scripts/pg");
        return;
    }
    (void)rows();
    Engine& e = engine();
    zqtest::alternateRounds(s, kRows, [&] { e.load(); }, [] { postgres().copyIn(); }, [] { postgres().truncate(); });
}

BENCHMARK(BM_CliLoadVsCopyFromStdin)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const zqtest::Rate system{"BM_CliLoadVsCopyFromStdin/iterations:3/real_time", "class_per_s"};
    const zqtest::Rate baseline{"BM_CliLoadVsCopyFromStdin/iterations:3/real_time", "raw_per_s"};
    return zqtest::runWithRatios(argc, argv, {{"CLI load / PostgreSQL COPY FROM STDIN", system, baseline, 0.5}});
}
