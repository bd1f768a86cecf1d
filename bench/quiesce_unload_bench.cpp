// Quiesce and unload on a page-store database. Quiesce/reset pairs per
// second (each a quiesce record committed and a history entry appended)
// beside the same number of durable writes done plainly on the same disk:
// a log record and a history append, one fsync each. And the table
// scanner's MB/s over a table of 128 MB beside a sequential read of its
// table space's files (as dd reads them), in alternating rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqloque.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr int kPairsPerRound = 10;
// Must equal the table space's page size: it turns the object's size into a page count in fill and
// back into bytes in BM_UnloadScan.
constexpr uint32_t kPage = 4096;
constexpr uint64_t kTableBytes = 128ull << 20;
// Room for 64 pages, 262144 bytes, plus the object header; with 64 such buffers up to 16 MB of
// pages can be in flight.
constexpr uint32_t kBufferBytes = 64 * kPage + SQLU_OBJECT_HEADER_SIZE;
constexpr int kBuffers = 64;

// A plain function, not assert: the calls passed as `ok` do the real work and must run in every
// build. The abort ends the whole benchmark, so no rate is reported from a half-failed run.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "quiesce/unload bench: %s failed\n", what);
        std::abort();
    }
}

// A database with table T in table space S1 (SMS), filled to `bytes`.
class Database {
public:
    // With `bytes` 0 the table stays empty and object() and lastPage() keep their zero values, so
    // only a filled database may be scanned.
    explicit Database(uint64_t bytes) {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(folder_.folder("db"));
        ddl("CREATE TABLESPACE S1 MANAGED BY SYSTEM USING ('s1')");
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(200)) IN S1");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        check(kvtCatalogSnapshotTake(harness_->database().catalog, &snap) == 0, "the snapshot");
        check(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_) == 0, "the table");
        kvtCatalogSnapshotRelease(snap);
        if (bytes) fill(bytes);
    }
    zqtest::KvtEngineHarness& harness() { return *harness_; }
    const SQLB_OBJECT_DESC& object() const { return object_; }
    uint32_t lastPage() const { return lastPage_; }
    std::string folder() const { return folder_.path().string(); }

private:
    void ddl(const char* text) {
        sqlca ca{};
        check(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca) == 0, text);
    }
    void fill(uint64_t bytes) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            check(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb) == 0, "the fix");
            const std::string text(180, 'x');
            // At 200 bytes a row, 128 MB gives 134217728 / 200 = 671088 rows. The values of a row
            // take 184 bytes: 4 of integer and 180 of text.
            const int32_t rows = int32_t(bytes / 200);
            for (int32_t i = 0; i < rows; ++i) {
                SQLD_VALUE v[2]{};
                v[0].column = 0;
                // The value points at the loop counter itself, so each row gets its own number
                // without a copy; the pointer is good only within this iteration.
                v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
                v[1].column = 1;
                v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, const_cast<char*>(text.data())};
                SQLD_VALUE* values[] = {&v[0], &v[1]};
                uint32_t rid = 0;
                check(sqldRowInsert(agent, tcb, values, 2, &rid) == 0, "an insert");
            }
            // Copied while the table is still fixed, because the steps below and the later scans
            // need the descriptor after the unfix.
            object_ = tcb->dataObject;
            check(sqldUnfixTCB(agent, tcb) == 0, "the unfix");
            check(sqlrr_commit(agent, nullptr) == 0, "the commit");
            SQLB_GLOBALS* globals = agent->database->globals;
            // The rows go out to the table space's files, since the baseline reads those files
            // directly and not through the engine.
            check(sqlbFlushObject(&object_, 1, globals) == 0, "the flush");
            check(sqlbSetupObjDesc(&object_, globals) == 0, "the descriptor");
            uint32_t pages = 0;
            check(sqlbGetObjSize(globals, &object_, kPage, &pages) == 0, "the size");
            // Pages count from 0: an object of 32768 pages ends at page 32767.
            lastPage_ = pages - 1;
        });
    }

    // Declared before the harness so that it is destroyed after it: the engine is gone before its
    // folder object is.
    zqtest::ScratchFolder folder_{"quiescebench"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    SQLB_OBJECT_DESC object_{};
    uint32_t lastPage_ = 0;
};

