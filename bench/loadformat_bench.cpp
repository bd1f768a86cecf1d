// The load's formatters over 1 M kvtgen DEL rows of six columns (INTEGER,
// BIGINT, DECIMAL(12,2), VARCHAR(24), CHAR(8), DATE): the real DEL reader
// in 1, 2, 4 and 8 formatter EDUs building the engine's records into
// record lists, which a capturing sink in the RIDder's place takes and
// gives back; beside the DEL reader alone over the same buffers into a
// null sink, and beside a loop of sqldFastFormatFixedVar over the values
// the reader parsed, in alternating rounds, each side's threads pinned to
// the same processors. Rows/s and the ratios (goals:
// one formatter at least 0.6 of the reader alone; four formatters at least
// 2.5 times one). The data buffers are made before each round, untimed.
// Then, per side, the processor time and the time spent waiting for a
// processor per row, from the threads' scheduler statistics: on a machine
// whose other work keeps the processors busy the ratios follow that wait,
// and these figures tell it from the code's own cost.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "benchpin.h"
#include "benchratio.h"
#include "formatterrig.h"
#include "ixffeed.h"
#include "sqluDelState.h"
#include "textwriter.h"

namespace {

constexpr int64_t kRows = 1000000;
constexpr size_t kBuffer = 64 * 1024;
const char kSchema[] =
    "CREATE TABLE APP.FMT (C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(24), C5 CHAR(8), C6 DATE)";

using Blocks = piperig::LoadBlocks<zqtest::ScratchFolder>;

std::vector<SQLD_COLUMN> columns() {
    using frmrig::col;
    return {col(SQLV_TYPE_INTEGER, 4, false),    col(SQLV_TYPE_BIGINT, 8, true),
            col(SQLV_TYPE_DECIMAL, int16_t(12 | (2 << 8)), true), col(SQLV_TYPE_VARCHAR, 24, true),
            col(SQLV_TYPE_CHAR, 8, true),        col(SQLV_TYPE_DATE, 4, true)};
}

const std::string& input() {
    static const std::string text = [] {
        kvtgen::TableModel table;
        std::string why;
        if (!kvtgen::readSchema(kSchema, table, why)) std::abort();
        kvtgen::GenOptions options;
        options.seed = 11;
        options.rows = kRows;
        kvtgen::DelOptions del;
        del.csvSubset = true;
        kvtgen::TextGenerated g;
        if (!kvtgen::generateDel(table, options, del, g, why)) std::abort();
        return std::move(g.files[0]);
    }();
    return text;
}

// The database whose agent the formatters attach to, made once.
zqtest::KvtEngineHarness& harness() {
    static zqtest::ScratchFolder folder("loadformat");
    static std::unique_ptr<zqtest::KvtEngineHarness> h = [] {
        auto made = std::make_unique<zqtest::KvtEngineHarness>(folder.path());
        if (made->openCode() != 0) std::abort();
        return made;
    }();
    return *h;
}

// The calling thread's processor time and run-queue wait so far, in
// nanoseconds (/proc/thread-self/schedstat; zeros where it cannot be read).
struct Sched {
    int64_t cpu = 0, waited = 0;
};
Sched threadSched() {
    Sched s;
    std::ifstream in("/proc/thread-self/schedstat");
    in >> s.cpu >> s.waited;
    return in ? s : Sched{};
}

// Each side's threads' totals over all its rounds, by side (the formatter
// count; 0 for the reader alone), with the rows they handled.
struct SideTotals {
    int64_t cpu = 0, waited = 0, rows = 0;
};
std::mutex sidesLatch;
std::map<int32_t, SideTotals> sides;
std::atomic<int32_t> currentSide{0};
void addSched(int32_t side, const Sched& from, const Sched& to, int64_t rows) {
    std::lock_guard<std::mutex> hold(sidesLatch);
    SideTotals& t = sides[side];
    t.cpu += to.cpu - from.cpu;
    t.waited += to.waited - from.waited;
    t.rows += rows;
}

// Each formatter EDU on a processor of its own, formatter 0 on the one the
// reader alone and the engine's builder run on: round after round the
// sides run where they ran before, not where the scheduler put them.
void pinnedFormatter(void* block, uint32_t size) {
    if (block && size >= sizeof(SQLU_EDU_PARMS)) zqtest::pinThisThread(static_cast<const SQLU_EDU_PARMS*>(block)->index);
    const Sched from = threadSched();
    sqlulFRMMain(block, size);
    addSched(currentSide.load(), from, threadSched(), 0);
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `n` formatters over the whole input: the seconds from the start of the
// EDUs to the last one's final message.
double formatters(int32_t n) {
    zqtest::KvtEngineHarness& h = harness();
    frmrig::Table t(columns());
    frmrig::FormatterRun<Blocks> run(t, n);
    run.sink.keepRows = false;
    run.feedText(input());
    sqlulSetEduEntry(SQLU_ENTRY_FORMATTER, pinnedFormatter);
    currentSide = n;
    addSched(n, {}, {}, kRows);
    bool all = false;
    const auto start = std::chrono::steady_clock::now();
    const sqlca ca = h.run([&](sqle_agent_privatecb* agent) { all = run.runOn(agent, sqluKind::SQLU_INITIATE_MSG); });
    const double took = seconds(start);
    if (!all || ca.sqlcode != 0 || !run.load().blocks.fault.empty()) std::abort();
    if (run.load().blocks.acb.stats.rowsLoaded != kRows || !run.sink.fault.empty()) std::abort();
    return took;
}

// The DEL reader alone over the same buffers: every row parsed, nothing built.
struct Reader {
    frmrig::Table t{columns()};
    std::vector<sqluColumnFlags> flags;
    std::unique_ptr<zqtest::IxfFeed> feed;
    Reader() {
        for (const SQLD_COLUMN& k : t.columns)
            flags.push_back({(k.flags & SQLD_COLUMN_NULLABLE) ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, 1208u, 1200u});
    }
    void fill() {
        feed = std::make_unique<zqtest::IxfFeed>();
        feed->options->rowWarnings = 1;
        feed->codePages.inputCodePage = 1208;
        feed->codePages.inputClass = 5;
        feed->cb.columnFlags = flags.data();
        feed->addInput(input(), kBuffer);
        feed->end();
    }
    // Reads every row; each row's values go to `row` when given.
    template <class Row>
    int64_t readAll(Row row) {
        std::vector<sqlz_value> values(t.columns.size());
        sqluDelState* s = nullptr;
        if (sqluicrb(&t.tcb, values.data(), nullptr, nullptr, nullptr, nullptr, -1, &s, nullptr, nullptr, &feed->cb,
                     &feed->formatter, int32_t(values.size()), &feed->ca) != 0)
            std::abort();
        int64_t n = 0;
        for (;;) {
            const int rc = sqluicrr(&t.tcb, values.data(), s, 0);
            if (rc == 100 || rc < 0) break;
            row(values);
            ++n;
        }
        sqluicrFree(s);
        return n;
    }
};

double readerAlone(Reader& r) {
    const zqtest::PinnedScope pinned(0);
    const Sched from = threadSched();
    const auto start = std::chrono::steady_clock::now();
    const int64_t n = r.readAll([](const std::vector<sqlz_value>& v) { benchmark::DoNotOptimize(v.data()); });
    const double took = seconds(start);
    addSched(0, from, threadSched(), n);
    if (n != kRows) std::abort();
    return took;
}

// The values of the first rows as the reader parsed them, with their own
// bytes: the engine's builder formats them over and over.
struct Parsed {
    static constexpr int64_t kDistinct = 100000;
    frmrig::Table t{columns()};
    std::vector<std::string> bytes;
    std::vector<std::vector<SQLD_VALUE>> rows;
    std::vector<uint8_t> record;
    Parsed() {
        Reader r;
        r.fill();
        (void)r.readAll([&](const std::vector<sqlz_value>& v) {
            if (int64_t(rows.size()) >= kDistinct) return;
            std::vector<SQLD_VALUE> row(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                row[i].column = uint16_t(i);
                row[i].value = v[i];
                bytes.emplace_back(static_cast<const char*>(v[i].data), v[i].data ? size_t(std::max<int16_t>(v[i].length, 0)) : 0);
            }
            rows.push_back(std::move(row));
        });
        size_t at = 0;
        for (auto& row : rows)
            for (SQLD_VALUE& v : row) v.value.data = bytes[at++].data();
        record.resize(t.tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE);
    }
    double formatAll() {
        const zqtest::PinnedScope pinned(0);
        std::vector<SQLD_VALUE*> p(t.columns.size());
        const auto start = std::chrono::steady_clock::now();
        for (int64_t k = 0; k < kRows; ++k) {
            std::vector<SQLD_VALUE>& row = rows[size_t(k % int64_t(rows.size()))];
            for (size_t i = 0; i < row.size(); ++i) p[i] = &row[i];
            uint32_t length = 0;
            if (sqldFastFormatFixedVar(&t.tcb, p.data(), uint32_t(p.size()), record.data(), uint32_t(record.size()), &length))
                std::abort();
            benchmark::DoNotOptimize(record.data());
        }
        return seconds(start);
    }
};

void BM_FormattersBesideReaderAlone(benchmark::State& state, int32_t n) {
    Reader r;
    r.fill();
    zqtest::alternateMeasuredRounds(
        state, double(kRows), [&] { return formatters(n); }, [&] { return readerAlone(r); }, [&] { r.fill(); });
}

void BM_FormattersBesideOne(benchmark::State& state, int32_t n) {
    zqtest::alternateMeasuredRounds(
        state, double(kRows), [&] { return formatters(n); }, [] { return formatters(1); }, [] {});
}

void BM_OneFormatterBesideEngineFormat(benchmark::State& state) {
    Parsed parsed;
    zqtest::alternateMeasuredRounds(
        state, double(kRows), [] { return formatters(1); }, [&] { return parsed.formatAll(); }, [] {});
}

const char* const kRun = "/iterations:3/real_time";

void registerAll() {
    benchmark::RegisterBenchmark("BM_FormattersBesideReaderAlone/formatters:1", BM_FormattersBesideReaderAlone, 1)
        ->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int32_t n : {2, 4, 8})
        benchmark::RegisterBenchmark(("BM_FormattersBesideOne/formatters:" + std::to_string(n)).c_str(),
                                     BM_FormattersBesideOne, n)
            ->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_OneFormatterBesideEngineFormat", BM_OneFormatterBesideEngineFormat)
        ->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    std::vector<zqtest::Comparison> comparisons;
    const std::string alone = std::string("BM_FormattersBesideReaderAlone/formatters:1") + kRun;
    comparisons.push_back({"one formatter beside the DEL reader alone, rows", {alone, "class_per_s"}, {alone, "raw_per_s"}, 0.6});
    for (int n : {2, 4, 8}) {
        const std::string run = "BM_FormattersBesideOne/formatters:" + std::to_string(n) + kRun;
        // The share of one formatter's rate: n formatters' speed-up over one.
        comparisons.push_back({std::to_string(n) + " formatters beside one formatter, rows", {run, "class_per_s"},
                               {run, "raw_per_s"}, n == 4 ? 2.5 : 0});
    }
    const std::string engine = std::string("BM_OneFormatterBesideEngineFormat") + kRun;
    comparisons.push_back({"one formatter beside sqldFastFormatFixedVar over parsed values, rows",
                           {engine, "class_per_s"}, {engine, "raw_per_s"}, 0});
    const int rc = zqtest::runWithRatios(argc, argv, std::move(comparisons));
    std::printf("\nProcessor time and waits for a processor, per row, over all rounds (the threads' schedstat):\n");
    for (const auto& [side, t] : sides) {
        if (t.rows == 0) continue;
        const std::string what = side == 0 ? "the DEL reader alone" : std::to_string(side) + " formatter(s), together";
        std::printf("  %s: %.3f us of processor, %.3f us waiting for one\n", what.c_str(),
                    double(t.cpu) / 1e3 / double(t.rows), double(t.waited) / 1e3 / double(t.rows));
    }
    return rc;
}
