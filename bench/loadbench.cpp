// loadbench: the load through a running node beside PostgreSQL's COPY,
// sqlite3's .import and the ceilings of reading and writing the file, on
// one kvtgen DEL file (INTEGER, BIGINT, DECIMAL(12,2), VARCHAR(40),
// CHAR(10), DATE in the form every engine reads alike).
//
//   loadbench --rows N [--rounds R] [--out FILE]
//
// The configurations: INSERT into an empty table, REPLACE of a full one,
// SAVECOUNT 1,000,000, three buffer manipulators, and CPU parallelism 2, 4
// and 8. Each runs R rounds (default 5); within a round the load and the
// baselines alternate their order, the input in the page cache, each
// ending durably (the load's commit; PostgreSQL with the fsync the server
// runs with; sqlite3 with synchronous=FULL; dd with conv=fsync). The load
// goes through the node's channel as the administration API sends it; its
// time is the request's, from send to answer, and its load phase's is the
// span between the message file's 3500 and 3515 records of the LOAD phase.
// PostgreSQL is measured when scripts/pg has named a server: COPY (a) into
// a logged table made beforehand, (b) into one truncated in the COPY's
// transaction (no WAL under wal_level=minimal), and beside a parallelism-N
// load N concurrent COPYs of the file's N slices into table (a). The
// ceilings: cat of the file to the null device, the DEL reader alone into a
// null sink (bench_delread's loop, in this process), and dd conv=fsync of
// the file. Prints one CSV line per configuration and a "path:" line per
// comparison with a goal, in the form of scripts/bench, and the node's
// processor time per row of a load (its threads together; a figure the
// machine's other work changes little). Programs run from argument
// vectors, never through a shell.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

struct Bench {
    std::map<size_t, std::vector<std::string>> slices;  // the file cut in N slices at line ends, by N
    std::string text;                                    // the file's bytes, for the reader alone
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
        file = work.file("input.del");
        std::ofstream(file, std::ios::binary) << g.files[0];
        bytes = g.files[0].size();
        goodRows = int64_t(std::count(g.oracle.begin(), g.oracle.end(), '\n'));
        (void)work.write("empty.del", "");
        text = std::move(g.files[0]);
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
        const std::string ddl = work.write("ddl.sql", std::string("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts');\n"
                                                                  "CREATE TABLE APP.B ") + kColumns + " IN TS;\n");
        if (tool("kvteng", {"create", folder}).status != 0 ||
            kvt::inst::writeDefaultConfig(install->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database) != 0 ||
            install->catalogPageStore("SAMPLE", 1) != 0 || tool("kvteng", {"ddl", folder, ddl}).status != 0)
            return fail("the database was not made");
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
    bool countRows(int64_t expected) {
        const zqtest::ProgramEnd end = tool("kvteng", {"dump", folder, "APP.B", "--canonical-csv"});
        const int64_t n = int64_t(std::count(end.out.begin(), end.out.end(), '\n'));
        return (end.status == 0 && n == expected) ||
               fail("the table holds " + std::to_string(n) + " rows, not " + std::to_string(expected));
    }

