// A load of 1,000,000 kvtgen rows through the table driver (REPLACE, ended
// durably by its commit) into a table with an identity column and two
// generated columns, with one and four formatters, beside the same rows
// into the same table without those columns, and beside PostgreSQL's COPY
// into a table with GENERATED ALWAYS AS IDENTITY (CACHE 1000) and the same
// stored generated columns (truncated before each round; the server of
// scripts/pg, skipped without ZQ_PG_*), in alternating rounds; the ratios.
// Goal: at least 0.7 of the load without identity and generated columns.
//
//   scripts/pg build/release/bench/bench_identityload
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "programrun.h"
#include "sqlu.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqluvtld.h"
#include "targetpaths.h"

namespace {

constexpr int kRows = 1000000;
constexpr const char* kInput = "CREATE TABLE I (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30))";

class Engine {
public:
    Engine() {
        hooks_.sqlu_process_pending_operation = reinterpret_cast<void*>(sqlu_process_pending_operation);
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        hooks_.sqluUndoLoadLocLR = reinterpret_cast<void*>(sqluUndoLoadLocLR);
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_.folder("db"));
        if (harness_->openCode() != 0) std::abort();
        kvtDatautilRegister(&hooks_);
        ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
        ddl("CREATE TABLE GEN (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30), "
            "ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (CACHE 1000), "
            "C3 INTEGER GENERATED ALWAYS AS (C1 * 2 + C2), U VARCHAR(20) GENERATED ALWAYS AS (UPPER(C4))) IN TS");
        ddl("CREATE TABLE PLAIN (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30)) IN TS");
        const std::string schema = folder_.write("i.sql", kInput);
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(folder_, "kvtgen").run(
            {KVTGEN_PROGRAM, "--schema", schema, "--seed", "5", "--rows", std::to_string(kRows), "--format", "del",
             "--out", folder_.file("i")},
            {});
        if (gen.status != 0) std::abort();
        file_ = folder_.file("i") + ".del";
    }
    const std::string& file() const { return file_; }

    // One REPLACE load of the file into `table`, committed by the driver.
    void load(const char* table, int16_t formatters) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLO_MEM_POOL pool = nullptr;
            if (sqlogmpol2(nullptr, 97, -1, 0, 0, 0, &pool)) std::abort();
            LdReqDesc* d = nullptr;
            if (sqluCreateChild(pool, &d) || d->createTableInfo() || d->createMembers()) std::abort();
            std::string name = table, schema = "KVTOWNER";
            d->table = name.data();
            d->schema = schema.data();
            sqlca ca{};
            sqluTableInfo* info = d->tableInfo;
            if (info->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &ca) ||
                sqluGetCatalogInfo(info, agent, d->table, 0, 0, nullptr, d, &ca))
                std::abort();
            SQLU_LOAD_DRIVER_REQ r{};
            r.kind = SQLU_LDKIND_TABLE;
            r.action = 'R';
            r.schema = "KVTOWNER";
            r.table = table;
            r.poolId = uint16_t(info->poolId);
            r.tableId = uint16_t(info->objectId);
            r.newLoad = 1;
            r.options.mode = SQLU_LDMODE_NEW;
            r.options.restartPhase = ' ';
            r.options.statsOpt = ' ';
            r.options.cpuParallelism = formatters;
            r.options.table.tableInfo = info;
            sqlu_location_entry entry{};
            std::snprintf(entry.location_entry, sizeof entry.location_entry, "%s", file_.c_str());
            sqlu_media_list source{};
            source.media_type = 'S';
            source.sessions = 1;
            source.target.location = &entry;
            r.options.table.sourceList = &source;
            sqloinca(&ca);
            sqloinca(&r.catalogCa);
            r.ca = &ca;
            sqlu_loadapi_load_cb lb{};
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            void* saved = sd->loadControl;
            sd->loadControl = &lb;
            (void)sqluLoadDriverRun(&r, agent, &lb);
            sd->loadControl = saved;
            if (ca.sqlcode < 0) {
                std::fprintf(stderr, "the load of %s failed: %d\n", table, int(ca.sqlcode));
                std::abort();
            }
            d->table = d->schema = nullptr;
            (void)d->term();
            (void)sqlofpol(pool);
        });
    }

private:
    void ddl(const std::string& text) {
        sqlca ca{};
        if (kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca) != 0) std::abort();
    }
    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder folder_{"identityload"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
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
        const char* host = std::getenv("ZQ_PG_HOST");
        if (!host) return;
        const std::string info = std::string("host=") + host + " port=" + std::getenv("ZQ_PG_PORT") +
                                 " dbname=" + std::getenv("ZQ_PG_DATABASE") + " user=" + std::getenv("ZQ_PG_USER") +
                                 " password=" + std::getenv("ZQ_PG_PASSWORD");
        conn_ = PQconnectdb(info.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            PQfinish(conn_);
            conn_ = nullptr;
            return;
        }
        exec("DROP TABLE IF EXISTS gen");
        exec("CREATE TABLE gen (c1 SMALLINT NOT NULL, c2 SMALLINT, c4 VARCHAR(20), c5 VARCHAR(30), "
             "id BIGINT GENERATED ALWAYS AS IDENTITY (CACHE 1000), c3 INTEGER GENERATED ALWAYS AS (c1 * 2 + c2) STORED, "
             "u VARCHAR(20) GENERATED ALWAYS AS (UPPER(c4)) STORED)");
    }
    ~Postgres() {
        if (conn_) PQfinish(conn_);
    }
    bool ready() const { return conn_ != nullptr; }
    void truncate() { exec("TRUNCATE gen"); }
    void copy(const std::string& file) {
        PGresult* r = PQexec(conn_, "COPY gen (c1, c2, c4, c5) FROM STDIN WITH (FORMAT csv, NULL '')");
        if (PQresultStatus(r) != PGRES_COPY_IN) std::abort();
        PQclear(r);
        std::ifstream in(file, std::ios::binary);
        char buffer[1 << 16];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            if (PQputCopyData(conn_, buffer, int(in.gcount())) != 1) std::abort();
        if (PQputCopyEnd(conn_, nullptr) != 1) std::abort();
        while ((r = PQgetResult(conn_)) != nullptr) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) std::abort();
            PQclear(r);
        }
    }

private:
    void exec(const char* statement) {
        PGresult* r = PQexec(conn_, statement);
        const ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK) std::abort();
    }
    PGconn* conn_ = nullptr;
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

BENCHMARK(BM_IdentityLoadOne)->Iterations(3)->UseRealTime();
BENCHMARK(BM_IdentityLoadFour)->Iterations(3)->UseRealTime();
BENCHMARK(BM_IdentityLoadOneVsCopy)->Iterations(3)->UseRealTime();
BENCHMARK(BM_IdentityLoadFourVsCopy)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* name, const char* counter) {
        return zqtest::Rate{std::string(name) + "/iterations:3/real_time", counter};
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
