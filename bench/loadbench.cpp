// loadbench: the load through a running node beside PostgreSQL's COPY,
// sqlite3's .import and the ceilings of reading and writing the file, on
// one kvtgen DEL file (INTEGER, BIGINT, DECIMAL(12,2), VARCHAR(40),
// CHAR(10), DATE in the form every engine reads alike).
//
//   loadbench --rows N [--rounds R] [--out FILE] [--only NAMES]
//
// --only: the configurations of a comma-separated list of their names.
// LOADBENCH_BUFFPAGE: the database's BUFFPAGE (buffer pool frames of
// 4 KB), unset the configuration's default.
// The configurations without indexes: INSERT into an empty table, REPLACE
// of a full one, SAVECOUNT 1,000,000, three buffer manipulators, CPU
// parallelism 2, 4 and 8, INSERT into a half-full table. Each configuration
// runs R rounds (default 5); within a round the load and the baselines
// alternate their order, the input in the page cache, each ending durably
// (the load's commit; PostgreSQL with the fsync the server runs with;
// sqlite3 with synchronous=FULL; dd with conv=fsync). The load goes through
// the node's channel as the administration API sends it; its time is the
// request's, from send to answer, and its load phase's the span between the
// message file's 3500 and 3515 records of the LOAD phase. PostgreSQL is
// measured when scripts/pg has named a server: COPY (a) into a logged table
// made beforehand, (b) into one truncated in the COPY's transaction (no WAL
// under wal_level=minimal), and beside a parallelism-N load N concurrent
// COPYs of the file's N slices into table (a). The ceilings: cat of the file
// to the null device, the DEL reader alone into a null sink (bench_delread's
// loop, in this process) and dd conv=fsync of the file. The index configurations load tables
// with 1 unique index (C1) and with 1 unique and 2 non-unique ones (C4;
// C6 DESC, C2): REBUILD into an empty table beside PostgreSQL's COPY into
// a table without indexes followed by CREATE INDEX, and INCREMENTAL of the
// file's second half into a table holding its first half beside COPY into
// the indexed table; PostgreSQL's maintenance_work_mem is the load's sort
// memory (SORTHEAP), text keys COLLATE "C", and the build phase's rows/s
// comes from the load's message file (its BUILD start and end times). The
// generated file keeps the first line of each C1 value, so that both
// engines' unique indexes take every row.
// Prints one CSV line per configuration and a "path:"
// line per comparison with a goal, in the form of scripts/bench, and the
// node's processor time per row of a load (its threads together; a figure
// the machine's other work changes little). Programs
// run from argument vectors, never through a shell.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "LoadNodeClient.h"
#include "ScratchFolder.h"
#include "benchpath.h"
#include "cfgfile.h"
#include "childprocess.h"
#include "delreadloop.h"
#include "programrun.h"
#include "targetpaths.h"
#include "textwriter.h"

