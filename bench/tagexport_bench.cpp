// The export against direct reads, on the embedded control database.
//
// BM_ExportWhole: a generated control database (wholecontrolrows.h: 200
// sources of 50 tables of 30 columns, 5,000 steps in 50 processes, each
// step starting the next of its process and each process the next), every
// source and process named in the control file, exported whole by the
// export run (lookups, the export list, the cascade and foreign-key passes,
// the tag file) beside the same rows read with one SELECT per table through
// ZQOdbcCursor, every column of every row fetched as text. It reports
// objects (sources, tables, columns, steps, processes) per second and the
// statements the export ran per object (ZQOdbcCursor::executeCount).
//
// BM_ExportSmall: export files per second for a small database (4 sources
// of 5 tables of 10 columns, 10 steps in 2 processes), beside the same
// direct reads of it.
//
// BM_TagFileLines: the last export's tag file written again line by line
// through Tag_File (lines gathered and written in 64 KiB pieces and at
// checkpoints, as the export writes them) beside
// one buffered write of the same bytes; lines per second.
//
// Each iteration runs both, in alternating order. The ratios are printed at
// the end.
//
//   build/release/bench/bench_tagexport
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "QmdDatabase.h"
#include "ScratchFolder.h"
#include "Tag_ExpList.h"
#include "Tag_File.h"
#include "ZQOdbcCursor.h"
#include "benchratio.h"
#include "exportrun.h"
#include "wholecontrolrows.h"

namespace {

using namespace qmdtest::whole;

qmdtest::QmdDatabase& database() {
    static auto* db = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
    return *db;
}

// The tag file of the last export, for BM_TagFileLines.
std::string& lastTagFile() {
    static std::string text;
    return text;
}

// The control file naming every source and process of the shape.
std::string controlFile(const WholeFile& f, const zqtest::ScratchFolder& folder) {
    std::string text = "<IR>\n";
    for (int s = 0; s < f.sources; ++s) text += sourceName(s) + "\n";
    text += "<PROC>\n";
    for (int p = 0; p < f.processes; ++p) text += "P" + number3(p) + "\n";
    return folder.write("names.lst", text);
}

// Every row of each table the export reads, every column fetched as text.
long long readDirectly(qmdtest::QmdDatabase& db) {
    long long values = 0;
    for (const char* table : {"inforesource", "dataresource", "attribute", "businessview", "process",
                              "relationship"}) {
        ZQOdbcCursor cursor;
        cursor.connection = &db.connection();
        check(cursor.prepare("SELECT * FROM " + db.table(table)));
        check(cursor.execute());
        SQLSMALLINT columns = 0;
        SQLNumResultCols(cursor.hstmt, &columns);
        SQLWCHAR text[512];
        SQLLEN length = 0;
        while (SQL_SUCCEEDED(SQLFetch(cursor.hstmt)))
            for (SQLUSMALLINT c = 1; c <= columns; ++c)
                if (SQL_SUCCEEDED(SQLGetData(cursor.hstmt, c, SQL_C_WCHAR, text, sizeof text, &length))) ++values;
        check(cursor.free());
    }
    return values;
}

struct ExportRounds {
    double statements = 0;
    long exports = 0;
};

void exportAgainstReads(benchmark::State& state, const WholeFile& f, double items, bool perObject) {
    qmdtest::QmdDatabase& db = database();
    zqtest::ScratchFolder folder("tagexportbench");
    removeWholeFileRows(db);
    WholeRows(db, f, true).run();
    const ExportRequest request{.controlFile = controlFile(f, folder),
                                .database = "BENCH",
                                .feedbackFile = "",
                                .options = {},
                                .prefixes = {"M: ", "T: ", "C: "}};
    ExportRounds rounds;
    zqtest::alternateRounds(
        state, items,
        [&] {
            Tag_ExpList::resetForTests();
            const std::uint32_t before = ZQOdbcCursor::executeCount.load();
            check(export_tagfile(request));
            rounds.statements += ZQOdbcCursor::executeCount.load() - before;
            ++rounds.exports;
        },
        [&] { benchmark::DoNotOptimize(readDirectly(db)); });
    lastTagFile() = folder.read("names.tag");
    if (perObject) {
        state.counters["objects"] = static_cast<double>(f.objects());
        state.counters["statements_per_object"] =
            rounds.statements / static_cast<double>(rounds.exports * f.objects());
    }
    removeWholeFileRows(db);
}

void BM_ExportSmall(benchmark::State& state) {
    const WholeFile f{.sources = 4, .tables = 5, .columns = 10, .steps = 10, .processes = 2};
    exportAgainstReads(state, f, 1, false);
}

BENCHMARK(BM_ExportSmall)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ExportWhole(benchmark::State& state) {
    const WholeFile f;
    exportAgainstReads(state, f, static_cast<double>(f.objects()), true);
}

BENCHMARK(BM_ExportWhole)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The lines of a tag file, without their line ends.
std::vector<ZQSTRING> linesOf(const std::string& text) {
    std::vector<ZQSTRING> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.emplace_back(text.substr(from, end - from));
    return lines;
}

void BM_TagFileLines(benchmark::State& state) {
    const std::vector<ZQSTRING> lines = linesOf(lastTagFile());
    const std::string& bytes = lastTagFile();
    zqtest::ScratchFolder folder("tagexportlines");
    const std::string lineFile = folder.file("lines.tag"), oneFile = folder.file("one.tag");
    zqtest::alternateRounds(
        state, static_cast<double>(lines.size()),
        [&] {
            Tag_File file;
            check(file.init(lineFile));
            for (const ZQSTRING& line : lines) file.write_line(line);
            check(file.clean_up());
        },
        [&] {
            const int fd = open(oneFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
            close(fd);
        });
    state.counters["lines"] = static_cast<double>(lines.size());
}

BENCHMARK(BM_TagFileLines)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The test database's own classes stand for these kinds once they are
    // linked in; objects loaded by kind must be the library's.
    if (!DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType) ||
        !DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType))
        return 2;
    return zqtest::runWithRatios(
        argc, argv,
        {{"tagexport of a small database against direct reads, exports per second",
          {"BM_ExportSmall/iterations:20/real_time", "class_per_s"},
          {"BM_ExportSmall/iterations:20/real_time", "raw_per_s"}},
         {"tagexport of a whole database against one SELECT per table, objects per second",
          {"BM_ExportWhole/iterations:1/real_time", "class_per_s"},
          {"BM_ExportWhole/iterations:1/real_time", "raw_per_s"}},
         {"the tag file's line writes against one buffered write, lines per second",
          {"BM_TagFileLines/iterations:6/real_time", "class_per_s"},
          {"BM_TagFileLines/iterations:6/real_time", "raw_per_s"}}});
}
