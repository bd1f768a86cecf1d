// The backup's readers beside tar and cat: a database of about 512 MB (one
// DMS container of 256 MB and 200 SMS tables of 1.25 MB each) backed up by
// two and by four buffer manipulators on subagents into transfer buffers
// that come back unwritten, against `tar c` of the database folder piped
// to the null device through `cat` (tar skips reading when its archive is
// the null device itself) and against `cat` of the table-space files, in
// alternating rounds, the page cache dropped for every file of the folder
// (posix_fadvise) before each side; MB/s and the ratios (goal: at least
// 0.9 of tar). The backup is driven as its agent and media controllers
// would: the agent's set-up steps, the buffer manipulators started by the
// subagent service, INITIATE, READUSERDATA, END_OF_BACKUP and TERMINATE
// from the agent's side, each full buffer given back by the media side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "benchspawn.h"
#include "bufmaninitiate.h"
#include "cfgfile.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlescoord.h"
#include "sqlf.h"
#include "sqloedu.h"
#include "sqlu.h"
#include "sqlubackup.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;

// A slot is what fill() writes with one direct write: 256 pages of 4096 bytes, 1 MB.
constexpr uint32_t kPage = 4096, kSlotPages = 256;
constexpr int kTables = 200;
constexpr uint32_t kTablePages = 320;  // 1.25 MB each
// As many pages as the SMS tables hold together (200 * 320 = 64000), so the two kinds of table
// space weigh the same; 1536 pages of the container stay free of table data.
constexpr uint32_t kDmsPages = 64000;  // of a container of 65536
// Both the request and the allocation in run() take their size from this value, 256 * 4096 =
// 1048576 bytes, and INITIATE tells it to the buffer manipulators; the three have to agree.
constexpr uint32_t kBufferPages = 256; // 1 MB transfer buffers

// Ends the program by abort, so no destructor runs and no thread is joined. Callers can therefore
// go on without checking state after a failed step; `code` stays 0 where the failing call gave no
// code worth printing.
[[noreturn]] void fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench_backupread: %s (%d)\n", what, code);
    std::abort();
}

using benchspawn::spawn;

