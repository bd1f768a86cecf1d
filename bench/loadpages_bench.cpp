// The load's page stage beside dd: 1 M rows of six columns, formatted once
// into record lists, placed on pages by the RIDder's placement and written
// by 1, 2 or 4 buffer manipulator threads into a table of a DMS container
// and of an SMS table space, SAVECOUNT off or every 100,000 rows, against
// `dd oflag=direct bs=1M` (and `dd conv=fsync bs=1M`) of the same number of
// bytes to the same file system, in alternating rounds; MB/s and the
// ratios (goal: at least 0.7 of dd oflag=direct with SAVECOUNT off). The
// page buffers are those a load makes: their size by the table space, their
// number and the RIDder's threshold by the default DATA BUFFER's budget.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "sqld.h"
#include "sqlulbm.h"
#include "sqlulfrm.h"
#include "sqlulpage.h"
#include "sqlulpipe.h"

// posix_spawn takes the environment as an argument, so dd() hands this one on and the child runs
// with the benchmark's own.
extern char** environ;

namespace {

constexpr int kRows = 1000000;
// It reaches the options together with dataBufferDefault = 1, so the buffer budget follows the
// path for a load that named no DATA BUFFER.
constexpr int32_t kDataBufferPages = 1024;  // the load driver's DATA BUFFER when none is given

// The engine instance, its two table spaces and its two tables, shared by the benchmarks. TD and
// TS have the same six columns and the same extent size, so a difference between their runs comes
// from the kind of table space.
struct Database {
    Database() {
        harness = std::make_unique<zqtest::KvtEngineHarness>(scratch.folder("db"));
        // The order matters: each CREATE TABLE names a table space that an earlier statement has
        // made. A nonzero return aborts, since no run could go on without its table.
        for (const char* text :
             {"CREATE TABLESPACE DMS4 MANAGED BY DATABASE USING (FILE 'dms4.c0' 40000) EXTENTSIZE 32",
              "CREATE TABLESPACE SMS4 MANAGED BY SYSTEM USING ('sms4') EXTENTSIZE 32",
              "CREATE TABLE TD (C1 INTEGER NOT NULL, C2 BIGINT, C3 INTEGER, C4 CHAR(8), C5 VARCHAR(16), C6 SMALLINT) IN DMS4",
              "CREATE TABLE TS (C1 INTEGER NOT NULL, C2 BIGINT, C3 INTEGER, C4 CHAR(8), C5 VARCHAR(16), C6 SMALLINT) IN SMS4"}) {
            sqlca ca{};
            if (kvtCatalogExecute(harness->database().catalog, "KVTOWNER", text, &ca)) std::abort();
        }
    }
    // Resolves a table name to its pool and table ids through a catalog snapshot, then fixes the
    // control block with those ids. The ids are copied into locals, so the snapshot can be
    // released before the fix. The fix needs an agent and therefore runs inside harness->run,
    // which passes one in.
    SQLD_TCB* fix(const char* name) {
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        uint16_t pool = 0, table = 0;
        if (kvtCatalogSnapshotTake(harness->database().catalog, &snap)) std::abort();
        if (kvtCatalogSnapshotFind(snap, "KVTOWNER", name, &pool, &table)) std::abort();
        kvtCatalogSnapshotRelease(snap);
        SQLD_TCB* tcb = nullptr;
        harness->run([&](sqle_agent_privatecb* agent) {
            if (sqldFixTCB(agent, pool, table, 0, 0, &tcb)) std::abort();
        });
        return tcb;
    }
    // Declared before harness because members are destroyed in reverse order: the engine goes down
    // first, while the folder holding its files still exists.
    zqtest::ScratchFolder scratch{"loadpages"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness;
};

// Built on the first call and kept until the program ends, so the catalog statements run once
// however many benchmarks follow, and each Load meets the same tables.
Database& database() {
    static Database d;
    return d;
}

// One load's blocks with `bms` manipulator threads and the rows in record lists.
struct Load {
    // Builds the blocks from the inside out: pool, cross-linked control blocks, queues, page
    // buffers, message file, synchronization sets, record lists, and the threads last. The
    // manipulators get cacb as their context and can run at once, so what they reach through it
    // has to be in place before sqlulInitNBM.
    Load(const char* table, int32_t bms, int64_t saveCount) {
        Database& d = database();
        // The control block is copied, so what the load changes in the block's own fields stays in
        // this Load. Pointers inside it still lead to the engine's data.
        tcb = *d.fix(table);
        if (sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool)) std::abort();
        cacb.pLoadACB = &acb;
        cacb.queueTable = &t;
        cacb.pOptions = &options;
        cacb.pReqState = &req;
        cacb.pSqlca = &ca;
        cacb.tbufPool = pool;
        cacb.tableTCB = &tcb;
        cacb.pDbCB = &d.harness->database();
        std::memcpy(cacb.eyeCatcher, "SQLUCACB", 8);
        acb.memPool = pool;
        acb.loadMode = 'R';
        // True for TD in the DMS space and false for TS in the SMS space, decided from the fixed
        // table and not from the benchmark's arguments.
        acb.tsRelativeAddressing = tcb.dataObject.poolType == SQLB_POOL_DMS;
        options.saveCount = int32_t(saveCount);
        options.fileType = SQLU_FILETYPE_DEL;
        options.dataBufferPages = kDataBufferPages;
        options.dataBufferDefault = 1;
        // One formatter means one return queue, which is why reset() and run() use frmRetQ[0]
        // alone.
        t.numFormatters = 1;
        t.numBMs = bms;
        sqloinca(&ca);
        if (sqluAllocQAndEduInfo(&cacb) || sqlulCreateQueues(&cacb) || sqluSetupAgentInfo(&cacb)) std::abort();
        // The page buffers a load of this table makes: their size by the
        // table space, their count and the RIDder's threshold by the budget
        // of the driver's default DATA BUFFER.
        const int32_t size = sqluuBufferSize(&cacb);
        int32_t made = 0;
        if (sqlulInitTbufs(&cacb, &made, size + 100)) std::abort();
        std::snprintf(acb.msgFileName, sizeof acb.msgFileName, "%s",
                      (d.scratch.path() / ("load" + std::to_string(bms) + ".msg")).c_str());
        if (sqlulOpenMsgfile(acb.msgFileName, &acb.msgFileHandle, &acb.msgFileOpen, SQLUL_OPEN_CREATE)) std::abort();
        // sets[] owns the two objects while the acb holds bare pointers to them. The member count
        // comes from sqlulSyncMembers, which reads cacb, so t.numBMs must be set by now.
        for (int idx : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
            sets[idx] = std::make_unique<SQLO_SYNC_OBJ>();
            if (sqloInitSyncObj(sets[idx].get(), sqlulSyncMembers(&cacb, idx), SQLO_SYNC_SPIN)) std::abort();
            *sqlulSyncSet(&acb, idx) = sets[idx].get();
        }
        makeLists();
        // The entry point goes into a table shared by the whole process, so it is set before the
        // spawn, and ~Load resets the table only after the threads have ended.
        sqluEduEntries[SQLU_ENTRY_BM] = sqlulBMMain;
        SQLU_EDU_PARMS parms{};
        parms.context = &cacb;
        SQLO_EDU_SPAWN_ATTRS attrs{};
        int32_t n = bms;
        if (sqlulInitNBM(&cacb, t.pBMEDU, &parms, &attrs, &n, &ca)) std::abort();
    }
    // Teardown starts with the threads: one end-of-load message per manipulator, so four for bms =
    // 4, all on the one bmQ. Only after the wait may the page state, synchronization sets, queues,
    // buffers and pool go, because a running thread could still use them.
    ~Load() {
        for (int i = 0; i < t.numBMs; ++i) {
            SQLU_CTL_MSG m;
            sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_LOAD_MSG, kvtEduCurrentId());
            m.reserved = 0;
            (void)sqlowque(&t.bmQ->desc, &m, SQLU_MSG_PRIORITY_BUFFER);
        }
        (void)sqlulWaitForEDUs(&cacb, SQLU_LOADRC_DONE);
        sqlulResetEduEntries();
        sqlulFreePageState(&ps);
        for (int idx = 0; idx < SQLU_SYNC_COUNT; ++idx) {
            // Only two slots were filled in the constructor; the others hold null and are skipped,
            // though each pointer in the acb is cleared.
            if (sets[idx]) (void)sqloTermSyncObj(sets[idx].get());
            *sqlulSyncSet(&acb, idx) = nullptr;
        }
        if (acb.msgFileOpen) (void)sqloclose(acb.msgFileHandle);
        sqlulDeleteQueues(&cacb, nullptr);
        (void)sqlulFreeTbufs(&cacb);
        (void)sqlofpol(pool);
    }
    // The rows, formatted once by the engine's builder, in record lists of one buffer each.
    void makeLists() {
        std::vector<uint8_t> row(tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE + 8);
        SQLU_TBUF* buf = nullptr;
        SQLU_RECLIST_REC* tail = nullptr;
        for (int32_t i = 0; i < kRows; ++i) {
            // The cast comes before the multiplication because the last row gives 999999 * 7919 =
            // 7918992081, which does not fit 32 bits.
            int64_t big = int64_t(i) * 7919;
            int32_t third = i % 1000;
            int16_t small = int16_t(i % 300);
            // Eight characters and the terminator: row 42 gives "n0000042". The modulo holds the
            // number to seven digits, and the CHAR(8) value takes the eight characters without the
            // terminator.
            char name[9];
            std::snprintf(name, sizeof name, "n%07d", i % 10000000);
            // Grows from "row 0" with 5 characters to "row 999999" with 10, so record lengths vary
            // and stay within VARCHAR(16).
            const std::string text = "row " + std::to_string(i);
            // These values point at locals of this iteration. That holds because the row is
            // formatted and its bytes are copied into a list before the iteration ends.
            SQLD_VALUE v[6]{};
            v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
            v[1].value = {SQLV_TYPE_BIGINT, 8, 0, 0, &big};
            v[2].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &third};
            v[3].value = {SQLV_TYPE_CHAR, 8, 0, 0, name};
            v[4].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, const_cast<char*>(text.data())};
            v[5].value = {SQLV_TYPE_SMALLINT, 2, 0, 0, &small};
            SQLD_VALUE* p[6];
            for (int k = 0; k < 6; ++k) {
                v[k].column = uint16_t(k);
                p[k] = &v[k];
            }
            uint32_t length = 0;
            if (sqldFastFormatFixedVar(&tcb, p, 6, row.data(), uint32_t(row.size()), &length)) std::abort();
            const size_t entry = SQLU_RECLIST_ENTRY(length + 4);
            // A new buffer starts for the first row and whenever the entry would pass the end; an
            // entry that fits exactly still goes in. Entries never span two buffers.
            if (buf == nullptr || size_t(buf->usedSize) + entry > size_t(buf->bufferSize)) {
                void* block = nullptr;
                // The cleared block is relied on: usedSize is read before anything sets it, and
                // the next pointer of a buffer's last record is never written, so it ends the
                // chain by being zero.
                if (sqlogmblk(pool, sqlulTbufBlockSize(SQLU_TBUF_RECLIST_SIZE), SQLO_MEM_CLEAR, &block)) std::abort();
                buf = static_cast<SQLU_TBUF*>(block);
                buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
                buf->bufferSize = SQLU_TBUF_RECLIST_SIZE;
                buf->ptrBuffer = sqlulTbufPlainData(buf);
                lists.push_back(buf);
                // Without this the last record of the previous buffer would be linked to the first
                // of this one, and the lists would no longer be one per buffer.
                tail = nullptr;
            }
            auto* r = reinterpret_cast<SQLU_RECLIST_REC*>(buf->ptrBuffer + buf->usedSize);
            r->length = int32_t(length + 4);
            r->buffer = buf;
            std::memcpy(sqlulRecRow(r), row.data(), length);
            buf->usedSize += int32_t(entry);
            // The buffer's first record is the list head and carries the tail pointer, renewed
            // with each append. For the first record head and r are the same, so a list of one has
            // itself as its tail.
            auto* head = reinterpret_cast<SQLU_RECLIST_REC*>(buf->ptrBuffer);
            if (tail) tail->next = r;
            tail = r;
            head->listTail = r;
        }
    }
    // Untimed: the table emptied and its first page started, the lists ready again.
    void reset() {
        // Messages left on the return queue by an earlier run are taken off without waiting, until
        // the receive returns nonzero. The capacity is set again before each receive.
        SQLU_MSG_AREA a;
        a.capacity = SQLU_MSG_AREA_SIZE;
        while (sqlorque2(&t.frmRetQ[0].desc, &a, SQLU_MSG_READ_OPTION, 0) == 0) a.capacity = SQLU_MSG_AREA_SIZE;
        // The record bytes are kept from load to load; only the viewer count and the chain pointer
        // are put back, which spares formatting a million rows again.
        for (SQLU_TBUF* b : lists) {
            b->numViewers = 1;
            b->ptrNext = nullptr;
        }
        // The acb must not lead to a page state that is being freed and rebuilt, so the pointer is
        // cleared first and set again only after sqlulInitObjects has succeeded.
        acb.pageState = nullptr;
        sqlulFreePageState(&ps);
        ps = SQLU_PAGE_STATE{};
        // The assignment above wiped the queue pointers too, so they are set anew before
        // sqlulInitObjects gets the state.
        ps.freeQ = t.freeQ;
        ps.bmQ = t.bmQ;
        acb.stats.rowsLoaded = 0;
        sqloinca(&ca);
        if (sqlulInitObjects(&cacb, &ps, &ca)) std::abort();
        acb.pageState = &ps;
    }
    // Timed: every row placed and written, the last consistency point taken.
    void run() {
        // Each list is handed over by its first record, which lies at the start of the buffer. The
        // call relies on the state reset() prepares, so a reset() has to come before each run().
        for (SQLU_TBUF* b : lists)
            if (sqluRiddifyList(&cacb, &ps, reinterpret_cast<SQLU_RECLIST_REC*>(b->ptrBuffer), &t.frmRetQ[0], 0, 1))
                std::abort();
        if (sqluRidderFinalExtent(&cacb, &ps, SQLU_CP_END_OF_DATA)) std::abort();
    }
    // Valid after run() and before the next reset(), which starts ps over.
    double bytes() const { return double(ps.nextPage) * tcb.pageSize; }

    SQLO_MEM_POOL pool = nullptr;
    // cacb holds the addresses of the members below, and the threads hold the address of cacb, so
    // a Load has to stay where it was built.
    sqlucacb cacb{};
    sqlulacb acb{};
    squeduinfo t{};
    SQLU_LOAD_OPTIONS options{};
    SQLU_REQ_STATE req{};
    struct sqlca ca{};
    SQLD_TCB tcb{};
    SQLU_PAGE_STATE ps{};
    std::unique_ptr<SQLO_SYNC_OBJ> sets[SQLU_SYNC_COUNT];
    // Bare pointers to blocks from pool: they are given back with the pool at the end of ~Load,
    // not one by one.
    std::vector<SQLU_TBUF*> lists;
};

