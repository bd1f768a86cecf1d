// An unload of a table that a running node loaded, as processes: kvtinstd
// of a test instance with the real libdatautil.so loads a DEL file through
// its channel; with the node stopped, the engine opens the node's database
// and the unload's conversation runs on it (start, the table scanner with
// a writer that streams every full buffer into a file, then the long-field
// and LOB scanners into the same stream, the history step). The file's
// object headers walk back into the table's pages, byte for byte as its
// table space holds them, from page 1 to the last, and into long-field and
// LOB runs that hold every row's long and LOB value whole; the
// history has the unload's entry; the table keeps its rows and the
// database its consistency, as kvteng reads them afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "LoadNodeRig.h"
#include "historysupport.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqlu.h"
#include "sqloque.h"
#include "sqluhist.h"
#include "sqluunload.h"
#include "targetpaths.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kPage = 4096, kBufferSize = 16 * kPage + SQLU_OBJECT_HEADER_SIZE;
constexpr int kRows = 3000;

// Values that name their row, so that each is found whole in the stream.
std::string filler(size_t n, int seed) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + size_t(seed)) % 26);
    return s;
}
std::string longValue(int i) { return "long " + std::to_string(i) + " " + filler(600 + size_t(i % 7) * 150, i); }
std::string lobValue(int i) { return "doc " + std::to_string(i) + " " + filler(1500 + size_t(i % 5) * 400, i); }

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class UnloadDriverNode : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                "CREATE TABLESPACE SMS2 MANAGED BY SYSTEM USING ('sms2');\n"
                                "CREATE TABLE APP.T (C1 INTEGER NOT NULL, C2 VARCHAR(60), L LONG VARCHAR, "
                                "DOC CLOB(1M)) IN SMS1 LONG IN SMS2;\n",
                                &why))
            << why;
        std::string lines;
        for (int i = 0; i < kRows; ++i) {
            const std::string row = std::to_string(i) + ",\"row " + std::to_string(i) + " of the node's load\",\"" +
                                    longValue(i) + "\",\"" + lobValue(i) + "\"";
            lines += row + "\n";
            rows_.push_back(row);
        }
        const zqtest::ProgramEnd started = rig_.startNode();
        ASSERT_EQ(started.status, 0) << started.err;
        const zqtest::LoadAnswer a = rig_.load("APP", "T", 'I', rig_.scratch().write("rows.del", lines));
        ASSERT_TRUE(a.answered) << rig_.diagnostics();
        ASSERT_EQ(a.ca.sqlcode, 0) << std::string(a.ca.sqlerrmc, size_t(std::max<int16_t>(0, a.ca.sqlerrml)));
        rig_.stop();
    }
    void TearDown() override { rig_.stop(); }

    zqtest::LoadNodeRig rig_{"unloadnode", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                            KVT_SYS_LIBRARY, DATAUTIL_LIBRARY}};
    std::vector<std::string> rows_;
};