// One backup of the database on an agent of its harness, its buffers
// handed back unwritten.
class Backup {
public:
    // The request points to media_ and local_ inside this object, so a Backup must stay where it
    // was built for as long as cb_ is in use.
    Backup(sqle_agent_privatecb* agent, uint32_t parallelism) {
        media_.media_type = 'L';
        media_.sessions = 1;
        std::snprintf(local_.media_entry, sizeof local_.media_entry, "/tmp/target0");
        media_.target.media = &local_;
        request_.mediaList = &media_;
        request_.bufferPages = kBufferPages;
        request_.online = 1;
        std::snprintf(request_.dbAlias, sizeof request_.dbAlias, "SAMPLE");
        sqlca ca{};
        if (int rc = sqlubAllocAgentCB(&cb_, &request_, parallelism, agent, false, &ca)) fail("alloc", rc);
    }
    // Runs after run() has joined the media thread. cb_ goes before the transfer memory, so that
    // the buffers outlive the control block whose buffer manipulators were given their addresses.
    ~Backup() {
        (void)sqlubAgentCleanup(cb_);
        sqlubReleaseTablespaces(cb_);
        sqlubFreeAgentCB(cb_);
        for (void* b : memory_) std::free(b);
    }
    // Serves one backup per object. The order matters: the EDU list must exist before its queues
    // are opened, the signals must be ready before anyone waits for a start, and the empty queue
    // must be stocked before the buffer manipulators ask for buffers.
    void run() {
        int32_t status = 0;
        char timestamp[15] = {};
        if (int rc = sqlubInitAgentCB(cb_, &status, timestamp, nullptr)) fail("init", rc);
        if (int rc = sqlubPrepareTablespaces(cb_)) fail("prepare", rc);
        if (int rc = sqlubBuildEDUList(cb_)) fail("EDU list", rc);
        cb_->mediaSeq = new SQLU_SEQ_SHARED();
        sqluInitSeqShared(cb_->mediaSeq);
        cb_->mediaSeq->nextSeqNum = 2;
        // Entries 0, 1 and 2 of the list lend their queues to the agent, the empty and the full
        // buffers; buffer manipulator i has entry 3 + i. startSubagents() waits on these signals,
        // so they are set up first.
        for (uint32_t i = 3; i < cb_->eduCount; ++i) (void)sqluEduSignalsInit(&cb_->eduList[i].signals);
        if (sqluOpenQueue(&agentQ_, cb_->eduList[0].queue.name, 0) || sqluOpenQueue(&emptyQ_, cb_->eduList[1].queue.name, 1) ||
            sqluOpenQueue(&fullQ_, cb_->eduList[2].queue.name, 1))
            fail("queues");
        const uint32_t transfer = kBufferPages * kPage;
        // Four buffers for each buffer manipulator: 8 MB in 8 buffers for two, 16 MB in 16 for
        // four. The descriptors are allocated one by one because messages carry their addresses,
        // which must not move when the vector grows.
        for (uint32_t i = 0; i < 4 * cb_->bufManCount; ++i) {
            memory_.push_back(std::aligned_alloc(4096, transfer));
            buffers_.push_back(std::make_unique<SQLU_XFER_BUFFER>());
            buffers_.back()->size = transfer;
            buffers_.back()->data = static_cast<uint8_t*>(memory_.back());
            giveEmpty(buffers_.back().get());
        }
        // Started before the subagents, since the number of buffers is fixed: without a thread
        // that gives them back, the backup would stand still once all of them were full. From here
        // on only that thread writes to emptyQ_.
        std::thread media([&] { mediaSide(); });
        startSubagents();
        script(transfer);
        // Set before the wake-up message is sent, so that a read which that message ends without a
        // buffer already finds the flag true.
        stop_ = true;
        SQLU_CTL_MSG wake{};
        (void)sqluSendCtlMsg(&fullQ_, &wake.head, sqluKind::SQLU_TERMINATE_MSG, 0, kvtEduCurrentId(), nullptr);
        media.join();
        // Only after the join, because the media thread uses emptyQ_ and fullQ_ until it returns.
        for (SQLO_QUE_DESC* q : {&agentQ_, &emptyQ_, &fullQ_}) (void)sqluCloseQueue(q);
    }

private:
    // Only the descriptor's address travels in the message; the descriptor and its memory still
    // belong to this object.
    void giveEmpty(SQLU_XFER_BUFFER* b) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, 0};
        m.buffer = b;
        if (sqluWriteBufAddr(&emptyQ_, &m, nullptr)) fail("empty queue");
    }
    // Looks at stop_ only when a read brings no buffer. Full buffers that keep arriving are thus
    // still handed back after the flag is set, and an idle read before that merely starts the next
    // one.
    void mediaSide() {
        for (;;) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            int32_t notBuffer = 0;
            if (sqluReadBufAddr(&fullQ_, &m, 0, 1, &notBuffer, nullptr) != 0 || !m.buffer) {
                if (stop_) return;
                continue;
            }
            // The address is used but the contents are not read, so the media side adds no copying
            // or writing to the measured time.
            benchmark::DoNotOptimize(m.buffer->data);
            giveEmpty(m.buffer);
        }
    }
    // The entry function captures nothing, as it is handed over as a plain callback; cb_ reaches
    // it through the context argument. Returns once every buffer manipulator has signalled its
    // start, so script() talks to running ones.
    void startSubagents() {
        SQLE_SCOORD_CB* coordinator = nullptr;
        auto entry = [](sqle_agent_privatecb* sub, uint32_t, void* context) {
            sqlubBufManMain(sub, static_cast<SQLU_BAGT_CB*>(context));
        };
        if (int rc = sqleInitScoordCB(cb_->engineAgent, entry, cb_, &coordinator)) fail("coordinator", rc);
        // Stored before any subagent is requested, since each of them works with this same control
        // block.
        cb_->subagents = coordinator;
        if (int rc = sqleAsyncGetScoords(coordinator, cb_->bufManCount, SQLE_SCOORD_REQUEST_BACKUP)) fail("subagents", rc);
        for (uint32_t i = 0; i < cb_->bufManCount; ++i)
            if (sqluEduWaitStarted(&cb_->eduList[3 + i].signals, 60000)) fail("a buffer manipulator did not start");
    }
    // `bm` counts from 0, so buffer manipulator 1 is reached through the listen queue of entry 4.
    // The queue is opened and closed for each message.
    void control(uint32_t bm, uint32_t kind) {
        SQLU_END_MSG m{};
        SQLO_QUE_DESC q{};
        if (sqluOpenQueue(&q, cb_->eduList[3 + bm].queue.name, 1)) fail("listen queue");
        if (sqluSendCtlMsg(&q, &m.head, kind, 0, kvtEduCurrentId(), nullptr)) fail("control message");
        (void)sqluCloseQueue(&q);
    }
    // The agent's messages until `count` of `kind` came; an error fails the bench.
    void await(uint32_t kind, uint32_t count) {
        // Messages of other kinds are read and dropped, so the calls must follow the order in
        // which the answers can come. `idle` counts failed reads in a row, and any message sets it
        // back to 0; the 121st in a row ends the program.
        for (uint32_t seen = 0, idle = 0; seen < count;) {
            // Aligned because the bytes are read through message structures. The length is set
            // again on each pass, as the reader must be told the room there is.
            alignas(8) uint8_t area[1780] = {};
            auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
            head->length = sizeof area;
            if (sqluReadMsg(&agentQ_, head, 0, 1, nullptr) != 0) {
                if (++idle > 120) fail("no answer from the buffer manipulators");
                continue;
            }
            idle = 0;
            if (head->kind == sqluKind::SQLU_ERROR_MSG) fail("a buffer manipulator failed", reinterpret_cast<SQLU_ERROR_MSG*>(area)->condition);
            if (head->kind == kind) ++seen;
        }
    }
    // INITIATE goes to the first buffer manipulator alone and is answered once, while READUSERDATA
    // goes to all of them. END_OF_BACKUP may follow only when each has reported the end of its
    // user data; it goes to the first one again, so with four there are four answers to the second
    // step and one to the third.
    void script(uint32_t transfer) {
        SQLU_BUFMAN_INITIATE_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_INITIATE_MSG, 0, kvtEduCurrentId()};
        m.agent = cb_;
        m.bufferSize = transfer;
        SQLO_QUE_DESC q{};
        if (sqluOpenQueue(&q, cb_->eduList[3].queue.name, 1) || sqluWriteMsg(&q, &m.head, nullptr)) fail("INITIATE");
        (void)sqluCloseQueue(&q);
        await(sqluKind::SQLU_INIT_COMP_MSG, 1);
        for (uint32_t i = 0; i < cb_->bufManCount; ++i) control(i, sqluKind::SQLU_READUSERDATA_MSG);
        await(sqluKind::SQLU_END_OF_USERDATA_MSG, cb_->bufManCount);
        control(0, sqluKind::SQLU_END_OF_BACKUP_MSG);
        await(sqluKind::SQLU_END_OF_ENDDATA_MSG, 1);
    }

    SQLU_BAPP_CB request_;
    sqlu_media_list media_{};
    sqlu_media_entry local_{};
    SQLU_BAGT_CB* cb_ = nullptr;
    SQLO_QUE_DESC agentQ_{}, emptyQ_{}, fullQ_{};
    std::vector<void*> memory_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
    // Atomic because run() sets it while the media thread reads it.
    std::atomic<bool> stop_{false};
};

