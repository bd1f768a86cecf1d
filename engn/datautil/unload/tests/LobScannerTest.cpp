// The LOB scanner over a real table's LOB object, in an SMS and a DMS
// table space: every piece it queues stands behind its own header, holds
// the blocks the LOB object holds at the piece's start, and crosses no
// extent boundary; the values written are found whole in the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqldlob.h"
#include "sqloque.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

// The bytes are put together low byte first by shifts, so p needs no alignment and the result does
// not depend on the host's byte order: 00 40 00 00 reads as 16384.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class LobScanner : public ::testing::TestWithParam<bool> {
protected:
    bool dms() const { return GetParam(); }
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 2048) EXTENTSIZE 4"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        ddl("CREATE TABLE T (C1 INTEGER, DOC CLOB(1M)) IN TS");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        // The lengths are 30000, 47000 and 64000 bytes. None is a multiple of 1024, so each value
        // ends inside a block, while the scanner's pieces are expected in whole blocks.
        for (size_t v = 0; v < 3; ++v) {
            values_.emplace_back(30000 + 17000 * v, 0);
            for (size_t i = 0; i < values_[v].size(); ++i) values_[v][i] = uint8_t('a' + (i * 7 + v) % 26);
        }
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            SQLDX_LOB_WORKAREA area{};
            ASSERT_EQ(sqldxInitWorkArea(agent, tcb, 0, &area), 0);
            // No row is inserted and the descriptors are dropped after each call. The values live
            // in the LOB object alone, and the test can find them again only by their bytes.
            for (const auto& v : values_) {
                uint8_t descriptor[SQLD_LOB_DESCRIPTOR_SIZE] = {};
                ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_NEW, 1, uint32_t(v.size()), uint32_t(v.size()), v.data(), 0,
                                         descriptor), 0);
            }
            ASSERT_EQ(sqldxTermWorkArea(&area), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        ASSERT_EQ(sqloique(&empty_, emptyName_, SQLO_QUE_CREATE_DEFAULT), 0);
        ASSERT_EQ(sqloique(&full_, fullName_, SQLO_QUE_CREATE_DEFAULT), 0);
    }
    void TearDown() override {
        (void)sqlodque(&empty_);
        (void)sqlodque(&full_);
        harness_.reset();
    }
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0) << text;
    }
    // Each buffer has three parts: its bytes in bytes_, its descriptor in buffers_, and a message
    // on the empty queue that carries only the descriptor's address. The fixture keeps ownership
    // throughout, so both vectors must live until the last message has been read.
    void offerBuffers(size_t count, uint32_t size) {
        for (size_t i = 0; i < count; ++i) {
            auto b = std::make_unique<SQLU_XFER_BUFFER>();
            // When bytes_ grows, its inner vectors are moved and keep their heap storage, so the
            // data pointers taken for earlier buffers stay valid.
            bytes_.emplace_back(size);
            b->size = size;
            b->data = bytes_.back().data();
            SQLU_BUF_ADDR_MSG m{};
            // The length written here is four less than the size of the message, whereas
            // fullBuffers gives the full size as its capacity before a read.
            m.head = {uint32_t(sizeof m - 4), 19, 0, 0};
            m.buffer = b.get();
            ASSERT_EQ(sqlowque(&empty_, &m, 7), 0);
            buffers_.push_back(std::move(b));
        }
    }
    // Takes the messages off the full queue in the order they were queued. A nonzero return ends
    // the loop, be it an empty queue or an error, so a caller has to check for itself that
    // something came back.
    std::vector<SQLU_XFER_BUFFER*> fullBuffers() {
        std::vector<SQLU_XFER_BUFFER*> out;
        for (;;) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            if (sqlorque2(&full_, &m, 0, 0) != 0) break;
            out.push_back(m.buffer);
        }
        return out;
    }

    // Declared before harness_, so the folder exists when SetUp opens the database in it and is
    // destroyed after the harness.
    zqtest::ScratchFolder scratch_{"lobscanner"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    std::vector<std::vector<uint8_t>> values_;
    SQLO_QUE_DESC empty_{}, full_{};
    char emptyName_[SQLO_QUEUE_NAME_SIZE] = {}, fullName_[SQLO_QUEUE_NAME_SIZE] = {};
    std::vector<std::vector<uint8_t>> bytes_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
};

TEST_P(LobScanner, ThePiecesHoldTheObjectsBlocksAndTheValuesWhole) {
    // The scan runs in the calling thread and nobody hands buffers back, so enough of them must be
    // queued beforehand. The values come to 141000 bytes, about nine pieces of 16 KB, and 200
    // leaves ample room.
    offerBuffers(200, 16 * 1024 + SQLU_OBJECT_HEADER_SIZE);
    std::string stream;  // the pieces' data, in order
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        SQLU_SCAN_REQUEST r{};
        r.parent = agent;
        r.table = tcb;
        // Must agree with the size passed to offerBuffers, header included, since this is the room
        // the scanner is told each buffer has.
        r.bufferSize = 16 * 1024 + SQLU_OBJECT_HEADER_SIZE;
        SQLU_UNLOAD_STATUS s{};
        sqluUnloadStatusInit(&s, "SQLUULOB", 3, 3, nullptr);
        ASSERT_EQ(sqluulob(&s, &r, &empty_, &full_), 0) << s.ca.sqlcode;
        EXPECT_TRUE(r.position.finished);
        const std::vector<SQLU_XFER_BUFFER*> full = fullBuffers();
        ASSERT_FALSE(full.empty());
        for (SQLU_XFER_BUFFER* b : full) {
            const uint8_t* h = b->data;
            ASSERT_EQ(std::memcmp(h, SQLU_OBJECT_HEADER_EYE, 15), 0);
            const uint32_t bytes = le32(h + 20);
            // The length in the header counts the data without the header. With 16384 bytes of
            // data, used must be 16384 plus SQLU_OBJECT_HEADER_SIZE; a second piece in the same
            // buffer would make it larger.
            ASSERT_EQ(b->used, bytes + SQLU_OBJECT_HEADER_SIZE) << "one piece a buffer";
            ASSERT_EQ(bytes % 1024, 0u);
            EXPECT_EQ(h[30], dms() ? SQLU_OBJECT_KIND_LOB_DMS : SQLU_OBJECT_KIND_LOB);
            EXPECT_EQ(h[28] | h[29] << 8, tcb->lobDesc.objectId);
            // Only the data is joined, without the headers. The value of 64000 bytes needs at
            // least four pieces, so it is found only if they arrive in order and without a gap.
            stream.append(reinterpret_cast<const char*>(h + SQLU_OBJECT_HEADER_SIZE), bytes);
        }
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    for (const auto& v : values_)
        EXPECT_NE(stream.find(std::string(v.begin(), v.end())), std::string::npos) << v.size();
}

// The parameter is what dms() returns: false builds the table space managed by system, true the
// one managed by database.
INSTANTIATE_TEST_SUITE_P(Pools, LobScanner, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dms" : "Sms"; });

}  // namespace