    bool load(char action, const std::string& input, uint32_t saveCount, uint16_t parallelism = 1, uint16_t bms = 1) {
        // CPU_PARALLELISM and DISK_PARALLELISM (the buffer manipulators):
        // the load parameters' words 57 and 58.
        const std::vector<zqtest::LoadParm> more = {zqtest::loadParm16(57, parallelism), zqtest::loadParm16(58, bms)};
        const zqtest::LoadAnswer a = zqtest::LoadNodeClient("KVTT", "sample")
                                         .run(zqtest::loadFrame("APP", "B", action, input, saveCount, "", "", "", more));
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
    // What the last load's message file says (the newest load.msg under the
    // database folder): the seconds of its LOAD phase, the span between the
    // time tokens of its 3500 and 3515 records for "LOAD" (0 when not
    // found), and the CPU parallelism it ran with when its memory held fewer
    // formatters than asked (3039; else `asked`).
    struct Messages {
        double phaseSeconds = 0;
        int parallelism = 0;
    };
    Messages lastLoadMessages(int asked) const {
        namespace fs = std::filesystem;
        fs::path newest;
        fs::file_time_type when{};
        std::error_code ec;
        for (const auto& f : fs::recursive_directory_iterator(folder, ec))
            if (f.path().filename() == "load.msg" && (newest.empty() || f.last_write_time(ec) > when)) {
                newest = f.path();
                when = f.last_write_time(ec);
            }
        std::ifstream in(newest, std::ios::binary);
        Messages m;
        m.parallelism = asked;
        double started = -1, completed = -1;
        for (sqlca ca; in.read(reinterpret_cast<char*>(&ca), sizeof ca);) {
            // The tokens, separated by 0xFF.
            const std::string tokens(ca.sqlerrmc, size_t(std::clamp<int>(ca.sqlerrml, 0, int(sizeof ca.sqlerrmc))));
            if (ca.sqlcode == 3039) m.parallelism = std::atoi(tokens.c_str());
            if (ca.sqlcode != 3500 && ca.sqlcode != 3515) continue;
            // The phase's name, then its time "yyyy-mm-dd-hh.mm.ss.uuuuuu".
            const size_t cut = tokens.find('\xff');
            if (cut == std::string::npos || tokens.substr(0, cut) != "LOAD") continue;
            std::tm t{};
            long micro = 0;
            if (std::sscanf(tokens.c_str() + cut + 1, "%d-%d-%d-%d.%d.%d.%ld", &t.tm_year, &t.tm_mon, &t.tm_mday,
                            &t.tm_hour, &t.tm_min, &t.tm_sec, &micro) != 7)
                continue;
            t.tm_year -= 1900;
            t.tm_mon -= 1;
            const double at = double(timegm(&t)) + double(micro) / 1e6;
            (ca.sqlcode == 3500 ? started : completed) = at;
        }
        if (started >= 0 && completed >= started) m.phaseSeconds = completed - started;
        return m;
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
    uint16_t bms;
};

struct Figures {
    std::vector<double> load, phase, copyA, copyB, copyN, lite, cat, reader, dd, loadCpu;
    int ranWith = 0;  // the least CPU parallelism a round's load ran with
};

}  // namespace

int main(int argc, char** argv) {
    Bench b;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--rows") b.rows = std::atoll(v.c_str());
        else if (k == "--rounds") b.rounds = std::max(1, std::atoi(v.c_str()));
        else if (k == "--out") out = v;
        else return Bench::fail("unknown option " + k), 1;
    }
    if (b.rows <= 0) return Bench::fail("usage: loadbench --rows N [--rounds R] [--out FILE]"), 1;
    if (!b.generate() || !b.startNode()) return 2;
    if (b.pg && !b.psql({std::string("DROP TABLE IF EXISTS a; CREATE TABLE a ") + kPgColumns,
                         std::string("DROP TABLE IF EXISTS b; CREATE TABLE b ") + kPgColumns}))
        return 2;
    const std::vector<Config> configs = {{"insert-empty", 'I', 0, 1, 1},
                                         {"replace", 'R', 0, 1, 1},
                                         {"insert-empty-savecount-1000000", 'I', 1000000, 1, 1},
                                         {"insert-empty-bms-3", 'I', 0, 1, 3},
                                         {"insert-empty-parallelism-2", 'I', 0, 2, 1},
                                         {"insert-empty-parallelism-4", 'I', 0, 4, 1},
                                         {"insert-empty-parallelism-8", 'I', 0, 8, 1}};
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
            // The table's state before a timed load: empty for INSERT, full for REPLACE.
            ok = b.load('R', c.action == 'I' ? b.work.file("empty.del") : b.file, 0) && ok;
            std::vector<std::function<void()>> steps = {
                [&] {
                    const double cpu = b.nodeCpu();
                    f.load.push_back(seconds([&] { return b.load(c.action, b.file, c.saveCount, c.parallelism, c.bms); }, &ok));
                    f.loadCpu.push_back(b.nodeCpu() - cpu);
                    const Bench::Messages m = b.lastLoadMessages(c.parallelism);
                    f.phase.push_back(m.phaseSeconds);
                    f.ranWith = f.ranWith ? std::min(f.ranWith, m.parallelism) : m.parallelism;
                },
                [&] { f.lite.push_back(seconds([&] { return b.sqlite(); }, &ok)); },
                [&] { f.cat.push_back(seconds([&] { return Bench::quiet({"cat", b.file}); }, &ok)); },
                [&] {
                    size_t n = 0;
                    f.reader.push_back(reader.readAll(b.text, &n));
                    ok = (int64_t(n) == b.rows || Bench::fail("the reader alone read " + std::to_string(n) + " rows")) && ok;
                },
                [&] {
                    f.dd.push_back(seconds([&] {
                        return b.program({"dd", "if=" + b.file, "of=" + b.work.file("dd.out"), "bs=1M", "conv=fsync",
                                          "status=none"}).status == 0;
                    }, &ok));
                }};
            if (b.pg) {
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
    ok = ok && b.countRows(b.goodRows);
    b.stopNode();
    if (!ok) return 2;
    FILE* sink = out.empty() ? stdout : std::fopen(out.c_str(), "w");
    if (!sink) return Bench::fail("cannot write " + out), 2;
    const double mb = double(b.bytes) / 1e6, rows = double(b.goodRows);
    auto rate = [](double amount, const std::vector<double>& t) { return t.empty() ? 0.0 : amount / median(t); };
    auto ratio = [](double a, double x) { return x > 0 ? a / x : 0.0; };
    // The load's figures: the request's rate (send to answer, the commit
    // in it) with its slowest and fastest rounds, and its load phase's from
    // the message file, and the CPU parallelism it ran with. The ratios set the request's rate beside each
    // baseline's (rows) and each ceiling's (MB).
    std::fprintf(sink, "configuration,rows,MB,load_rows_s,load_rows_s_min,load_rows_s_max,load_MB_s,load_phase_rows_s,"
                       "load_phase_MB_s,copy_a_rows_s,copy_b_rows_s,copy_n_rows_s,sqlite_rows_s,cat_MB_s,reader_MB_s,"
                       "dd_MB_s,load/copy_a,load/copy_b,load/copy_n,load/sqlite,load/cat,load/reader,load/dd,"
                       "load_cpu_us_row,cpu_parallelism_run\n");
    for (const Config& c : configs) {
        const Figures& f = figures[c.name];
        const double load = rate(rows, f.load), a = rate(rows, f.copyA), bb = rate(rows, f.copyB),
                     n = rate(rows, f.copyN), lite = rate(rows, f.lite), loadMb = rate(mb, f.load),
                     cat = rate(mb, f.cat), reader = rate(mb, f.reader), dd = rate(mb, f.dd);
        const double phase = median(f.phase);
        const double fastest = rows / *std::min_element(f.load.begin(), f.load.end());
        const double slowest = rows / *std::max_element(f.load.begin(), f.load.end());
        std::fprintf(sink,
                     "%s,%.0f,%.1f,%.0f,%.0f,%.0f,%.2f,%.0f,%.2f,%.0f,%.0f,%.0f,%.0f,%.1f,%.1f,%.1f,%.2f,%.2f,%.2f,"
                     "%.2f,%.2f,%.2f,%.2f,%.2f,%d\n",
                     c.name.c_str(), rows, mb, load, slowest, fastest, loadMb, phase > 0 ? rows / phase : 0.0,
                     phase > 0 ? mb / phase : 0.0, a, bb, n, lite, cat, reader, dd, ratio(load, a), ratio(load, bb),
                     ratio(load, n), ratio(load, lite), ratio(loadMb, cat), ratio(loadMb, reader), ratio(loadMb, dd),
                     median(f.loadCpu) * 1e6 / rows, f.ranWith);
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