namespace {

constexpr const char* kColumns =
    "(C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";
constexpr const char* kPgColumns =
    "(c1 integer not null, c2 bigint, c3 numeric(12,2), c4 varchar(40), c5 char(10), c6 date)";

using Clock = std::chrono::steady_clock;

double seconds(const std::function<bool()>& work, bool* ok) {
    const auto t0 = Clock::now();
    *ok = work() && *ok;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A program that may run long (sqlite3's import of 10 M rows): its end is
// awaited this long.
constexpr std::chrono::minutes kProgramBound{30};

// The index sets of the tables the configurations load: none (B), one
// unique (BU), one unique and two non-unique (BX); the same for
// PostgreSQL's tables of the same names.
struct IndexSet {
    const char* table;
    const char* pgTable;
    std::vector<std::string> kvt, pg;
};
const std::vector<IndexSet>& indexSets() {
    static const std::vector<IndexSet> sets = {
        {"B", "b0", {}, {}},
        {"BU", "bu", {"CREATE UNIQUE INDEX APP.BU1 ON APP.BU (C1)"}, {"CREATE UNIQUE INDEX bu1 ON bu (c1)"}},
        {"BX", "bx",
         {"CREATE UNIQUE INDEX APP.BX1 ON APP.BX (C1)", "CREATE INDEX APP.BX2 ON APP.BX (C4)",
          "CREATE INDEX APP.BX3 ON APP.BX (C6 DESC, C2)"},
         {"CREATE UNIQUE INDEX bx1 ON bx (c1)", "CREATE INDEX bx2 ON bx (c4 COLLATE \"C\")",
          "CREATE INDEX bx3 ON bx (c6 DESC, c2)"}}};
    return sets;
}
const IndexSet& indexSet(const std::string& table) {
    for (const IndexSet& s : indexSets())
        if (table == s.table) return s;
    return indexSets().front();
}

// Seconds since midnight of the message file's time text
// (YYYY-MM-DD-HH.MM.SS.ffffff); -1 when it is not one.
double timeOfDay(const std::string& t) {
    if (t.size() < 26) return -1;
    auto num = [&](size_t at, size_t n) { return std::atof(t.substr(at, n).c_str()); };
    return num(11, 2) * 3600 + num(14, 2) * 60 + num(17, 2) + num(20, 6) / 1e6;
}

struct Bench {
    std::map<size_t, std::vector<std::string>> slices;  // the file cut in N slices at line ends, by N
    std::string text;                                    // the file's bytes, for the reader alone
    std::string firstHalf, secondHalf;  // the file's halves at a line end
    int64_t halfRows = 0;                // the lines of the second half
    int32_t sortPages = 0;               // the database's SORTHEAP (4 KB pages)
    int64_t rows = 0, goodRows = 0;
    int rounds = 5;
    uint64_t bytes = 0;
    zqtest::ScratchFolder work{"loadbench"};
    std::string file;
    std::unique_ptr<zqtest::KvtTestInstall> install;
    std::string folder;
    int runs = 0;
    bool pg = std::getenv("ZQ_PG_HOST") != nullptr;
    int nodePid = 0;

    zqtest::ProgramEnd program(const std::vector<std::string>& args, const std::string& input = "") {
        return zqtest::ProgramRun(work, "p" + std::to_string(++runs), kProgramBound).run(args, {}, input);
    }
    // A program whose output goes to the null device: true when it ended with 0.
    static bool quiet(const std::vector<std::string>& args) {
        win::ChildOptions options;
        options.input = win::ChildStream::null();
        options.output = win::ChildStream::null();
        options.error = win::ChildStream::null();
        int error = 0;
        const pid_t pid = win::spawnChild(args, options, error);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    zqtest::ProgramEnd tool(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), install->program(name));
        return program(args);
    }

    bool generate() {
        kvtgen::TableModel table;
        std::string why;
        if (!kvtgen::readSchema(std::string("CREATE TABLE B ") + kColumns, table, why)) return fail(why);
        kvtgen::GenOptions options;
        options.seed = 11;
        options.rows = rows;
        kvtgen::DelOptions del;
        del.csvSubset = true;
        kvtgen::TextGenerated g;
        if (!kvtgen::generateDel(table, options, del, g, why)) return fail(why);
        // The first line of each C1 value only (random INTEGERs repeat now
        // and then): a unique index on C1 then refuses no row.
        text.clear();
        std::set<std::string> seen;
        for (size_t at = 0; at < g.files[0].size();) {
            size_t end = g.files[0].find('\n', at);
            end = end == std::string::npos ? g.files[0].size() : end + 1;
            const std::string line = g.files[0].substr(at, end - at);
            if (seen.insert(line.substr(0, line.find(','))).second) text += line;
            at = end;
        }
        file = work.file("input.del");
        std::ofstream(file, std::ios::binary) << text;
        bytes = text.size();
        goodRows = int64_t(seen.size());
        (void)work.write("empty.del", "");
        const size_t half = text.find('\n', text.size() / 2);
        const size_t cut = half == std::string::npos ? text.size() : half + 1;
        firstHalf = work.write("half1.del", text.substr(0, cut));
        secondHalf = work.write("half2.del", text.substr(cut));
        halfRows = int64_t(std::count(text.begin() + std::ptrdiff_t(cut), text.end(), '\n'));
        return true;
    }
    // The file's n slices at line ends, for n concurrent COPYs, made once.
    const std::vector<std::string>& slicesOf(size_t n) {
        std::vector<std::string>& parts = slices[n];
        if (!parts.empty()) return parts;
        for (size_t k = 0, at = 0; k < n; ++k) {
            size_t end = k + 1 == n ? text.size() : text.find('\n', std::max(at, text.size() * (k + 1) / n));
            end = end == std::string::npos ? text.size() : std::min(text.size(), end + 1);
            parts.push_back(work.write("slice" + std::to_string(n) + "-" + std::to_string(k) + ".del",
                                       text.substr(at, end - at)));
            at = end;
        }
        return parts;
    }
    static bool fail(const std::string& why) {
        std::fprintf(stderr, "loadbench: %s\n", why.c_str());
        return false;
    }

    bool startNode() {
        install = std::make_unique<zqtest::KvtTestInstall>(
            1, std::vector<std::string>{KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
            std::vector<std::string>{KVT_SYS_LIBRARY});
        // LOADBENCH_DATAUTIL names another build of the utility library (a
        // baseline measured beside this one); unset, this build's.
        const char* library = std::getenv("LOADBENCH_DATAUTIL");
        install->linkLibrary(library && *library ? library : DATAUTIL_LIBRARY, "libdatautil.so");
        folder = install->layout().databaseFolder(0, 1);
        std::string text = "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts');\n";
        for (const IndexSet& s : indexSets()) {
            text += std::string("CREATE TABLE APP.") + s.table + " " + kColumns + " IN TS;\n";
            for (const std::string& ix : s.kvt) text += ix + ";\n";
        }
        const std::string ddl = work.write("ddl.sql", text);
        if (tool("kvteng", {"create", folder}).status != 0 ||
            kvt::inst::writeDefaultConfig(install->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database) != 0 ||
            install->catalogPageStore("SAMPLE", 1) != 0 || tool("kvteng", {"ddl", folder, ddl}).status != 0)
            return fail("the database was not made");
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        if (kvt::inst::readConfig(install->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database, block) == 0)
            block.getBinary(kvt::inst::SQLF_DBTN_SORTHEAP, &sortPages, sizeof sortPages);
        if (sortPages <= 0) sortPages = 256;
        // A buffer pool of another size (the indexes of an INCREMENTAL build
        // held in memory, as PostgreSQL's shared buffers hold them).
        if (const char* bp = std::getenv("LOADBENCH_BUFFPAGE"); bp && std::atoi(bp) > 0) {
            const int32_t pages = std::atoi(bp);
            if (block.setBinary(kvt::inst::SQLF_DBTN_BUFFPAGE, &pages, sizeof pages) != 0 ||
                kvt::inst::writeConfig(install->layout().dbCfg(0, 1), block) != 0)
                return fail("BUFFPAGE was not set");
        }
        const zqtest::ProgramEnd started = tool("kvtstart", {"NOMSG"});
        return started.status == 0 || fail("the node did not start: " + started.err);
    }
    // The node's processor time so far (all its threads, ended ones with
    // them), in seconds; 0 when its process is not found. The node is the
    // kvtinstd whose command line names this install's root.
    double nodeCpu() {
        if (nodePid == 0) {
            DIR* d = opendir("/proc");
            for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
                std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
                std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (line.find("kvtinstd") != std::string::npos && line.find(install->root()) != std::string::npos)
                    nodePid = std::atoi(e->d_name);
            }
            if (d) closedir(d);
        }
        std::ifstream in("/proc/" + std::to_string(nodePid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (nodePid == 0 || close == std::string::npos) return 0;
        std::vector<std::string> fields;
        for (size_t at = close + 2, next; at < stat.size(); at = next + 1) {
            next = stat.find(' ', at);
            if (next == std::string::npos) next = stat.size();
            fields.push_back(stat.substr(at, next - at));
        }
        // utime and stime are the 14th and 15th fields, 12th and 13th after the name.
        if (fields.size() < 13) return 0;
        return double(std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())) / double(sysconf(_SC_CLK_TCK));
    }
    void stopNode() {
        if (install) (void)tool("kvtstop", {"NOMSG", "FORCE"});
        install.reset();
    }
    // The rows the last load left, counted from the stopped node's table:
    // a figure of a load that placed fewer rows than the input's good ones
    // means nothing.
    bool countRows(const std::string& table, int64_t expected) {
        const zqtest::ProgramEnd end = tool("kvteng", {"dump", folder, "APP." + table, "--canonical-csv"});
        const int64_t n = int64_t(std::count(end.out.begin(), end.out.end(), '\n'));
        return (end.status == 0 && n == expected) ||
               fail("the table " + table + " holds " + std::to_string(n) + " rows, not " + std::to_string(expected));
    }

    bool load(char action, const std::string& input, uint32_t saveCount, uint16_t parallelism = 1,
              const std::string& table = "B", uint16_t indexingMode = 0, uint16_t bms = 1) {
        // CPU_PARALLELISM: the load parameters' word 57; DISK_PARALLELISM (the
        // buffer manipulators) word 58; INDEXING MODE word 60.
        const std::vector<zqtest::LoadParm> more = {zqtest::loadParm16(57, parallelism), zqtest::loadParm16(58, bms),
                                                    zqtest::loadParm16(60, indexingMode)};
        const zqtest::LoadAnswer a = zqtest::LoadNodeClient("KVTT", "sample")
                                         .run(zqtest::loadFrame("APP", table, action, input, saveCount, "", "", "", more));
        if (!a.answered || a.ca.sqlcode < 0)
            return fail("the load failed: " + std::to_string(a.answered ? a.ca.sqlcode : 0));
        return true;
    }
    std::vector<std::string> psqlArgs(const std::vector<std::string>& commands) {
        std::vector<std::string> args{"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-1"};
        for (const std::string& c : commands) args.insert(args.end(), {"-c", c});
        // psql takes the connection from the variables scripts/pg set.
        setenv("PGHOST", std::getenv("ZQ_PG_HOST"), 1);
        setenv("PGPORT", std::getenv("ZQ_PG_PORT"), 1);
        setenv("PGDATABASE", std::getenv("ZQ_PG_DATABASE"), 1);
        setenv("PGUSER", std::getenv("ZQ_PG_USER"), 1);
        setenv("PGPASSWORD", std::getenv("ZQ_PG_PASSWORD"), 1);
        return args;
    }
    bool psql(const std::vector<std::string>& commands, const std::string& input = "") {
        const zqtest::ProgramEnd end = program(psqlArgs(commands), input);
        return end.status == 0 || fail("psql: " + end.err);
    }
    // n sessions at once, each COPY of one of the file's n slices into a.
    bool concurrentCopies(size_t n) {
        const std::vector<std::string>& parts = slicesOf(n);
        const std::vector<std::string> args = psqlArgs({"COPY a FROM STDIN WITH (FORMAT csv)"});
        std::vector<zqtest::ProgramEnd> ends(n);
        std::vector<std::thread> sessions;
        const int first = runs;
        runs += int(n);
        for (size_t k = 0; k < n; ++k)
            sessions.emplace_back([&, k] {
                ends[k] = zqtest::ProgramRun(work, "p" + std::to_string(first + int(k) + 1), kProgramBound)
                              .run(args, {}, parts[k]);
            });
        for (std::thread& t : sessions) t.join();
        for (const zqtest::ProgramEnd& e : ends)
            if (e.status != 0) return fail("psql: " + e.err);
        return true;
    }
    // The last load's message file: the newest load.msg under the install.
    std::vector<sqlca> lastMessages() {
        std::string newest;
        std::filesystem::file_time_type when{};
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(install->root(), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename() == "load.msg" && (newest.empty() || it->last_write_time(ec) > when)) {
                newest = it->path().string();
                when = it->last_write_time(ec);
            }
        std::ifstream in(newest, std::ios::binary);
        std::vector<sqlca> records;
        for (sqlca ca; in.read(reinterpret_cast<char*>(&ca), sizeof ca);) records.push_back(ca);
        return records;
    }
    static std::string tokensOf(const sqlca& ca) {
        return std::string(ca.sqlerrmc, size_t(std::clamp<int>(ca.sqlerrml, 0, int(sizeof ca.sqlerrmc))));
    }
    // The seconds of a phase ("LOAD", "BUILD") of the last load, from its
    // message file: the start (3500) and end (3515) records carry the phase
    // and its time; -1 without them.
    double phaseSeconds(const std::string& phase) {
        double start = -1, end = -1;
        for (const sqlca& ca : lastMessages()) {
            const std::string tokens = tokensOf(ca);
            const size_t mark = tokens.find('\xFF');
            if (mark == std::string::npos || tokens.substr(0, mark) != phase) continue;
            if (ca.sqlcode == 3500) start = timeOfDay(tokens.substr(mark + 1));
            if (ca.sqlcode == 3515) end = timeOfDay(tokens.substr(mark + 1));
        }
        if (start < 0 || end < 0) {
            std::fprintf(stderr, "loadbench: no %s phase times in the last load's message file\n", phase.c_str());
            return -1;
        }
        return end >= start ? end - start : end + 86400 - start;
    }
    // The CPU parallelism the last load ran with: its message file's 3039
    // when its memory held fewer formatters than asked, else `asked`.
    int parallelismRun(int asked) {
        for (const sqlca& ca : lastMessages())
            if (ca.sqlcode == 3039) return std::atoi(tokensOf(ca).c_str());
        return asked;
    }
    // PostgreSQL's table of `s` made afresh, with its indexes or without.
    bool pgTable(const IndexSet& s, bool withIndexes) {
        std::vector<std::string> c = {std::string("DROP TABLE IF EXISTS ") + s.pgTable,
                                      std::string("CREATE TABLE ") + s.pgTable + " " + kPgColumns};
        if (withIndexes) c.insert(c.end(), s.pg.begin(), s.pg.end());
        return psql(c);
    }
    std::string pgSortMemory() const { return "SET maintenance_work_mem = '" + std::to_string(sortPages * 4) + "kB'"; }
    bool sqlite() {
        const std::string db = work.file("lite.db");
        std::remove(db.c_str());
        const zqtest::ProgramEnd end = program({"sqlite3", "-batch", "-cmd", "PRAGMA synchronous=FULL",
                                                "-cmd", std::string("CREATE TABLE b ") + kColumns, "-cmd", ".mode csv",
                                                "-cmd", ".import '" + file + "' b", db, ".quit"});
        return end.status == 0 || fail("sqlite3: " + end.err);
    }
};

struct Config {
    std::string name;
    char action;
    uint32_t saveCount;
    uint16_t parallelism;
    std::string table = "B";
    uint16_t indexingMode = 0;  // 1 REBUILD, 2 INCREMENTAL
    bool halfFull = false;      // the second half into a table holding the first
    uint16_t bms = 1;           // the buffer manipulators
    bool indexed() const { return table != "B"; }
    // Measured beside COPY into PostgreSQL's table of the same indexes.
    bool matrix() const { return indexed() || halfFull; }
};

struct Figures {
    std::vector<double> load, copyA, copyB, copyN, copyIx, lite, cat, reader, dd, loadCpu, build, phase;
    int ranWith = 0;  // the least CPU parallelism a round's load ran with
};

}  // namespace

int main(int argc, char** argv) {
    Bench b;
    std::string out, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--rows") b.rows = std::atoll(v.c_str());
        else if (k == "--rounds") b.rounds = std::max(1, std::atoi(v.c_str()));
        else if (k == "--out") out = v;
        else if (k == "--only") only = v;
        else return Bench::fail("unknown option " + k), 1;
    }
    if (b.rows <= 0) return Bench::fail("usage: loadbench --rows N [--rounds R] [--out FILE] [--only NAMES]"), 1;
    if (!b.generate() || !b.startNode()) return 2;
    if (b.pg && !b.psql({std::string("DROP TABLE IF EXISTS a; CREATE TABLE a ") + kPgColumns,
                         std::string("DROP TABLE IF EXISTS b; CREATE TABLE b ") + kPgColumns}))
        return 2;
    std::vector<Config> configs = {{"insert-empty", 'I', 0, 1},
                                         {"replace", 'R', 0, 1},
                                         {"insert-empty-savecount-1000000", 'I', 1000000, 1},
                                         {"insert-empty-bms-3", 'I', 0, 1, "B", 0, false, 3},
                                         {"insert-empty-parallelism-2", 'I', 0, 2},
                                         {"insert-empty-parallelism-4", 'I', 0, 4},
                                         {"insert-empty-parallelism-8", 'I', 0, 8},
                                         {"insert-half-full", 'I', 0, 1, "B", 0, true},
                                         {"rebuild-1-unique", 'I', 0, 1, "BU", 1},
                                         {"rebuild-1-unique-2-more", 'I', 0, 1, "BX", 1},
                                         {"incremental-1-unique", 'I', 0, 1, "BU", 2, true},
                                         {"incremental-1-unique-2-more", 'I', 0, 1, "BX", 2, true}};
    // --only: the configurations named in a comma-separated list.
    if (!only.empty()) {
        const std::string list = "," + only + ",";
        std::erase_if(configs, [&](const Config& c) { return list.find("," + c.name + ",") == std::string::npos; });
        if (configs.empty()) return Bench::fail("no configuration is named " + only), 1;
    }
    // The reader alone over the six columns as the load describes them.
    benchdel::DelReadLoop reader({{SQLV_TYPE_INTEGER, 4, false},
                                  {SQLV_TYPE_BIGINT, 8, true},
                                  {SQLV_TYPE_DECIMAL, int16_t(12 | (2 << 8)), true},
                                  {SQLV_TYPE_VARCHAR, 40, true},
                                  {SQLV_TYPE_CHAR, 10, true},
                                  {SQLV_TYPE_DATE, 4, true}});
    std::map<std::string, Figures> figures;
    bool ok = true;
    for (const Config& c : configs) {
        Figures& f = figures[c.name];
        for (int round = 0; round < b.rounds && ok; ++round) {
            // The table's state before a timed load: empty for INSERT, full for
            // REPLACE, the file's first half for a load into a half-full table.
            const std::string before =
                c.halfFull ? b.firstHalf : c.action == 'I' ? b.work.file("empty.del") : b.file;
            const std::string input = c.halfFull ? b.secondHalf : b.file;
            ok = b.load('R', before, 0, 1, c.table) && ok;
            std::vector<std::function<void()>> steps = {
                [&] {
                    const double cpu = b.nodeCpu();
                    f.load.push_back(seconds(
                        [&] {
                            return b.load(c.action, input, c.saveCount, c.parallelism, c.table, c.indexingMode, c.bms);
                        },
                        &ok));
                    f.loadCpu.push_back(b.nodeCpu() - cpu);
                    if (c.indexed()) f.build.push_back(b.phaseSeconds("BUILD"));
                    f.phase.push_back(b.phaseSeconds("LOAD"));
                    const int ran = b.parallelismRun(c.parallelism);
                    f.ranWith = f.ranWith ? std::min(f.ranWith, ran) : ran;
                },
                [&] {
                    if (!c.matrix()) f.lite.push_back(seconds([&] { return b.sqlite(); }, &ok));
                },
                [&] { f.cat.push_back(seconds([&] { return Bench::quiet({"cat", b.file}); }, &ok)); },
                [&] {
                    size_t n = 0;
                    f.reader.push_back(reader.readAll(b.text, &n));
                    ok = (int64_t(n) == b.goodRows || Bench::fail("the reader alone read " + std::to_string(n) + " rows")) &&
                         ok;
                },
                [&] {
                    f.dd.push_back(seconds([&] {
                        return b.program({"dd", "if=" + b.file, "of=" + b.work.file("dd.out"), "bs=1M", "conv=fsync",
                                          "status=none"}).status == 0;
                    }, &ok));
                }};
            if (b.pg && c.matrix()) {
                // REBUILD against COPY into the table without indexes and
                // CREATE INDEX after it; INCREMENTAL against COPY of the
                // second half into the indexed table holding the first.
                const IndexSet& s = indexSet(c.table);
                const std::string t = s.pgTable;
                steps.push_back([&, t] {
                    if (c.halfFull) {
                        ok = b.pgTable(s, true) && b.psql({"COPY " + t + " FROM STDIN WITH (FORMAT csv)"}, b.firstHalf) &&
                             ok;
                        f.copyIx.push_back(seconds(
                            [&] { return b.psql({"COPY " + t + " FROM STDIN WITH (FORMAT csv)"}, b.secondHalf); },
                            &ok));
                    } else {
                        ok = b.pgTable(s, false) && ok;
                        std::vector<std::string> commands = {b.pgSortMemory(), "COPY " + t + " FROM STDIN WITH (FORMAT csv)"};
                        commands.insert(commands.end(), s.pg.begin(), s.pg.end());
                        f.copyIx.push_back(seconds([&] { return b.psql(commands, b.file); }, &ok));
                    }
                });
            } else if (b.pg) {
                steps.push_back([&] {
                    ok = b.psql({"TRUNCATE a"}) && ok;
                    f.copyA.push_back(seconds([&] { return b.psql({"COPY a FROM STDIN WITH (FORMAT csv)"}, b.file); }, &ok));
                });
                steps.push_back([&] {
                    f.copyB.push_back(seconds(
                        [&] { return b.psql({"TRUNCATE b", "COPY b FROM STDIN WITH (FORMAT csv)"}, b.file); }, &ok));
                });
                if (c.parallelism > 1)
                    steps.push_back([&] {
                        ok = b.psql({"TRUNCATE a"}) && ok;
                        f.copyN.push_back(seconds([&] { return b.concurrentCopies(c.parallelism); }, &ok));
                    });
            }
            if (round % 2) std::reverse(steps.begin(), steps.end());
            for (auto& s : steps) s();
        }
    }
    if (ok) (void)b.tool("kvtstop", {"NOMSG", "FORCE"});
    for (const IndexSet& s : indexSets())
        if (std::any_of(configs.begin(), configs.end(), [&](const Config& c) { return c.table == s.table; }))
            ok = ok && b.countRows(s.table, b.goodRows);
    b.stopNode();
    if (!ok) return 2;
    FILE* sink = out.empty() ? stdout : std::fopen(out.c_str(), "w");
    if (!sink) return Bench::fail("cannot write " + out), 2;
    const double allRows = double(b.goodRows);
    auto rate = [](double amount, const std::vector<double>& t) { return t.empty() ? 0.0 : amount / median(t); };
    auto ratio = [](double a, double x) { return x > 0 ? a / x : 0.0; };
    std::fprintf(sink, "configuration,rows,MB,load_rows_s,load_rows_s_min,load_rows_s_max,load_MB_s,copy_a_rows_s,"
                       "copy_b_rows_s,copy_n_rows_s,sqlite_rows_s,cat_MB_s,dd_MB_s,load/copy_a,load/copy_b,load/copy_n,"
                       "load/sqlite,load/dd,load_cpu_us_row,copy_ix_rows_s,load/copy_ix,build_rows_s,load_phase_rows_s,"
                       "load_phase_MB_s,reader_MB_s,load/cat,load/reader,cpu_parallelism_run\n");
    for (const Config& c : configs) {
        const Figures& f = figures[c.name];
        // A load into the half-full table takes the second half.
        const double rows = c.halfFull ? double(b.halfRows) : allRows;
        const double mb = double(b.bytes) / 1e6 * rows / allRows;
        const double load = rate(rows, f.load), a = rate(rows, f.copyA), bb = rate(rows, f.copyB),
                     n = rate(rows, f.copyN), lite = rate(rows, f.lite), dd = rate(double(b.bytes) / 1e6, f.dd);
        const double fastest = rows / *std::min_element(f.load.begin(), f.load.end());
        const double slowest = rows / *std::max_element(f.load.begin(), f.load.end());
        const double ix = rate(rows, f.copyIx);
        const bool timed = !f.build.empty() && *std::min_element(f.build.begin(), f.build.end()) > 0;
        const double build = timed ? rate(rows, f.build) : 0.0;
        // The load phase's rate, and the request's beside the ceilings (MB).
        const bool phased = !f.phase.empty() && *std::min_element(f.phase.begin(), f.phase.end()) > 0;
        const double phase = phased ? median(f.phase) : 0.0;
        // The ceilings read or write the whole file, whatever the load takes.
        const double fileMb = double(b.bytes) / 1e6;
        const double loadMb = rate(mb, f.load), cat = rate(fileMb, f.cat), reading = rate(fileMb, f.reader);
        std::fprintf(sink,
                     "%s,%.0f,%.1f,%.0f,%.0f,%.0f,%.2f,%.0f,%.0f,%.0f,%.0f,%.1f,%.1f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.0f,%.2f,"
                     "%.0f,%.0f,%.2f,%.1f,%.2f,%.2f,%d\n",
                     c.name.c_str(), rows, mb, load, slowest, fastest, rate(mb, f.load), a, bb, n, lite,
                     cat, dd, ratio(load, a), ratio(load, bb), ratio(load, n), ratio(load, lite),
                     ratio(rate(mb, f.load), dd), median(f.loadCpu) * 1e6 / rows, ix, ratio(load, ix), build,
                     phase > 0 ? rows / phase : 0.0, phase > 0 ? mb / phase : 0.0, reading, ratio(loadMb, cat),
                     ratio(loadMb, reading), f.ranWith);
    }
    if (sink != stdout) std::fclose(sink);
    // The share of each baseline's rate, round by round (time of the
    // baseline over the load's), with the goals of parallelism 1.
    for (const Config& c : configs) {
        const Figures& f = figures[c.name];
        auto shares = [&](const std::vector<double>& base) {
            std::vector<double> s;
            for (size_t i = 0; i < std::min(base.size(), f.load.size()); ++i) s.push_back(base[i] / f.load[i]);
            return zqtest::spreadOf(s);
        };
        if (c.matrix()) {
            // Goals: REBUILD at least 0.8 of COPY and CREATE INDEX, INCREMENTAL
            // at least 0.8 of COPY into the indexed table.
            const char* beside = !c.halfFull ? " / COPY + CREATE INDEX"
                                 : c.indexed() ? " / COPY into the indexed table"
                                               : " / COPY into the half-full table";
            if (b.pg) zqtest::printPath("loadbench " + c.name + beside, shares(f.copyIx), 0.8);
            continue;
        }
        if (b.pg && c.parallelism == 4) {
            zqtest::printPath("loadbench " + c.name + " / 4 concurrent COPYs", shares(f.copyN), 0.8);
        } else if (b.pg && c.parallelism == 1) {
            zqtest::printPath("loadbench " + c.name + " / COPY (a)", shares(f.copyA), 1.0);
            zqtest::printPath("loadbench " + c.name + " / COPY (b)", shares(f.copyB), 0.7);
        }
        zqtest::printPath("loadbench " + c.name + " / sqlite3 .import", shares(f.lite), 1.0);
    }
    return 0;
}