// The writer: every full buffer appended to the file and handed back.
class StreamWriter {
public:
    StreamWriter(SQLO_QUE_DESC* full, SQLO_QUE_DESC* empty, const std::string& file)
        : out_(file, std::ios::binary), thread_([=, this] { run(full, empty); }) {}
    // Stops once the full-buffer queue is drained.
    void finish() {
        stop_ = true;
        thread_.join();
        out_.close();
    }

private:
    void run(SQLO_QUE_DESC* full, SQLO_QUE_DESC* empty) {
        for (;;) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            if (sqlorque2(full, &m, 0, 0) != 0) {
                if (stop_.load()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            out_.write(reinterpret_cast<const char*>(m.buffer->data), std::streamsize(m.buffer->used));
            m.buffer->used = 0;
            SQLU_BUF_ADDR_MSG back{};
            back.head = {uint32_t(sizeof back - 4), 19, 0, 0};
            back.buffer = m.buffer;
            if (sqlowque(empty, &back, 7) != 0) ADD_FAILURE() << "a buffer could not go back";
        }
    }
    std::ofstream out_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(UnloadDriverNode, ATableTheNodeLoadedUnloadsWholeAndKeepsItsRows) {
    const std::string stream = rig_.scratch().path().string() + "/unload.stream";
    std::vector<uint8_t> pages;  // the table's pages 1 to the last, as its table space holds them
    uint32_t lastPage = 0;
    SQLB_OBJECT_DESC object{};
    {
        zqtest::KvtEngineHarness harness(zqtest::KvtEngineHarness::DatabaseFolder{rig_.databaseFolder(), "SAMPLE"});
        ASSERT_EQ(harness.openCode(), 0);
        sqlr_tid t{};
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness.database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "APP", "T", &t.poolId, &t.tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        SQLO_QUE_DESC empty{}, full{};
        char emptyName[SQLO_QUEUE_NAME_SIZE] = {}, fullName[SQLO_QUEUE_NAME_SIZE] = {};
        ASSERT_EQ(sqloique(&empty, emptyName, SQLO_QUE_CREATE_DEFAULT), 0);
        ASSERT_EQ(sqloique(&full, fullName, SQLO_QUE_CREATE_DEFAULT), 0);
        std::vector<std::vector<uint8_t>> bytes(8, std::vector<uint8_t>(kBufferSize));
        std::vector<SQLU_XFER_BUFFER> buffers(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            buffers[i].size = kBufferSize;
            buffers[i].data = bytes[i].data();
            SQLU_BUF_ADDR_MSG m{};
            m.head = {uint32_t(sizeof m - 4), 19, 0, 0};
            m.buffer = &buffers[i];
            ASSERT_EQ(sqlowque(&empty, &m, 7), 0);
        }
        sqlu_location_entry location{};
        std::snprintf(location.location_entry, sizeof location.location_entry, "%s", stream.c_str());
        sqlu_media_list media{};
        media.media_type = 'S';
        media.sessions = 1;
        media.target.location = &location;
        harness.run([&](sqle_agent_privatecb* agent) {
            auto work = std::make_unique<SQLU_UNLOAD_WORK>();
            sqlca ca{};
            ASSERT_EQ(sqluvtun("APP", "T", SQLU_UNLOAD_OP_START, &media, work.get(), sqlo_get_static_data(), &ca), 0u)
                << ca.sqlcode;
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, t.poolId, t.tableId, 0, 0, &tcb), 0);
            object = tcb->dataObject;
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            SQLB_GLOBALS* globals = agent->database->globals;
            ASSERT_EQ(sqlbSetupObjDesc(&object, globals), 0);
            uint32_t count = 0;
            ASSERT_EQ(sqlbGetObjSize(globals, &object, kPage, &count), 0);
            ASSERT_GT(count, 20u) << "a table of many reads";
            lastPage = count - 1;
            StreamWriter writer(&full, &empty, stream);
            SQLU_SCAN_REQUEST r{};
            r.object = object;
            r.parent = agent;
            r.bufferSize = kBufferSize;
            r.lastPage = lastPage;
            r.verify = 1;
            SQLU_UNLOAD_STATUS s{};
            sqluUnloadStatusInit(&s, "SQLUUTSC", 1, 1, nullptr);
            EXPECT_EQ(sqluutsc(&s, &r, &empty, &full), 0) << s.ca.sqlcode;
            EXPECT_TRUE(r.position.finished);
            // The long-field and LOB objects behind it, into the same stream.
            ASSERT_EQ(sqldFixTCB(agent, t.poolId, t.tableId, 0, 0, &tcb), 0);
            SQLU_SCAN_REQUEST lr{};
            lr.object = object;
            lr.parent = agent;
            lr.table = tcb;
            lr.bufferSize = kBufferSize;
            lr.scannerId = 2;
            SQLU_UNLOAD_STATUS ls{};
            sqluUnloadStatusInit(&ls, "SQLUULNG", 2, 2, nullptr);
            EXPECT_EQ(sqluulng(&ls, &lr, &empty, &full), 0) << ls.ca.sqlcode;
            SQLU_SCAN_REQUEST br{};
            br.parent = agent;
            br.table = tcb;
            br.bufferSize = kBufferSize;
            br.scannerId = 3;
            SQLU_UNLOAD_STATUS bs{};
            sqluUnloadStatusInit(&bs, "SQLUULOB", 3, 3, nullptr);
            EXPECT_EQ(sqluulob(&bs, &br, &empty, &full), 0) << bs.ca.sqlcode;
            EXPECT_TRUE(lr.position.finished && br.position.finished);
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            writer.finish();
            pages.resize(size_t(lastPage) * kPage);
            SQLB_DIRECT_IO_CB io{};
            io.object = &object;
            io.addressing = SQLB_ADDR_OBJECT;
            io.count = lastPage;
            io.objectUnit = 1;
            io.unit = SQLB_UNIT_PAGES;
            io.buffer = pages.data();
            io.globals = globals;
            EXPECT_EQ(sqlbDirectRead(&io), 0);
            sqlca history{};
            EXPECT_EQ(sqluvtun("APP", "T", SQLU_UNLOAD_OP_HISTORY, &media, work.get(), sqlo_get_static_data(), &history),
                      SQLU_UNLOAD_REPLY_DONE)
                << history.sqlcode;
        });
        (void)sqlodque(&empty);
        (void)sqlodque(&full);
    }
    // The stream walked back: runs in page order behind their headers.
    std::ifstream in(stream, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t next = 1;
    std::string longs, lobs;  // the long-field and LOB runs' data, in order
    for (size_t at = 0; at + SQLU_OBJECT_HEADER_SIZE <= file.size();) {
        const uint8_t* h = file.data() + at;
        ASSERT_EQ(std::memcmp(h, SQLU_OBJECT_HEADER_EYE, 15), 0) << "a header at " << at;
        const uint32_t bytes = le32(h + 20);
        ASSERT_LE(at + SQLU_OBJECT_HEADER_SIZE + bytes, file.size());
        EXPECT_EQ(h[28] | h[29] << 8, object.objectId);
        if (h[30] != 0) {
            ASSERT_TRUE(h[30] == SQLU_OBJECT_KIND_LONG || h[30] == SQLU_OBJECT_KIND_LOB) << int(h[30]);
            (h[30] == SQLU_OBJECT_KIND_LONG ? longs : lobs)
                .append(reinterpret_cast<const char*>(h + SQLU_OBJECT_HEADER_SIZE), bytes);
            at += SQLU_OBJECT_HEADER_SIZE + bytes;
            continue;
        }
        ASSERT_EQ(bytes % kPage, 0u);
        ASSERT_EQ(le32(h + SQLU_OBJECT_HEADER_START_AT), next);
        ASSERT_LE(size_t(next - 1) * kPage + bytes, pages.size());
        EXPECT_EQ(std::memcmp(h + SQLU_OBJECT_HEADER_SIZE, pages.data() + size_t(next - 1) * kPage, bytes), 0)
            << "the pages from " << next;
        next += bytes / kPage;
        at += SQLU_OBJECT_HEADER_SIZE + bytes;
    }
    EXPECT_EQ(next, lastPage + 1) << "every page after page 0";
    for (int i = 0; i < kRows; ++i) {
        ASSERT_NE(longs.find(longValue(i)), std::string::npos) << "the long value of row " << i;
        ASSERT_NE(lobs.find(lobValue(i)), std::string::npos) << "the LOB value of row " << i;
    }
    const auto h = historytest::entriesOfFile(rig_.databaseFolder() + "/" + SQLUH_FILE_NAME);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back().operation, 'U');
    EXPECT_EQ(h.back().tableName, "T");
    EXPECT_EQ(h.back().location, stream);
    std::string failure;
    EXPECT_TRUE(rig_.rowsOf("APP.T", &failure) == rows_) << failure;
    const zqtest::ProgramEnd check = rig_.check();
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