// The same durable writes done plainly: a log record and a history entry
// appended, one fsync each, per quiesce.
class DurableWrites {
public:
    // The files lie in the scratch folder that also holds the database, which puts both sides'
    // writes on the same disk. They are opened for append and grow from round to round.
    explicit DurableWrites(const std::string& folder) {
        log_ = ::open((folder + "/baseline.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        history_ = ::open((folder + "/baseline.his").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        check(log_ >= 0 && history_ >= 0, "the baseline files");
    }
    ~DurableWrites() {
        ::close(log_);
        ::close(history_);
    }
    void round() {
        static const std::string record(64, 'r'), entry(800, 'h');
        // A quiesce and its reset count as two operations, so 10 pairs become 20 turns with 40
        // fsyncs, the same 20 that alternateRounds is given.
        for (int i = 0; i < 2 * kPairsPerRound; ++i) {
            check(::write(log_, record.data(), record.size()) == ssize_t(record.size()) && ::fsync(log_) == 0, "log");
            check(::write(history_, entry.data(), entry.size()) == ssize_t(entry.size()) && ::fsync(history_) == 0,
                  "history");
        }
    }

private:
    int log_ = -1, history_ = -1;
};

void BM_QuiescePairs(benchmark::State& state) {
    Database db(0);
    DurableWrites baseline(db.folder());
    const auto pairs = [&] {
        db.harness().run([&](sqle_agent_privatecb*) {
            for (int i = 0; i < kPairsPerRound; ++i) {
                // Each call gets its own zeroed sqlca, so nothing from the quiesce is carried into
                // the reset.
                sqlca a{}, b{};
                check(sqluvqdp("KVTOWNER", "T", 0, sqlo_get_static_data(), &a) == 0, "a quiesce");
                check(sqluvqdp("KVTOWNER", "T", 9, sqlo_get_static_data(), &b) == 0, "a reset");
            }
        });
    };
    zqtest::alternateRounds(state, 2 * kPairsPerRound, pairs, [&] { baseline.round(); });
}
BENCHMARK(BM_QuiescePairs)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The table scanner with a writer that hands every full buffer back.
class Scan {
public:
    // The buffers point into the inner vectors' storage, so bytes_ must not be resized after this,
    // and a copied Scan would still point at the first one's memory.
    explicit Scan(Database& db) : db_(db), bytes_(kBuffers) {
        check(sqloique(&empty_, emptyName_, SQLO_QUE_CREATE_DEFAULT) == 0, "a queue");
        check(sqloique(&full_, fullName_, SQLO_QUE_CREATE_DEFAULT) == 0, "a queue");
        for (int i = 0; i < kBuffers; ++i) {
            bytes_[i].resize(kBufferBytes);
            buffers_[i].size = kBufferBytes;
            buffers_[i].data = bytes_[i].data();
        }
    }
    ~Scan() {
        (void)sqlodque(&empty_);
        (void)sqlodque(&full_);
    }
    // Buffers circle between two threads: the scanner takes them from the empty queue and puts
    // them filled on the full one, and the writer counts them and offers them again.
    uint64_t round() {
        for (int i = 0; i < kBuffers; ++i) offer(&buffers_[i], &empty_);
        // The flag is atomic because both threads use it. The byte count needs no lock: the writer
        // alone changes it, and it is read after the join.
        std::atomic<bool> stop{false};
        uint64_t bytes = 0;
        std::thread writer([&] {
            // The queue is looked at even after the stop, so buffers the scanner filled last are
            // still counted.
            while (!stop.load() || queued(&full_)) {
                SQLU_BUF_ADDR_MSG m{};
                m.head.length = sizeof m;
                if (sqlorque2(&full_, &m, 0, 0) != 0) {
                    std::this_thread::yield();
                    continue;
                }
                // Read before the buffer is offered again: from then on the scanner may refill it
                // and change `used`.
                bytes += m.buffer->used;
                offer(m.buffer, &empty_);
            }
        });
        db_.harness().run([&](sqle_agent_privatecb* agent) {
            SQLU_SCAN_REQUEST r{};
            r.object = db_.object();
            r.parent = agent;
            r.bufferSize = kBufferBytes;
            r.lastPage = db_.lastPage();
            SQLU_UNLOAD_STATUS s{};
            sqluUnloadStatusInit(&s, "SQLUUTSC", 1, 1, nullptr);
            check(sqluutsc(&s, &r, &empty_, &full_) == 0, "the scan");
        });
        // Set only when the scan has returned and no more full buffers can come; without it the
        // writer would loop forever and the join would not return.
        stop = true;
        writer.join();
        // The buffers left in the empty queue go: the next round offers all again.
        for (;;) {
            // Left in place, the 64 messages would become 128 in the next round, two for each
            // buffer, and a buffer could be refilled while the writer still held it.
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            if (sqlorque2(&empty_, &m, 0, 0) != 0) break;
        }
        return bytes;
    }

private:
    // A failed query counts as an empty queue, which lets the writer finish after the stop.
    static bool queued(SQLO_QUE_DESC* q) {
        uint32_t n = 0;
        return sqloqque(q, &n) == 0 && n > 0;
    }
    // Only the buffer's address travels in the message; the memory stays with Scan.
    static void offer(SQLU_XFER_BUFFER* b, SQLO_QUE_DESC* q) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {uint32_t(sizeof m - 4), 19, 0, 0};
        m.buffer = b;
        check(sqlowque(q, &m, 7) == 0, "a buffer");
    }
    Database& db_;
    SQLO_QUE_DESC empty_{}, full_{};
    char emptyName_[SQLO_QUEUE_NAME_SIZE] = {}, fullName_[SQLO_QUEUE_NAME_SIZE] = {};
    std::vector<std::vector<uint8_t>> bytes_;
    SQLU_XFER_BUFFER buffers_[kBuffers];
};

// The table space's files read whole, in 1 MB reads, as dd reads them.
uint64_t readFiles(const std::string& folder) {
    static std::vector<char> buffer(1 << 20);
    uint64_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        // The folder name must match the container path in the CREATE TABLESPACE statement. It
        // keeps the catalog's, the log's and other files out of the count.
        if (!e.is_regular_file() || e.path().string().find("/s1/") == std::string::npos) continue;
        const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
        check(fd >= 0, "a table-space file");
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += uint64_t(n);
        ::close(fd);
    }
    return bytes;
}