// The database: a catalogued page-store database of a test instance, its
// table spaces and tables made by kvteng, their data objects grown by
// direct writes of sound pages.
class Database {
public:
    // Everything up to the DDL works on the closed database; the engine is opened in this process
    // only after the kvteng program has ended. The filling comes last, as it needs the tables' ids
    // from the catalog.
    Database() {
        folder_ = install_.layout().databaseFolder(0, 1);
        fs::create_directories(folder_);
        if (kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER")) fail("database");
        if (kvt::inst::writeDefaultConfig(install_.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database)) fail("db.cfg");
        if (install_.catalogPageStore("SAMPLE", 1)) fail("catalog");
        const uint16_t retain = 1;
        // Switched on before the database is first opened; the backups taken later ask for online
        // mode.
        if (sqlfIntUpdateDbCfg(folder_.c_str(), 23, &retain, sizeof retain)) fail("LOGRETAIN");
        std::string ddl =
            "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' 65536);\n"
            "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
            "CREATE TABLE APP.D (A INTEGER NOT NULL) IN DMS1;\n";
        for (int i = 0; i < kTables; ++i) ddl += "CREATE TABLE APP.T" + std::to_string(i) + " (A INTEGER) IN SMS1;\n";
        const std::string file = scratch_.file("ddl.sql");
        std::ofstream(file) << ddl;
        if (spawn({KVTENG_PROGRAM, "ddl", folder_, file}, "/dev/null") != 0) fail("kvteng ddl");
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        if (harness_->openCode()) fail("open", harness_->openCode());
        KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
        // Turns table names into the pool and table ids that fill() takes. It is held until the
        // last table has been looked up.
        if (kvtCatalogSnapshotTake(harness_->database().catalog, &snapshot)) fail("snapshot");
        uint16_t pool = 0, table = 0;
        if (kvtCatalogSnapshotFind(snapshot, "APP", "D", &pool, &table)) fail("APP.D");
        fill(pool, table, kDmsPages);
        for (int i = 0; i < kTables; ++i) {
            if (kvtCatalogSnapshotFind(snapshot, "APP", ("T" + std::to_string(i)).c_str(), &pool, &table)) fail("table");
            fill(pool, table, kTablePages);
        }
        kvtCatalogSnapshotRelease(snapshot);
        // Sizes are taken after the filling, because the SMS files grow with it. The container
        // counts with its whole file size, used pages or not.
        for (const auto& f : fs::recursive_directory_iterator(folder_ + "/sms1"))
            if (f.is_regular_file()) spaceFiles.push_back(f.path().string());
        spaceFiles.push_back(folder_ + "/dms1");
        for (const std::string& f : spaceFiles) bytes += double(fs::file_size(f));
    }
    // The harness has the database open inside the folder of install_, so it must close before the
    // instance and the scratch folder go.
    ~Database() { harness_.reset(); }
    // The table's data object grown to `pages` sound pages (page 0 kept).
    void fill(uint16_t pool, uint16_t table, uint32_t pages) {
        SQLB_GLOBALS* globals = harness_->database().globals;
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = table;
        if (sqlbSetupObjDesc(&o, globals)) fail("descriptor");
        SQLB_PAGE* slot = nullptr;
        kvtStorageAllocPages(kSlotPages, kPage, &slot);
        // Starts at 1 to keep page 0. For 320 pages it writes pages 1 to 256, then first = 257
        // with min(256, 63) = 63 pages, up to 319; for 64000 pages it makes 250 writes, the last
        // of 255 pages.
        for (uint32_t first = 1; first < pages; first += kSlotPages) {
            const uint32_t count = std::min(kSlotPages, pages - first);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t poolPage = 0;
                // Gives the place in the table space for this page of the object, which the page
                // header records beside the object's own page number.
                if (sqlbLoadGetExtent(globals, &o, first + i, &poolPage, nullptr)) fail("extent");
                auto* page = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(slot) + size_t(i) * kPage);
                sqlbpini(page, &o, first + i, poolPage);
                // memset keeps the low byte of the number, so page 257 is filled with 1 and the
                // pattern repeats every 256 pages.
                std::memset(reinterpret_cast<uint8_t*>(page) + SQLB_PAGE_HEADER_SIZE, int(first + i),
                            kPage - SQLB_PAGE_HEADER_SIZE);
                // Comes last for each page: a change to header or body after it would leave the
                // checksum stale.
                sqlbSetChkSum(page, kPage);
            }
            SQLB_DIRECT_IO_CB w{&o, SQLB_ADDR_OBJECT, count, first, first, SQLB_UNIT_PAGES, slot, globals,
                                SQLB_IO_WRITE_THROUGH, 0};
            if (int rc = sqlbDirectWrite(&w)) fail("write", rc);
        }
        kvtStorageFreePages(slot);
        if (int rc = sqlbFlushPool(globals, pool, SQLB_FLUSH_WRITE)) fail("flush", rc);
    }
    // The Backup is built, run and destroyed on the harness's agent, so set-up and clean-up count
    // as part of the backup's side. Errors do not come back from here; they end the program in
    // fail().
    void backup(uint32_t parallelism) {
        (void)harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, parallelism);
            b.run();
        });
    }
    void dropCache() {
        for (const auto& f : fs::recursive_directory_iterator(folder_)) {
            if (!f.is_regular_file()) continue;
            const int fd = ::open(f.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so they are written to disk
            // first. Offset and length 0 mean the whole file.
            fdatasync(fd);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    const std::string& folder() const { return folder_; }

    std::vector<std::string> spaceFiles;
    // The amount both sides of a comparison are rated by. It covers the table-space files only,
    // though tar also reads the rest of the folder; the ratio does not suffer, as the same number
    // stands on both sides.
    double bytes = 0;

private:
    zqtest::ScratchFolder scratch_{"backupread"};
    zqtest::KvtTestInstall install_{1, std::vector<std::string>{KVTENG_PROGRAM}, std::vector<std::string>{}};
    std::string folder_;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

std::unique_ptr<Database> made;

// Builds the database on the first call and keeps it for all benchmarks, so a run whose filter
// selects none of them never pays for it.
Database& database() {
    if (!made) made = std::make_unique<Database>();
    return *made;
}

void tar() { spawn({"/bin/sh", "-c", "tar cf - -C '" + database().folder() + "' . 2>/dev/null | cat > /dev/null"}); }

// Reads just the table-space files, without tar's walk through the folder or its pipe.
void cat() {
    std::vector<std::string> args{"/bin/cat"};
    args.insert(args.end(), database().spaceFiles.begin(), database().spaceFiles.end());
    spawn(args, "/dev/null");
}

template <class Baseline>
void rounds(benchmark::State& state, uint32_t parallelism, Baseline baseline) {
    // Fetched before any round, so that building the database is not timed.
    Database& d = database();
    auto system = [&] { d.backup(parallelism); };
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    // The warm-up has left the files in the page cache; without this the first measured side would
    // read from memory.
    d.dropCache();
    zqtest::alternateRounds(state, d.bytes, system, baseline, [&] { d.dropCache(); });
}

void BM_TwoAgainstTar(benchmark::State& state) { rounds(state, 2, tar); }
void BM_FourAgainstTar(benchmark::State& state) { rounds(state, 4, tar); }
void BM_TwoAgainstCat(benchmark::State& state) { rounds(state, 2, cat); }
void BM_FourAgainstCat(benchmark::State& state) { rounds(state, 4, cat); }

// Real time is needed because the work happens in other threads and processes, which this thread's
// processor time would miss. Iterations and UseRealTime also shape the run's name,
// "BM_TwoAgainstTar/iterations:5/real_time", by which main() finds the counters, so a change here
// needs the same change there.
BENCHMARK(BM_TwoAgainstTar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FourAgainstTar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TwoAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FourAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto rate = [](const char* run, const char* counter) { return zqtest::Rate{run, counter}; };
    // The result is kept so that the database can be taken down before main returns. The tar
    // comparisons carry the goal of 0.9, those with cat pass 0.
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"backup of 512 MB through two buffer manipulators against tar c | cat, bytes",
          rate("BM_TwoAgainstTar/iterations:5/real_time", "class_per_s"),
          rate("BM_TwoAgainstTar/iterations:5/real_time", "raw_per_s"), 0.9},
         {"backup of 512 MB through four buffer manipulators against tar c | cat, bytes",
          rate("BM_FourAgainstTar/iterations:5/real_time", "class_per_s"),
          rate("BM_FourAgainstTar/iterations:5/real_time", "raw_per_s"), 0.9},
         {"backup of 512 MB through two buffer manipulators against cat of the files, bytes",
          rate("BM_TwoAgainstCat/iterations:5/real_time", "class_per_s"),
          rate("BM_TwoAgainstCat/iterations:5/real_time", "raw_per_s"), 0},
         {"backup of 512 MB through four buffer manipulators against cat of the files, bytes",
          rate("BM_FourAgainstCat/iterations:5/real_time", "class_per_s"),
          rate("BM_FourAgainstCat/iterations:5/real_time", "raw_per_s"), 0}});
    // The database and its instance go with the program.
    made.reset();
    return rc;
}
