// The recovery history's committed inserts (sqluhInsertSingle: the lock,
// the pending header, the entry, the commit with its copy) into files of
// 10, 1,000 and 10,000 entries beside SQLite's single-row insert
// transactions with synchronous=FULL in the same folder; and a full scan
// of the entries beside a plain read of the file, in alternating rounds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluhist.h"

namespace {

// Both sides insert this many rows per round, each in a transaction of its own, so their rates
// compare commit with commit.
constexpr int kInsertsPerRound = 20;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "history bench: %s failed\n", what);
        std::abort();
    }
}

// A load entry as the load writes them: a location, a table, two table spaces.
class LoadEntry {
public:
    // The texts point at this object's own character arrays, so a LoadEntry has to stay where it
    // was built: a copy would still point into the source object.
    LoadEntry() {
        data_.objectPart = text(objectPart_);
        data_.location = text(location_);
        data_.comment = text(comment_);
        data_.tableQualifier = text(qualifier_);
        data_.tableName = text(table_);
        tablespaces_[0] = text(ts1_);
        tablespaces_[1] = text(ts2_);
        data_.tablespaces = tablespaces_;
        data_.tablespaceCapacity = data_.tablespaceCount = 2;
        data_.operation = 'L';
        data_.object = 'T';
        data_.operationType = 'I';
        data_.deviceType = 'L';
        entry_.data = &data_;
    }
    // Starts every insert from a cleared entry, so nothing an earlier call stored in it carries
    // over. The data record behind it is kept and shared by all inserts.
    SQLUH_ENTRY* get() {
        entry_ = SQLUH_ENTRY{};
        entry_.data = &data_;
        return &entry_;
    }

private:
    // The length counts the terminating null: "ORDERS" gives 7 and "USERSPACE1" gives 11.
    static SQLUH_TEXT text(char* s) { return {s, uint32_t(std::strlen(s) + 1), 0}; }
    char objectPart_[18] = "20261228120000001", location_[32] = "/data/orders.del", comment_[4] = "KVT";
    char qualifier_[9] = "KVTUSER ", table_[8] = "ORDERS", ts1_[11] = "USERSPACE1", ts2_[4] = "TS2";
    SQLUH_TEXT tablespaces_[2];
    SQLUH_ENTRY_DATA data_{};
    SQLUH_ENTRY entry_{};
};

class History {
public:
    // The starting entries all go in through one open handle and are committed together by the
    // close, whereas insertRound commits each entry separately.
    explicit History(int entries) {
        // The path must end in a slash because plainRead appends the file name to it directly.
        std::strcpy(db_.path, (folder_.path().string() + "/").c_str());
        SQLUH_HANDLE* h = nullptr;
        check(sqluhOpen(&h, db_.path) >= 0, "the open");
        for (int i = 0; i < entries; ++i) check(sqluhInsert(h, entry_.get()) == 0, "an insert");
        check(sqluhClose(&h, 1) == 0, "the commit");
    }
    // The file grows as it is measured: starting from 10 entries, six rounds of 20 leave 130,
    // while 10,000 entries grow only to 10,120.
    void insertRound() {
        for (int i = 0; i < kInsertsPerRound; ++i) check(sqluhInsertSingle(&db_, entry_.get()) == 0, "an insert");
    }
    // Every entry read, as a scan's reader does.
    void scan() {
        SQLUH_HANDLE* h = nullptr;
        check(sqluhOpenFile(&h, db_.path, 4) >= 0, "the open");
        SQLUH_ENTRY_DATA* data = nullptr;
        // One record is allocated for the whole scan and refilled by every read, so the loop
        // itself allocates no records here.
        check(sqluhAllocEntryData(&data, nullptr, 8, 1, 256) == 0, "the record");
        check(sqluhRewind(h->file) == 0, "the rewind");
        for (;;) {
            // The entry is cleared for each read and pointed at the shared record again.
            SQLUH_ENTRY entry{};
            entry.data = data;
            uint32_t flags = 0;
            if (sqluhReadEntry(h->file, &entry, &h->read, nullptr, nullptr, nullptr, nullptr, &flags) != 0) break;
            ++read_;
        }
        sqluhFreeEntryData(&data);
        (void)sqluhCloseFile(&h);
    }
    // The file's bytes read whole.
    void plainRead() {
        std::ifstream in(std::string(db_.path) + SQLUH_FILE_NAME, std::ios::binary);
        // The final read usually comes up short and sets the stream's fail state, yet gcount still
        // tells what arrived. A file of 150,000 bytes gives two full reads of 65,536 and a last
        // one of 18,928.
        static char buffer[1 << 16];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes_ += uint64_t(in.gcount());
    }
    const std::string folder() const { return folder_.path().string(); }

private:
    // Declared first, so the folder exists before the other members and is destroyed after them.
    zqtest::ScratchFolder folder_{"historybench"};
    sqle_dbcb db_{};
    LoadEntry entry_;
    uint64_t read_ = 0, bytes_ = 0;
};