void BM_UnloadScan(benchmark::State& state) {
    Database db(kTableBytes);
    Scan scan(db);
    // Both sides are credited with this one figure, whatever bytes they count themselves, so their
    // ratio is one of times alone. A last page of 32768 would give 128 MB.
    const double megabytes = double(uint64_t(db.lastPage()) * kPage) / double(1 << 20);
    auto system = [&] { benchmark::DoNotOptimize(scan.round()); };
    auto baseline = [&] { benchmark::DoNotOptimize(readFiles(db.folder())); };
    // One untimed turn of each first: the files' first read after the table
    // was filled pays for the device's write-back of the fill, and the
    // scanner's first round for its first thread and queues.
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    zqtest::alternateRounds(state, megabytes, system, baseline);
}
BENCHMARK(BM_UnloadScan)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The names must repeat the registration exactly: Iterations(8) with UseRealTime reports as
// "/iterations:8/real_time", so a changed count has to be changed here too.
int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"Quiesce and reset (a record committed and a history entry each) beside a log record and a history "
          "append with one fsync each (goal: at least 0.5)",
          {"BM_QuiescePairs/iterations:8/real_time", "class_per_s"},
          {"BM_QuiescePairs/iterations:8/real_time", "raw_per_s"},
          0.5},
         {"The table scanner's MB/s over a 128 MB table beside a sequential read of its files (goal: at least 0.7)",
          {"BM_UnloadScan/iterations:6/real_time", "class_per_s"},
          {"BM_UnloadScan/iterations:6/real_time", "raw_per_s"},
          0.7}});
}
