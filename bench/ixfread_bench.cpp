// The IXF rows over a 64 MiB kvtgen IXF file of INTEGER, DECIMAL(15,2),
// VARCHAR(40), DATE and DOUBLE columns in 64 KiB transfer buffers: the
// column matching (sqluiirb) and every row read and made ready by
// sqluiirr, beside a loop that walks the same buffers and copies each data
// record's data part with memcpy, in alternating rounds. The buffers are
// fed to the readers' queue before each round, untimed. Items are bytes
// (MB/s); the rows of a round are checked against the file's.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "generator.h"
#include "ixffeed.h"
#include "ixfrecordwalk.h"
#include "kvtnumbers.h"
#include "sqluint.h"
#include "sqluixfmt.h"
#include "sqlz.h"

namespace {

constexpr size_t kBuffer = 64 * 1024;
constexpr size_t kFileBytes = 64u << 20;

struct File {
    std::string bytes;
    int64_t rows = 0;
};

const File& file() {
    static const File f = [] {
        kvtgen::TableModel table;
        std::string why;
        if (!kvtgen::readSchema("CREATE TABLE APP.READ (A INTEGER NOT NULL, B DECIMAL(15,2), C VARCHAR(40),"
                                " D DATE, E DOUBLE)",
                                table, why))
            std::abort();
        kvtgen::GenOptions options;
        options.seed = 17;
        options.rows = int64_t(kFileBytes / 95);
        kvtgen::Generated g;
        if (!kvtgen::generate(table, options, g, why)) std::abort();
        return File{g.files[0], options.rows};
    }();
    return f;
}

// The target table: the file's columns as the load's table has them.
const SQLD_COLUMN kColumns[] = {{SQLV_TYPE_INTEGER, 4, 0, 0},
                                {SQLV_TYPE_DECIMAL, int16_t(15 | 2 << 8), 0, 0},
                                {SQLV_TYPE_VARCHAR, 40, 0, 0},
                                {SQLV_TYPE_DATE, 4, 0, 0},
                                {SQLV_TYPE_DOUBLE, 8, 0, 0}};
constexpr int32_t kCount = 5;

// The matching and the rows; the seconds of the reading.
double readAll(int64_t* rows) {
    zqtest::IxfFeed feed;
    feed.setTarget(1208, 1208, 1200);
    feed.codePages.inputCodePage = 1208;
    sqluColumnFlags flags[kCount];
    uint32_t t1[kCount], t2[kCount] = {};
    for (int32_t b = 0; b < kCount; ++b) {
        flags[b] = {SQLU_COLUMN_NULLABLE, 1208, 0};
        t1[b] = 1208;
    }
    SQLD_TCB table{};
    table.columnCount = kCount;
    table.columns = kColumns;
    feed.cb.columnFlags = flags;
    feed.cb.tableTCB = &table;
    feed.cb.tableColumnCount = kCount;
    feed.addInput(file().bytes, kBuffer);
    feed.end();
    sqlz_value values[kCount] = {};
    void* home[kCount];
    const auto start = std::chrono::steady_clock::now();
    Uiiwa* wa = nullptr;
    if (sqluiirp(&feed.cb, &feed.formatter, &wa, nullptr, 0, &feed.ca, 1) != 0) std::abort();
    if (sqluiirb(&table, values, nullptr, t1, t2, wa, nullptr, nullptr, kCount, &feed.ca, 1) != 0) std::abort();
    for (int32_t b = 0; b < kCount; ++b) home[b] = values[b].data;
    int64_t n = 0;
    for (;;) {
        const int rc = sqluiirr(wa, 0, values, kCount);
        if (rc != 0) break;
        ++n;
        // The formatter's part: the values back over their prefixes.
        for (int32_t b = 0; b < kCount; ++b) values[b].data = home[b];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (wa->buffer) (void)sqlulPutBuff(&feed.cb, wa->buffer, feed.formatter.returnQueue, nullptr);
    sqluiirpFree(wa);
    *rows = n;
    return seconds;
}

// The plain walk: each record's length read, its data part copied with
// memcpy into an area (a record split between buffers gathered first).
double copyAll(int64_t* rows) {
    const std::string& bytes = file().bytes;
    std::vector<std::string> buffers;
    for (size_t at = 0; at < bytes.size(); at += kBuffer) buffers.push_back(bytes.substr(at, kBuffer));
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> area(64 * 1024);
    int64_t n = 0;
    benchixf::walkRecords(buffers, [&](const uint8_t* record, size_t total) {
        if (record[6] != 'D') return;
        // The data part: behind the length, the type, the number and 4 bytes.
        std::memcpy(area.data(), record + 14, total - 14);
        ++n;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *rows = n;
    return seconds;
}

void BM_RowsBesideCopy(benchmark::State& state) {
    int64_t read = 0, copied = 0;
    zqtest::alternateMeasuredRounds(
        state, double(file().bytes.size()), [&] { return readAll(&read); }, [&] { return copyAll(&copied); }, [] {});
    if (read != file().rows || copied != file().rows) state.SkipWithError("the reader and the copy counted differently");
    state.counters["rows"] = double(read);
}

BENCHMARK(BM_RowsBesideCopy)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"sqluiirb + sqluiirr over a 64 MiB IXF file beside a memcpy of each data part",
                                   {"BM_RowsBesideCopy/iterations:6/real_time", "class_per_s"},
                                   {"BM_RowsBesideCopy/iterations:6/real_time", "raw_per_s"},
                                   0.5}});
}
