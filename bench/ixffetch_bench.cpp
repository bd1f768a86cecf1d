// The IXF record fetch over a 64 MiB kvtgen IXF file in 64 KiB transfer
// buffers: sqluiign (with the rest of each data record taken by
// sqluIxfReadPart) beside a plain walk of the same buffers that reads each
// 6-digit length and steps over the record, copying the records that are
// split between buffers, in alternating rounds. The buffers are fed to the
// readers' queue before each round, untimed.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "generator.h"
#include "ixffeed.h"
#include "ixfrecordwalk.h"
#include "sqluixfmt.h"

namespace {

constexpr size_t kBuffer = 64 * 1024;
constexpr size_t kFileBytes = 64u << 20;

const std::string& file() {
    static const std::string bytes = [] {
        kvtgen::TableModel table;
        std::string why;
        if (!kvtgen::readSchema("CREATE TABLE APP.FETCH (A INTEGER NOT NULL, B DECIMAL(11,2), C CHAR(40),"
                                " D VARCHAR(60), E TIMESTAMP, F DOUBLE)",
                                table, why))
            std::abort();
        kvtgen::GenOptions options;
        options.seed = 11;
        options.rows = int64_t(kFileBytes / 180);
        kvtgen::Generated g;
        if (!kvtgen::generate(table, options, g, why)) std::abort();
        return g.files[0];
    }();
    return bytes;
}

// The library's fetch of every data record; the seconds of the reading.
double fetchAll(size_t* records) {
    zqtest::IxfFeed feed;
    feed.addInput(file(), kBuffer);
    feed.end();
    const auto start = std::chrono::steady_clock::now();
    Uiiwa* wa = nullptr;
    if (sqluiirp(&feed.cb, &feed.formatter, &wa, nullptr, 0, &feed.ca, 1) != 0) std::abort();
    uint8_t* record = nullptr;
    size_t n = 0;
    while (sqluiign(wa, &record, ixf::kDataFixedPart) == 0) {
        int32_t length = 0;
        (void)ixf::readRecordLength(record, &length);
        if (sqluIxfReadPart(wa, nullptr, size_t(length - ixf::kDataFixedPart)) != 0) break;
        ++n;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqluiirpFree(wa);
    *records = n;
    return seconds;
}

// The plain walk: the 6-digit length of each record, a split record's
// bytes copied into a carry area, the record stepped over.
double walkAll(size_t* records) {
    const std::string& bytes = file();
    std::vector<std::string> buffers;
    for (size_t at = 0; at < bytes.size(); at += kBuffer) buffers.push_back(bytes.substr(at, kBuffer));
    const auto start = std::chrono::steady_clock::now();
    size_t n = 0;
    benchixf::walkRecords(buffers, [&](const uint8_t* record, size_t) {
        if (record[6] == 'D') ++n;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *records = n;
    return seconds;
}

void BM_FetchBesideWalk(benchmark::State& state) {
    size_t fetched = 0, walked = 0;
    zqtest::alternateMeasuredRounds(
        state, double(file().size()), [&] { return fetchAll(&fetched); }, [&] { return walkAll(&walked); }, [] {});
    if (fetched + 1 < walked || fetched > walked) state.SkipWithError("the fetch and the walk counted differently");
}

BENCHMARK(BM_FetchBesideWalk)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"sqluiign over a 64 MiB IXF file beside a plain walk of its buffers",
                                   {"BM_FetchBesideWalk/iterations:6/real_time", "class_per_s"},
                                   {"BM_FetchBesideWalk/iterations:6/real_time", "raw_per_s"},
                                   0.7}});
}
