// The cost of the source and target definitions over raw ODBC: 10,000
// definitions (each with a password and a connect string) on one SQLite
// control file (unless ZQ_TEST_DB says otherwise), loaded one by one by
// name and walked as one list, through InformationResource and through raw
// prepared SELECTs of the same columns into the same buffers. Each
// iteration runs both in alternating slices, so that both meet the same
// caches and the same swings of the machine's speed; the ratio of the two
// rates is printed at the end.
//
//   build/release/bench/bench_inforesource
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "InformationResource.h"
#include "QmdDatabase.h"
#include "RawRowSelect.h"
#include "benchratio.h"
#include "ircolumns.h"

namespace {

constexpr int kDefinitions = 10000;
constexpr int kCommitEvery = 1000;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

std::string definitionName(int i) { return "source " + std::to_string(100000 + i); }

qmdtest::QmdDatabase& database() {
    static qmdtest::QmdDatabase* db = [] {
        auto* d = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
        for (int i = 0; i < kDefinitions; ++i) {
            InformationResource ir;
            check(ir.setName(definitionName(i)));
            check(ir.setDbType(IR_DBTYPE_KVT_FAMILY));
            check(ir.setDbName("SALES"));
            check(ir.setUserId("warehouse"));
            check(ir.setPassword("secret12"));
            check(ir.setHostName("dbhost.example"));
            check(ir.setODBCConnectString("DSN=SALES;UID=warehouse;PWD=secret12;"));
            check(ir.create(1));
            if ((i + 1) % kCommitEvery == 0) check(d->connection().commit());
        }
        check(d->connection().commit());
        return d;
    }();
    return *db;
}

// The select the class builds, prepared once, its columns bound into a row
// buffer as the class binds them.
class RawSelect {
public:
    explicit RawSelect(const char* tail) {
        ZQSTRING sql = "SELECT rztid, updated_by, update_ts, name, short_description";
        for (ircol::Id c : ircol::kSelectOrder) sql += ZQSTRING(", ") + ircol::spec(c).name;
        sql += " FROM " + ircol::table() + " " + tail;
        SQLAllocHandle(SQL_HANDLE_STMT, database().connection().handle(), &h_);
        const std::string text = sql.toAscii();
        if (SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS) != SQL_SUCCESS)
            std::abort();
        common_.bind(h_);
        DIRSelect columns(ircol::table(), "");
        (void)cols_.addTo(columns);  // only recorded
        SQLUSMALLINT n = 6;
        for (const DIRSelectCol& c : columns.columns)
            SQLBindCol(h_, n++, static_cast<SQLSMALLINT>(c.fCType), c.rgbValue, c.cbValueMax, c.pcbValue);
    }
    ~RawSelect() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    SQLHSTMT h() const { return h_; }
    // Runs the statement and fetches every row; returns their number.
    int fetchAll() {
        if (!SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
        int rows = 0;
        while (SQLFetch(h_) == SQL_SUCCESS) ++rows;
        SQLFreeStmt(h_, SQL_CLOSE);
        return rows;
    }
    // Fetches the next `count` rows, running the statement first when it is
    // not open; with `last`, the rest up to the end too, and closes it.
    // Returns the rows fetched.
    int fetchSome(int count, bool last) {
        if (!open_ && !SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
        open_ = true;
        int rows = 0;
        while ((last || rows < count) && SQLFetch(h_) == SQL_SUCCESS) ++rows;
        if (last) {
            SQLFreeStmt(h_, SQL_CLOSE);
            open_ = false;
        }
        return rows;
    }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    bool open_ = false;
    qmdtest::RawCommonColumns common_;
    IRKVT2Cols_t cols_;
};

// A slice of loads by name is a tenth of the names, ten to a round; a
// slice of a walk is a tenth of one list from its first row to its end,
// two walks to a round (BM_WalkList says why). Both on one processor,
// after both sides ran untimed for a tenth of a second.
constexpr int kSlices = 10;
constexpr int kNamesPerSlice = kDefinitions / kSlices;

void BM_LoadByName(benchmark::State& state) {
    database();
    std::vector<ZQSTRING> names;
    for (int i = 0; i < kDefinitions; ++i) names.emplace_back(definitionName(i));
    RawSelect raw("WHERE   name = ? ORDER BY name");
    std::u16string wanted;
    SQLLEN wantedLength = 0;
    wanted.reserve(81);
    SQLBindParameter(raw.h(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 81, 0, wanted.data(), 0,
                     &wantedLength);
    const zqtest::PinnedScope pinned(0);
    int systemSlice = 0, baselineSlice = 0;  // the slice each side loads next
    auto system = [&] {
        InformationResource ir;
        const int first = kNamesPerSlice * (systemSlice++ % kSlices);
        for (int i = first; i < first + kNamesPerSlice; ++i) check(ir.retrieve(names[i]));
    };
    auto baseline = [&] {
        const int first = kNamesPerSlice * (baselineSlice++ % kSlices);
        for (int i = first; i < first + kNamesPerSlice; ++i) {
            wanted.assign(names[i]);  // within the reserved room: the bound buffer stays
            wantedLength = static_cast<SQLLEN>(wanted.size() * sizeof(char16_t));
            if (raw.fetchAll() != 1) std::abort();
        }
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    zqtest::slicedRounds(state, kNamesPerSlice, kSlices, system, baseline, [] {});
}

// One list walked by the class in slices: each call reads the next rows of
// the walk, the first one starting it with a resource of its own, the last
// one reading to the list's end.
class ClassWalk {
public:
    void operator()() {
        const bool last = slice_ == kSlices - 1;
        if (slice_ == 0) {
            ir_.emplace();
            rc_ = ir_->listFirst();
        }
        for (int n = 0; rc_ == 0 && (last || n < kNamesPerSlice); ++n, ++rows_) rc_ = ir_->listNext();
        if (!last) {
            if (rc_ != 0) std::abort();
            ++slice_;
            return;
        }
        if (!DIRBase::isNotFound(rc_) || rows_ != kDefinitions) std::abort();
        ir_.reset();
        slice_ = 0;
        rows_ = 0;
    }

private:
    std::optional<InformationResource> ir_;
    ZQRC rc_;
    int slice_ = 0, rows_ = 0;
};

void BM_WalkList(benchmark::State& state) {
    database();
    RawSelect raw(" ORDER BY name ");
    const zqtest::PinnedScope pinned(0);
    ClassWalk system;
    int rawSlice = 0, rawRows = 0;
    auto baseline = [&] {
        const bool last = rawSlice == kSlices - 1;
        rawRows += raw.fetchSome(kNamesPerSlice, last);
        rawSlice = last ? 0 : rawSlice + 1;
        if (last && std::exchange(rawRows, 0) != kDefinitions) std::abort();
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    while (rawSlice != 0) {  // both walks to their ends
        system();
        baseline();
    }
    // Two walks a round: the class's walk allocates every row it reads,
    // and in some walks (the second of a run, the sixth) the allocator
    // gives its memory back and takes it again, some 4,000 page faults and
    // a tenth more time, which alone in its round would make it an outlier.
    zqtest::slicedRounds(state, kNamesPerSlice, 2 * kSlices, [&system] { system(); }, baseline, [] {});
}

BENCHMARK(BM_LoadByName)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_WalkList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"InformationResource::retrieve against a raw prepared select, definitions by name",
          {"BM_LoadByName/iterations:4/real_time", "class_per_s"},
          {"BM_LoadByName/iterations:4/real_time", "raw_per_s"},
          0.67},
         {"InformationResource::listFirst/listNext against a raw prepared select, rows of one list",
          {"BM_WalkList/iterations:10/real_time", "class_per_s"},
          {"BM_WalkList/iterations:10/real_time", "raw_per_s"},
          0.67}});
}