void dd(const std::string& file, double bytes, const char* flag) {
    // The division is cut and one added, so dd writes more than `bytes`, by at most one block:
    // 104857600 bytes give a count of 101.
    const long megabytes = long(bytes / (1 << 20)) + 1;
    std::vector<std::string> args = {"/bin/dd", "if=/dev/zero", "of=" + file, "bs=1M", "count=" + std::to_string(megabytes),
                                     flag, "status=none"};
    // The pointers lead into the strings of args, which must not change from here to the spawn.
    // The closing null marks the end of the list for posix_spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void BM_LoadPages(benchmark::State& state, const char* table, int32_t bms, int64_t saveCount, const char* ddFlag) {
    Load load(table, bms, saveCount);
    // Inside the scratch folder that also holds the database, so both sides write to the same file
    // system.
    const std::string file = (database().scratch.path() / "dd.out").string();
    load.reset();
    load.run();  // one untimed load: the pages it writes, and the first use of everything
    // The page count is known only after a load has run, and dd needs it to size its file, so this
    // first load cannot be left out.
    const double bytes = load.bytes();
    auto system = [&] { load.run(); };
    auto baseline = [&] { dd(file, bytes, ddFlag); };
    zqtest::alternateRounds(state, bytes / 1e6, system, baseline, [&] { load.reset(); });
    state.counters["MB"] = bytes / 1e6;
}