class Sqlite {
public:
    explicit Sqlite(const std::string& folder) {
        check(sqlite3_open((folder + "/baseline.db").c_str(), &db_) == SQLITE_OK, "sqlite3_open");
        // With FULL, SQLite syncs to disk at each commit, which makes its inserts a fair
        // counterpart to the history's committed ones.
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE h (id INTEGER PRIMARY KEY, entry TEXT)");
        check(sqlite3_prepare_v2(db_, "INSERT INTO h (entry) VALUES (?)", -1, &insert_, nullptr) == SQLITE_OK,
              "prepare");
    }
    // The statement has to be finalized first, since sqlite3_close refuses to close a connection
    // that still has prepared statements.
    ~Sqlite() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    void insertRound() {
        // SQLITE_STATIC tells SQLite not to copy the text, so the bytes must outlive the binding;
        // a static string does.
        static const std::string row(800, 'h');  // an entry's size
        for (int i = 0; i < kInsertsPerRound; ++i) {
            sqlite3_bind_text(insert_, 1, row.data(), int(row.size()), SQLITE_STATIC);
            // No BEGIN is issued, so each step runs and commits as its own transaction.
            check(sqlite3_step(insert_) == SQLITE_DONE, "an insert");
            // A statement that has been stepped must be reset before a value can be bound to it
            // again.
            sqlite3_reset(insert_);
        }
    }

private:
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

void BM_Insert(benchmark::State& state) {
    // The history is declared before the database, so the database is closed before the folder
    // holding its file goes away.
    History history(int(state.range(0)));
    Sqlite sqlite(history.folder());
    zqtest::alternateRounds(state, kInsertsPerRound, [&] { history.insertRound(); }, [&] { sqlite.insertRound(); });
}
BENCHMARK(BM_Insert)->Arg(10)->Arg(1000)->Arg(10000)->ArgName("entries")->Iterations(6)->UseRealTime()->Unit(
    benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    History history(int(state.range(0)));
    // Both sides are credited with the same number of entries, so the ratio of the rates is simply
    // the inverse ratio of the times.
    zqtest::alternateRounds(state, double(state.range(0)), [&] { history.scan(); }, [&] { history.plainRead(); });
}
BENCHMARK(BM_Scan)->Arg(10000)->ArgName("entries")->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto inserts = [](const char* entries, double goal) {
        // This must match the name Google Benchmark builds from the argument, the iteration count
        // and UseRealTime, such as "BM_Insert/entries:1000/iterations:6/real_time".
        const std::string run = std::string("BM_Insert/entries:") + entries + "/iterations:6/real_time";
        return zqtest::Comparison{std::string("Committed inserts into ") + entries +
                                      " entries beside SQLite's single-row transactions, synchronous=FULL" +
                                      (goal > 0 ? " (goal: at least 0.25)" : ""),
                                  {run, "class_per_s"}, {run, "raw_per_s"}, goal};
    };
    // Only the 1,000-entry insert carries a goal; a goal of 0 leaves the goal out of the label.
    return zqtest::runWithRatios(
        argc, argv,
        {inserts("10", 0), inserts("1000", 0.25), inserts("10000", 0),
         {"A full scan of 10,000 entries beside a plain read of the file",
          {"BM_Scan/entries:10000/iterations:10/real_time", "class_per_s"},
          {"BM_Scan/entries:10000/iterations:10/real_time", "raw_per_s"},
          0}});
}
