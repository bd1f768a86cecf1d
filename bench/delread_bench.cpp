// The delimited reader over a 1 M-row kvtgen DEL file (INTEGER,
// DECIMAL(15,2), VARCHAR(40), DATE, DOUBLE) in 64 KiB transfer buffers:
// sqluicrb and sqluicrr to the end, beside sqlite3 importing the same file
// into an in-memory database (.import --csv, the program run from an
// argument vector), and beside reading the file once into buffers of the
// same size, in alternating rounds. The buffers are fed to the reader's
// queue before each of its rounds, untimed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "childprocess.h"
#include "delreadloop.h"
#include "kvtnumbers.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "textwriter.h"

namespace {

constexpr size_t kBuffer = benchdel::kTransferBuffer;
constexpr int64_t kRows = 1000000;
const char kSchema[] =
    "CREATE TABLE APP.DELREAD (A INTEGER NOT NULL, B DECIMAL(15,2), C VARCHAR(40), D DATE, E DOUBLE)";

struct Input {
    zqtest::ScratchFolder folder{"delread"};
    std::string bytes;
    std::string path;
};

const Input& input() {
    static const Input* in = [] {
        auto* i = new Input;
        kvtgen::TableModel table;
        std::string why;
        if (!kvtgen::readSchema(kSchema, table, why)) std::abort();
        kvtgen::GenOptions options;
        options.seed = 5;
        options.rows = kRows;
        kvtgen::DelOptions del;
        del.csvSubset = true;
        kvtgen::TextGenerated g;
        if (!kvtgen::generateDel(table, options, del, g, why)) std::abort();
        i->bytes = std::move(g.files[0]);
        i->path = i->folder.file("delread.del");
        std::ofstream(i->path, std::ios::binary) << i->bytes;
        return i;
    }();
    return *in;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reader over the table as the load describes it (the five columns, A
// not null): every row of the file; the seconds of the reading.
double readAll(size_t* rows) {
    benchdel::DelReadLoop loop({{SQLV_TYPE_INTEGER, 4, false},
                                {SQLV_TYPE_DECIMAL, int16_t(15 | (2 << 8)), true},
                                {SQLV_TYPE_VARCHAR, 40, true},
                                {SQLV_TYPE_DATE, 10, true},
                                {SQLV_TYPE_DOUBLE, 8, true}});
    const double took = loop.readAll(input().bytes, rows);
    if (*rows == 0) std::abort();
    return took;
}

// sqlite3 importing the file into an in-memory table of the same columns.
double importAll() {
    const std::vector<std::string> args = {"sqlite3", "-batch", "-bail", ":memory:",
                                           "-cmd", "CREATE TABLE t (A INTEGER, B TEXT, C TEXT, D TEXT, E REAL)",
                                           "-cmd", ".import --csv '" + input().path + "' t", "SELECT count(*) FROM t"};
    win::ChildOptions options;
    options.input = win::ChildStream::null();
    options.output = win::ChildStream::null();
    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = win::spawnChild(args, options, error);
    if (pid <= 0) std::abort();
    int status = 0;
    (void)waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return seconds(start);
}

// The file read once into buffers of the reader's size.
double readFile() {
    std::vector<char> buffer(kBuffer);
    const auto start = std::chrono::steady_clock::now();
    const int fd = open(input().path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
    close(fd);
    benchmark::DoNotOptimize(total);
    return seconds(start);
}

void report(benchmark::State& state, size_t rows) {
    if (rows != size_t(kRows)) state.SkipWithError("the reader did not deliver every row");
    // The reader's rate in bytes of the file.
    const double rowsPerSecond = state.counters["class_per_s"];
    state.counters["MB_per_s"] = rowsPerSecond * double(input().bytes.size()) / double(kRows) / 1e6;
}

void BM_ReaderBesideSqliteImport(benchmark::State& state) {
    size_t rows = 0;
    zqtest::alternateMeasuredRounds(
        state, double(kRows), [&] { return readAll(&rows); }, [] { return importAll(); }, [] {});
    report(state, rows);
}

void BM_ReaderBesideFileRead(benchmark::State& state) {
    size_t rows = 0;
    zqtest::alternateMeasuredRounds(
        state, double(kRows), [&] { return readAll(&rows); }, [] { return readFile(); }, [] {});
    report(state, rows);
}

BENCHMARK(BM_ReaderBesideSqliteImport)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderBesideFileRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"sqluicrb + sqluicrr over 1 M DEL rows beside sqlite3 .import of the file",
          {"BM_ReaderBesideSqliteImport/iterations:3/real_time", "class_per_s"},
          {"BM_ReaderBesideSqliteImport/iterations:3/real_time", "raw_per_s"},
          1.0},
         {"sqluicrb + sqluicrr over 1 M DEL rows beside reading the file once",
          {"BM_ReaderBesideFileRead/iterations:3/real_time", "class_per_s"},
          {"BM_ReaderBesideFileRead/iterations:3/real_time", "raw_per_s"},
          0}});
}