void registerAll() {
    for (const char* table : {"TD", "TS"})
        for (int32_t bms : {1, 2, 4})
            for (int64_t save : {int64_t(0), int64_t(100000)}) {
                const std::string name = std::string("BM_LoadPages/") + (table[1] == 'D' ? "dms" : "sms") + "/bms:" +
                                         std::to_string(bms) + "/savecount:" + std::to_string(save) + "/direct";
                // The name pointer may be temporary, but the table name and flag are kept until
                // the benchmark runs; both are string literals and last that long. Iterations(5)
                // and UseRealTime() append "/iterations:5/real_time" to the name, which main() has
                // to repeat.
                benchmark::RegisterBenchmark(name.c_str(), BM_LoadPages, table, bms, save, "oflag=direct")
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(5)
                    ->UseRealTime();
                if (save == 0 && bms != 2) {
                    // Cuts the six letters of "direct" and keeps the slash before them. The fsync
                    // variant exists only for SAVECOUNT 0 with 1 or 4 threads, which makes 4 runs
                    // beside the 12 direct ones.
                    const std::string fsync = name.substr(0, name.size() - 6) + "fsync";
                    benchmark::RegisterBenchmark(fsync.c_str(), BM_LoadPages, table, bms, save, "conv=fsync")
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(5)
                        ->UseRealTime();
                }
            }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    std::vector<zqtest::Comparison> comparisons;
    // These loops and conditions must match registerAll(), since a comparison finds its run by
    // name alone, for example "BM_LoadPages/dms/bms:1/savecount:0/direct/iterations:5/real_time".
    for (const char* space : {"dms", "sms"})
        for (int bms : {1, 2, 4})
            for (int save : {0, 100000}) {
                const std::string run = std::string("BM_LoadPages/") + space + "/bms:" + std::to_string(bms) +
                                        "/savecount:" + std::to_string(save) + "/direct/iterations:5/real_time";
                // Both sides come from the same run: class_per_s is the load's rate and raw_per_s
                // is dd's. The goal of 0.7 goes with SAVECOUNT 0 only; the other comparisons pass
                // 0.
                comparisons.push_back({std::string("load pages, ") + space + ", " + std::to_string(bms) +
                                           " BMs, SAVECOUNT " + std::to_string(save) + " against dd oflag=direct, MB",
                                       {run, "class_per_s"}, {run, "raw_per_s"}, save == 0 ? 0.7 : 0});
                if (save == 0 && bms != 2) {
                    const std::string f = std::string("BM_LoadPages/") + space + "/bms:" + std::to_string(bms) +
                                          "/savecount:0/fsync/iterations:5/real_time";
                    comparisons.push_back({std::string("load pages, ") + space + ", " + std::to_string(bms) +
                                               " BMs against dd conv=fsync, MB",
                                           {f, "class_per_s"}, {f, "raw_per_s"}, 0});
                }
            }
    return zqtest::runWithRatios(argc, argv, std::move(comparisons));
}
