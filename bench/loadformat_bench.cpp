// The load's formatters over 1 M generated DEL rows of eight columns
// (INTEGER, BIGINT, DECIMAL(12,2), VARCHAR(24), CHAR(6), DATE, TIME,
// TIMESTAMP): 1, 2, 4 and 8 formatter EDUs with the real delimited reader
// into record lists that a capturing sink takes, beside the delimited
// reader alone reading the same text, and beside a loop of
// sqldFastFormatFixedVar over values parsed beforehand, in alternating
// rounds. The data buffers are made before each round, untimed; the sink
// checks and counts the records without copying them.
#include "formatterpipeline.h"

#include <chrono>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "ixffeed.h"
#include "sqluDelState.h"

namespace {

constexpr int kRows = 1000000;

const std::string& text() {
    static const std::string* all = [] {
        auto* s = new std::string;
        s->reserve(size_t(kRows) * 110);
        for (int i = 0; i < kRows; ++i) *s += frmtest::Input::line(i, 0);
        return s;
    }();
    return *all;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// N formatters over the whole text: the seconds from their start to their last final message.
double formatters(int32_t n) {
    frmtest::Table t(frmtest::pipelineColumns());
    frmtest::FormatterRun run(t, n);
    run.sink.keepRows = false;
    run.feedText(text());
    const auto start = std::chrono::steady_clock::now();
    if (!run.run()) std::abort();
    const double took = seconds(start);
    if (run.load().blocks.acb.stats.rowsLoaded != kRows) std::abort();
    return took;
}

// The delimited reader alone over the same text, its rows dropped.
double readerAlone() {
    frmtest::Table t(frmtest::pipelineColumns());
    std::vector<sqluColumnFlags> flags;
    for (const SQLD_COLUMN& k : t.columns)
        flags.push_back({(k.flags & SQLD_COLUMN_NULLABLE) ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, 1208u, 1200u});
    zqtest::IxfFeed feed;
    feed.options->rowWarnings = 1;
    feed.codePages.inputCodePage = 1208;
    feed.codePages.inputClass = 5;
    feed.cb.columnFlags = flags.data();
    feed.addInput(text(), SQLU_TBUF_DATA_SIZE);
    feed.end();
    std::vector<sqlz_value> values(t.columns.size());
    const auto start = std::chrono::steady_clock::now();
    sqluDelState* s = nullptr;
    if (sqluicrb(&t.tcb, values.data(), nullptr, nullptr, nullptr, nullptr, -1, &s, nullptr, nullptr, &feed.cb,
                 &feed.formatter, int32_t(values.size()), &feed.ca) != 0)
        std::abort();
    int rows = 0;
    while (sqluicrr(&t.tcb, values.data(), s, 0) == 0) ++rows;
    const double took = seconds(start);
    sqluicrFree(s);
    if (rows != kRows) std::abort();
    return took;
}

// The engine's builder alone over rows whose values were made beforehand.
double fastFormat() {
    frmtest::Table t(frmtest::pipelineColumns());
    std::vector<frmtest::Row> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back(frmtest::Input::values(i));
    std::vector<std::vector<SQLD_VALUE>> v(rows.size());
    std::vector<std::vector<SQLD_VALUE*>> p(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        v[r].resize(rows[r].values.size());
        for (size_t i = 0; i < v[r].size(); ++i) {
            v[r][i].column = uint16_t(i);
            v[r][i].value = rows[r].values[i];
            p[r].push_back(&v[r][i]);
        }
    }
    std::vector<uint8_t> record(t.tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
        const auto& values = p[size_t(i) % p.size()];
        uint32_t length = 0;
        if (sqldFastFormatFixedVar(&t.tcb, values.data(), uint32_t(values.size()), record.data(),
                                   uint32_t(record.size()), &length) != 0)
            std::abort();
        benchmark::DoNotOptimize(length);
    }
    return seconds(start);
}

void BM_OneFormatterBesideReaderAlone(benchmark::State& state) {
    zqtest::alternateMeasuredRounds(state, kRows, [] { return formatters(1); }, [] { return readerAlone(); }, [] {});
}
void BM_OneFormatterBesideFastFormat(benchmark::State& state) {
    zqtest::alternateMeasuredRounds(state, kRows, [] { return formatters(1); }, [] { return fastFormat(); }, [] {});
}
void BM_TwoFormattersBesideOne(benchmark::State& state) {
    zqtest::alternateMeasuredRounds(state, kRows, [] { return formatters(2); }, [] { return formatters(1); }, [] {});
}
void BM_FourFormattersBesideOne(benchmark::State& state) {
    zqtest::alternateMeasuredRounds(state, kRows, [] { return formatters(4); }, [] { return formatters(1); }, [] {});
}
void BM_EightFormattersBesideOne(benchmark::State& state) {
    zqtest::alternateMeasuredRounds(state, kRows, [] { return formatters(8); }, [] { return formatters(1); }, [] {});
}

BENCHMARK(BM_OneFormatterBesideReaderAlone)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneFormatterBesideFastFormat)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoFormattersBesideOne)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourFormattersBesideOne)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EightFormattersBesideOne)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

zqtest::Comparison compare(const char* label, const char* run, double goal) {
    const std::string name = std::string(run) + "/iterations:3/real_time";
    return {label, {name, "class_per_s"}, {name, "raw_per_s"}, goal};
}

}  // namespace

int main(int argc, char** argv) {
    zqtest::ScratchFolder folder("loadformat");
    frmtest::g_harness = new zqtest::KvtEngineHarness(folder.path());
    if (frmtest::g_harness->openCode() != 0) return 1;
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {compare("one formatter beside the delimited reader alone", "BM_OneFormatterBesideReaderAlone", 0.6),
         compare("one formatter beside sqldFastFormatFixedVar over parsed values", "BM_OneFormatterBesideFastFormat", 0),
         compare("two formatters beside one", "BM_TwoFormattersBesideOne", 0),
         compare("four formatters beside one", "BM_FourFormattersBesideOne", 2.5),
         compare("eight formatters beside one", "BM_EightFormattersBesideOne", 0)});
    delete frmtest::g_harness;
    return rc;
}
