// The configuration library's client profile import: cfgica's code 48 of a
// profile of N NODE sections and N DB sections (each database at its own
// node), in system-only mode, so that the import's own work is measured
// (the sections read, the entries built, the session's caches searched and
// kept in step) without the directory files, beside N rows inserted into
// SQLite in autocommit mode (one statement, one transaction each), with
// synchronous = OFF so that neither side waits for the disk. Before
// each round the caches are emptied and the SQLite table dropped. N is
// 1,000 and 10,000; the ratios and the import's scaling are printed at the
// end.
//
//   build/release/bench/bench_cfg_import
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "cfgaops.h"
#include "cfgica.h"

namespace {

int must(int rc, const char* what) {
    if (rc < 0) {
        std::fprintf(stderr, "%s answered %d\n", what, rc);
        std::abort();
    }
    return rc;
}

int run(int code, void* data = nullptr) { return must(cfgica(code, data, nullptr, nullptr), "cfgica"); }

void writeProfile(const std::string& path, int sections) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[FILE_DESCRIPTION]\r\nFILE_CONTENT=KVT TOV Exported Data Sources\r\n";
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        out << "\r\n[NODE>N" << n << "]\r\nProtocol=TCPIP\r\nHostname=db" << n
            << ".example\r\nPortnumber=50000\r\nComment=node " << n << "\r\n";
        out << "\r\n[DB>N" << n << ":A" << n << "]\r\nDir_entry_type=REMOTE\r\nDBName=DB" << n
            << "\r\nAuthentication=SERVER\r\n";
    }
}

// Empty caches for the next round: the import adds to them.
void emptyCaches(cfgSession& s) {
    cfgList<cfgNode>::release(s.nodeDirList);
    s.nodeDirList = cfgList<cfgNode>::create();
    cfgList<cfgDB>::release(s.dbDirList);
    s.dbDirList = cfgList<cfgDB>::create();
    cfgList<cfgDCS>::release(s.dcsList);
    s.dcsList = cfgList<cfgDCS>::create();
}

void sqliteCheck(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
        std::abort();
    }
}

// N rows, each its own transaction, as an autocommit connection runs them.
void insertRows(sqlite3* db, int rows) {
    sqlite3_stmt* insert = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT INTO entries (name, host, port) VALUES (?, ?, ?)", -1, &insert, nullptr),
                db, "prepare");
    for (int i = 0; i < rows; ++i) {
        const std::string name = "N" + std::to_string(i), host = "db" + std::to_string(i) + ".example";
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, 50000);
        sqliteCheck(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

void BM_ImportThroughCode48(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    zqtest::KvtTestInstall install(1, {}, {});
    const zqtest::ScratchFolder folder{"cfgimportbench"};
    cfgSysInst descriptor;
    run(0, &descriptor);
    run(65);
    const std::string path = folder.file("import.spf");
    writeProfile(path, sections);
    cfgProfile profile;
    profile.setName(path.c_str());
    run(4, &profile);
    cfgSession& session = *cfga::currentSession();
    emptyCaches(session);
    sqlite3* db = nullptr;
    sqliteCheck(sqlite3_open(folder.file("baseline.db").c_str(), &db), db, "open");
    sqliteCheck(sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr), db, "pragma");
    const char* create = "CREATE TABLE entries (name TEXT, host TEXT, port INTEGER)";
    sqliteCheck(sqlite3_exec(db, create, nullptr, nullptr, nullptr), db, "create");
    zqtest::alternateRounds(
        state, 2.0 * sections,
        [&] {
            if (run(48) != 0) std::abort();  // every step held
        },
        [&] { insertRows(db, 2 * sections); },
        [&] {
            emptyCaches(session);
            sqliteCheck(sqlite3_exec(db, "DELETE FROM entries", nullptr, nullptr, nullptr), db, "delete");
        });
    sqlite3_close(db);
    run(1);
}

BENCHMARK(BM_ImportThroughCode48)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"code 48 of 1,000 NODE and 1,000 DB sections against as many SQLite autocommit inserts, sections",
          {"BM_ImportThroughCode48/1000/iterations:4/real_time", "class_per_s"},
          {"BM_ImportThroughCode48/1000/iterations:4/real_time", "raw_per_s"}},
         {"code 48 of 10,000 NODE and 10,000 DB sections against as many SQLite autocommit inserts, sections",
          {"BM_ImportThroughCode48/10000/iterations:4/real_time", "class_per_s"},
          {"BM_ImportThroughCode48/10000/iterations:4/real_time", "raw_per_s"}},
         {"code 48: sections per second at 10,000 against at 1,000 (1 is linear)",
          {"BM_ImportThroughCode48/10000/iterations:4/real_time", "class_per_s"},
          {"BM_ImportThroughCode48/1000/iterations:4/real_time", "class_per_s"}}});
}
