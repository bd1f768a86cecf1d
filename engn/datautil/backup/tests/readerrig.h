// What the reader suites share: a catalogued page-store database of a test
// instance filled by kvteng (its DDL and rows) and opened in the engine
// harness, and a backup run on it for real: the agent's block set up by its
// own steps on a harness agent, the buffer manipulators started on
// subagents by the subagent service, a scripted agent that sends them
// INITIATE, READUSERDATA, END_OF_BACKUP and TERMINATE, and a scripted media
// side that takes each full buffer, writes it to the image file behind a
// media header and gives it back empty. The image is then read back by the
// test's own walk and by kvtimg.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "backuptestblock.h"
#include "bufmaninitiate.h"
#include "cfgfile.h"
#include "imageformat.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "programrun.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqlescoord.h"
#include "sqlf.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "targetpaths.h"

namespace readtest {

namespace fs = std::filesystem;

// A piece of the image as the test's own walk finds it.
struct Piece {
    sqluboh header;
    std::vector<uint8_t> data;
};

// What a run saw: the image's pieces in the order of the medium, the
// agent's messages by kind, the errors reported.
struct BackupRun {
    std::string image;                 // the medium's file
    std::vector<Piece> pieces;
    std::map<uint32_t, int> messages;  // kind -> count
    std::vector<int32_t> errors;       // the conditions of SQLU_ERROR_MSG
    bool tail = false;
    uint32_t mediaCount = 0;
};

// Walks a medium written by the rig: the media header block, then whole
// transfer buffers, each a run of pieces up to zeros or the tail.
inline void walk(BackupRun& run, uint32_t transfer) {
    std::ifstream in(run.image, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 4096u);
    SQLU_MEDIA_HEADER header{};
    ASSERT_EQ(sqluReadMediaHeader(bytes.data(), 4096, header), 0);
    for (size_t at = 4096; at < bytes.size(); at += transfer) {
        const size_t end = std::min(bytes.size(), at + transfer);
        for (size_t p = at; p + KVT_IMG_SLOT <= end;) {
            if (kvtImageEyecatcher(bytes.data() + p, end - p, KVT_IMG_TAIL_EYECATCHER)) {
                ASSERT_EQ(sqluGetTail(bytes.data() + p, end - p, run.mediaCount), 0);
                run.tail = true;
                return;
            }
            if (!kvtImageEyecatcher(bytes.data() + p, end - p, KVT_IMG_OBJECT_EYECATCHER)) break;
            Piece piece;
            ASSERT_EQ(sqluGetObjectHeader(bytes.data() + p, end - p, KVT_IMG_ENGINE_LEVEL, piece.header), 0);
            const size_t data = p + KVT_IMG_SLOT;
            ASSERT_LE(data + piece.header.pieceLength, end);
            piece.data.assign(bytes.begin() + long(data), bytes.begin() + long(data + piece.header.pieceLength));
            run.pieces.push_back(std::move(piece));
            p = data + run.pieces.back().header.pieceLength;
        }
    }
}

// The object's bytes as its pieces give them, laid at their positions in
// `unit`-byte units; holes (kind 23) are zeros.
inline std::vector<uint8_t> assemble(const std::vector<const Piece*>& pieces, uint32_t unit) {
    std::vector<uint8_t> out;
    for (const Piece* p : pieces) {
        const size_t at = size_t(p->header.position) * unit;
        const size_t length = p->header.type == 23 ? p->header.extraLength : p->data.size();
        if (out.size() < at + length) out.resize(at + length, 0);
        std::copy(p->data.begin(), p->data.end(), out.begin() + long(at));
    }
    return out;
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The database and its harness. The DDL and the rows go in through kvteng
// before the harness opens the database.
class Database : public ::testing::Test {
protected:
    static constexpr uint32_t kLogRetain = 23, kTrackMod = 703;

    void SetUp() override {
        (void)sqltGetDiagPath(diagnostics_, 1);
        install_ = std::make_unique<zqtest::KvtTestInstall>(1, std::vector<std::string>{KVTENG_PROGRAM},
                                                             std::vector<std::string>{});
        folder_ = install_->layout().databaseFolder(0, 1);
        fs::create_directories(folder_);
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        ASSERT_EQ(install_->catalogPageStore("SAMPLE", 1), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
    }
    void TearDown() override {
        harness_.reset();
        install_.reset();
        sqltSetDiagPath(diagnostics_);
    }
    void configure(uint32_t token, uint16_t value) {
        ASSERT_EQ(sqlfIntUpdateDbCfg(folder_.c_str(), token, &value, sizeof value), 0) << token;
    }
    zqtest::ProgramEnd kvteng(std::vector<std::string> args) {
        args.insert(args.begin(), KVTENG_PROGRAM);
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    void tool(const std::vector<std::string>& args) {
        const zqtest::ProgramEnd end = kvteng(args);
        ASSERT_EQ(end.status, 0) << args.at(0) << ": " << end.err;
    }
    void ddl(const std::string& text) {
        const std::string file = scratch_.file("ddl.sql");
        std::ofstream(file) << text;
        tool({"ddl", folder_, file});
    }
    // `count` rows (A, B) of `width` characters into the table.
    void rows(const std::string& table, int count, int width = 150) {
        const std::string file = scratch_.file("rows.csv");
        std::ofstream out(file);
        for (int i = 0; i < count; ++i) out << i << ",\"" << std::string(size_t(width), char('a' + i % 26)) << "\"\n";
        out.close();
        tool({"load-rows", folder_, table, file});
    }
    void open() {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(zqtest::KvtEngineHarness::DatabaseFolder{folder_, "SAMPLE"});
        ASSERT_EQ(harness_->openCode(), 0);
    }
    SQLB_GLOBALS* globals() { return harness_->database().globals; }
    // kvtimg over an image: its exit status and what it printed.
    zqtest::ProgramEnd kvtimg(const std::vector<std::string>& args) {
        std::vector<std::string> all{KVTIMG_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvtimg").run(all, {});
    }
    uint16_t poolId(const std::string& name) {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        EXPECT_EQ(sqlbQryPools(globals(), pools.data(), 64, &count), 0);
        for (uint32_t i = 0; i < count; ++i)
            if (name == pools[i].name) return pools[i].poolId;
        ADD_FAILURE() << "no pool " << name;
        return 0xFFFF;
    }
    // Every table space as a full backup at `position` leaves it: its full
    // and last backups recorded, its tracking bits clear.
    void recordFullBackup(const SQLP_LSN& position) {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        ASSERT_EQ(sqlbQryPools(globals(), pools.data(), 64, &count), 0);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(sqlbSetFullBackupID(globals(), pools[i].poolId, &position, 1), 0);
            ASSERT_EQ(sqlbSetLastBackupID(globals(), pools[i].poolId, &position, 1), 0);
            ASSERT_EQ(kvtStorageSetTracking(globals(), pools[i].poolId, SQLB_TRACK_MASK, 0, nullptr), 0);
        }
    }
    // A position no page of the database has reached yet.
    SQLP_LSN nextLsn() {
        SQLP_LSN lsn{};
        EXPECT_EQ(kvtStorageNextLsn(globals(), &lsn), 0);
        return lsn;
    }
    // Gives object page `page` of (pool, table, kind) the LSN `lsn`, as a
    // change of the page would, through the buffer pool.
    void stamp(uint16_t pool, uint16_t table, uint8_t kind, uint32_t page, const SQLP_LSN& lsn) {
        SQLB_FIX_REQUEST fix{};
        fix.mode = SQLB_FIX_EXCLUSIVE;
        fix.option = SQLB_FIX_READ;
        fix.objectPage = page;
        fix.poolPage = SQLB_NO_PAGE;
        fix.poolId = pool;
        fix.objectId = table;
        fix.kind = kind;
        fix.object.poolId = fix.object.tablePoolId = pool;
        fix.object.objectId = fix.object.tableObjectId = table;
        fix.object.kind = kind;
        ASSERT_EQ(sqlbSetupObjDesc(&fix.object, globals()), 0);
        fix.globals = globals();
        ASSERT_EQ(sqlbfix(&fix), 0);
        std::memcpy(reinterpret_cast<uint8_t*>(fix.page) + 10, lsn.bytes, 6);
        ASSERT_EQ(sqlbufix(&fix, 1, 1), 0);
    }
    std::string diagLog() const {
        char folder[SQLT_DIAG_PATH_SIZE] = {};
        sqltGetDiagPath(folder, 1);
        std::ifstream in(std::string(folder) + "/kvtdiag.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The file of an SMS object (`suffix` ".DAT", ".INX", ...) of table
    // `table` in the container folder `container` of the database folder.
    std::string objectFile(const std::string& container, uint16_t table, const std::string& suffix) {
        char name[32];
        std::snprintf(name, sizeof name, "O%05u%s", unsigned(table), suffix.c_str());
        return folder_ + "/" + container + "/" + name;
    }

    char diagnostics_[SQLT_DIAG_PATH_SIZE] = {};
    std::unique_ptr<zqtest::KvtTestInstall> install_;
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    std::string folder_;
    zqtest::ScratchFolder scratch_{"bkreaders"};
};

// One backup on a harness agent: the request edited by `edit`, `parallelism`
// buffer manipulators, buffers of `bufferPages` pages; `between` runs on the
// agent's thread after the user data has started and before the end data.
struct BackupOptions {
    uint32_t parallelism = 1;
    uint32_t bufferPages = 16;
    uint32_t buffers = 4;
    std::vector<std::string> spaces;  // empty: the database
    std::function<void(SQLU_BAPP_CB&)> edit;
    std::function<void(SQLU_BAGT_CB*)> beforeStart;  // after the set-up, before the threads start
    std::function<void(SQLU_BAGT_CB*)> afterUserData;  // once every thread has ended its user data
    std::function<void(const SQLU_XFER_BUFFER*)> onBuffer;  // the media side, before it writes a buffer
    bool initiateTwice = false;  // the first thread is sent INITIATE twice: its error ends the run
};

class Backup {
public:
    Backup(sqle_agent_privatecb* agent, const BackupOptions& o, const std::string& image)
        : options_(o), block_('L', 1, o.parallelism, agent, o.spaces, o.bufferPages, [&](SQLU_BAPP_CB& r) {
              r.online = 1;
              if (o.edit) o.edit(r);
          }) {
        run_.image = image;
    }
    ~Backup() {
        if (block_.cb) (void)sqlubAgentCleanup(block_.cb);
        for (void* b : memory_) std::free(b);
    }
    SQLU_BAGT_CB* cb() { return block_.cb; }

    // The backup from its set-up to the end data; the run's record.
    BackupRun& run() {
        SQLU_BAGT_CB* cb = block_.cb;
        int32_t status = 0;
        char timestamp[15] = {};
        int32_t rc = sqlubInitAgentCB(cb, &status, timestamp, nullptr);
        if (rc == 0) rc = sqlubPrepareTablespaces(cb);
        if (rc == 0) rc = sqlubBuildEDUList(cb);
        EXPECT_EQ(rc, 0) << "the set-up: " << cb->errorRecord.ca.sqlcode;
        if (rc) return run_;
        cb->mediaSeq = new SQLU_SEQ_SHARED();
        sqluInitSeqShared(cb->mediaSeq);
        cb->mediaSeq->nextSeqNum = 2;  // the one medium the media side writes
        if (options_.beforeStart) options_.beforeStart(cb);
        for (uint32_t i = 3; i < cb->eduCount; ++i) EXPECT_EQ(sqluEduSignalsInit(&cb->eduList[i].signals), 0);
        EXPECT_EQ(sqluOpenQueue(&agentQ_, cb->eduList[0].queue.name, 0), 0);
        EXPECT_EQ(sqluOpenQueue(&emptyQ_, cb->eduList[1].queue.name, 1), 0);
        EXPECT_EQ(sqluOpenQueue(&fullQ_, cb->eduList[2].queue.name, 1), 0);
        transfer_ = cb->request.bufferPages * 4096;
        giveBuffers();
        std::thread media([&] { mediaSide(); });
        startSubagents();
        script();
        stop_ = true;
        // Wakes the media side from its wait for the next buffer.
        SQLU_CTL_MSG wake{};
        (void)sqluSendCtlMsg(&fullQ_, &wake.head, sqluKind::SQLU_TERMINATE_MSG, 0, kvtEduCurrentId(), nullptr);
        media.join();
        for (SQLO_QUE_DESC* q : {&agentQ_, &emptyQ_, &fullQ_}) (void)sqluCloseQueue(q);
        if (!run_.image.empty()) walk(run_, transfer_);
        return run_;
    }

private:
    void giveBuffers() {
        for (uint32_t i = 0; i < options_.buffers; ++i) {
            void* data = std::aligned_alloc(4096, transfer_);
            std::memset(data, 0xEE, transfer_);  // as a used buffer comes back
            memory_.push_back(data);
            buffers_.push_back(std::make_unique<SQLU_XFER_BUFFER>());
            buffers_.back()->size = transfer_;
            buffers_.back()->data = static_cast<uint8_t*>(data);
            giveEmpty(buffers_.back().get());
        }
    }
    void giveEmpty(SQLU_XFER_BUFFER* b) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, 0};
        m.buffer = b;
        EXPECT_EQ(sqluWriteBufAddr(&emptyQ_, &m, nullptr), 0);
    }
    // The media controller's part: each full buffer written whole (the
    // tail's up to the page after its last used byte) and given back.
    void mediaSide() {
        // No image file: the buffers come back unwritten.
        const bool write = !run_.image.empty();
        std::ofstream out;
        if (write) out.open(run_.image, std::ios::binary);
        sqluMediaHeaderFields f;
        sqluGetMediaHeader(block_.cb->mediaHeader, f);
        f.sequence = 1;
        f.headerLength = 504;
        SQLU_MEDIA_HEADER header{};
        sqluPutMediaHeader(f, header);
        std::vector<uint8_t> first(4096, 0);
        std::memcpy(first.data(), header.bytes, 504);
        if (write) out.write(reinterpret_cast<const char*>(first.data()), 4096);
        while (true) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            int32_t notBuffer = 0;
            const int rc = sqluReadBufAddr(&fullQ_, &m, 0, 1, &notBuffer, nullptr);
            if (rc != 0 || !m.buffer) {
                if (stop_) return;
                continue;
            }
            SQLU_XFER_BUFFER* b = m.buffer;
            if (options_.onBuffer) options_.onBuffer(b);
            const bool tail = (b->flags & KVT_IMG_BUFFER_TAIL_FLAG) != 0;
            const uint32_t length = tail ? std::min(b->size, b->used / 4096 * 4096 + 4096) : b->size;
            if (write) {
                out.write(reinterpret_cast<const char*>(b->data), length);
                out.flush();
            }
            giveEmpty(b);
        }
    }
    void startSubagents() {
        SQLU_BAGT_CB* cb = block_.cb;
        SQLE_SCOORD_CB* coordinator = nullptr;
        ASSERT_EQ(sqleInitScoordCB(cb->engineAgent,
                                   [](sqle_agent_privatecb* sub, uint32_t, void* context) {
                                       sqlubBufManMain(sub, static_cast<SQLU_BAGT_CB*>(context));
                                   },
                                   cb, &coordinator),
                  0);
        cb->subagents = coordinator;
        ASSERT_EQ(sqleAsyncGetScoords(coordinator, cb->bufManCount, SQLE_SCOORD_REQUEST_BACKUP), 0);
        for (uint32_t i = 0; i < cb->bufManCount; ++i)
            ASSERT_EQ(sqluEduWaitStarted(&cb->eduList[3 + i].signals, 60000), 0) << "buffer manipulator " << i;
    }
    void send(uint32_t bm, SQLU_MSG_HEAD* head) {
        SQLO_QUE_DESC q{};
        ASSERT_EQ(sqluOpenQueue(&q, block_.cb->eduList[3 + bm].queue.name, 1), 0);
        EXPECT_EQ(sqluWriteMsg(&q, head, nullptr), 0);
        (void)sqluCloseQueue(&q);
    }
    void control(uint32_t bm, uint32_t kind) {
        SQLU_END_MSG m{};
        SQLO_QUE_DESC q{};
        ASSERT_EQ(sqluOpenQueue(&q, block_.cb->eduList[3 + bm].queue.name, 1), 0);
        EXPECT_EQ(sqluSendCtlMsg(&q, &m.head, kind, 0, kvtEduCurrentId(), nullptr), 0);
        (void)sqluCloseQueue(&q);
    }
    void initiate() {
        SQLU_BUFMAN_INITIATE_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_INITIATE_MSG, 0, kvtEduCurrentId()};
        m.agent = block_.cb;
        m.bufferSize = transfer_;
        send(0, &m.head);
    }
    // Waits for messages until `done` says so; every message is counted.
    // False when nothing came for 120 seconds.
    bool until(const std::function<bool()>& done) {
        for (int idle = 0; !done();) {
            alignas(8) uint8_t area[1780] = {};
            auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
            head->length = sizeof area;
            if (sqluReadMsg(&agentQ_, head, 0, 1, nullptr) != 0) {
                if (++idle > 120) return false;
                continue;
            }
            idle = 0;
            ++run_.messages[head->kind];
            if (head->kind == sqluKind::SQLU_ERROR_MSG)
                run_.errors.push_back(reinterpret_cast<SQLU_ERROR_MSG*>(area)->condition);
        }
        return true;
    }
    bool failed() const { return !run_.errors.empty(); }
    void script() {
        const uint32_t n = block_.cb->bufManCount;
        initiate();
        if (options_.initiateTwice) initiate();
        const bool initial = until([&] { return run_.messages[sqluKind::SQLU_INIT_COMP_MSG] > 0 || failed(); });
        ASSERT_TRUE(initial) << "no answer to INITIATE";
        if (options_.initiateTwice) {
            ASSERT_TRUE(until([&] { return failed(); })) << "the second INITIATE was taken";
            return;
        }
        if (!failed()) {
            for (uint32_t i = 0; i < n; ++i) control(i, sqluKind::SQLU_READUSERDATA_MSG);
            ASSERT_TRUE(until([&] {
                return uint32_t(run_.messages[sqluKind::SQLU_END_OF_USERDATA_MSG]) == n || failed();
            })) << "the user data did not end";
            if (options_.afterUserData) options_.afterUserData(block_.cb);
        }
        if (!failed()) {
            control(0, sqluKind::SQLU_END_OF_BACKUP_MSG);
            ASSERT_TRUE(until([&] { return run_.messages[sqluKind::SQLU_END_OF_ENDDATA_MSG] > 0 || failed(); }))
                << "no end data";
        }
        // The media side writes what is queued; the clean-up then tells
        // every thread to terminate and waits for it.
        for (int i = 0; i < 200 && sqluQueueHasMsgs(&fullQ_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    BackupOptions options_;
    backuptest::Block block_;
    BackupRun run_;
    uint32_t transfer_ = 0;
    SQLO_QUE_DESC agentQ_{}, emptyQ_{}, fullQ_{};
    std::vector<void*> memory_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
    std::atomic<bool> stop_{false};
};

// One line per piece: type, table space, object, position, length, name.
inline std::string describe(const BackupRun& run) {
    std::ostringstream out;
    for (const Piece& p : run.pieces)
        out << unsigned(p.header.type) << " pool " << p.header.pool << " obj " << p.header.objectNumber << " at "
            << p.header.position << " len " << p.header.pieceLength << " size " << p.header.objectSize << " "
            << p.header.name << "\n";
    return out.str();
}

// The pieces of one object (kind, table space, object number), in order.
inline std::vector<const Piece*> objectPieces(const BackupRun& run, uint8_t type, uint32_t pool, uint16_t object) {
    std::vector<const Piece*> out;
    for (const Piece& p : run.pieces)
        if ((p.header.type == type || (type == 16 && p.header.type == 23)) && p.header.pool == pool &&
            p.header.objectNumber == object)
            out.push_back(&p);
    return out;
}

}  // namespace readtest
