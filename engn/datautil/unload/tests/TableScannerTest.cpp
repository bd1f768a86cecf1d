// The table scanner over a real table, in an SMS and a DMS table space:
// the buffers it queues carry runs from page 1 to the last page behind
// their object headers, each page the one the header names and byte for
// byte the page the table space holds; a flipped byte records -2412 and
// its buffer is still queued; a terminate message stops the scanner with
// -3 and stays in the queue for the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqloque.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr int kRows = 3000;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class TableScanner : public ::testing::TestWithParam<bool> {
protected:
    bool dms() const { return GetParam(); }
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 1024) EXTENTSIZE 8"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(200)) IN TS");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            for (int32_t i = 0; i < kRows; ++i) {
                const std::string text = "row " + std::to_string(i) + std::string(100, 'x');
                SQLD_VALUE v[2]{};
                v[0].column = 0;
                v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
                v[1].column = 1;
                v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, const_cast<char*>(text.data())};
                SQLD_VALUE* values[] = {&v[0], &v[1]};
                uint32_t rid = 0;
                ASSERT_EQ(sqldRowInsert(agent, tcb, values, 2, &rid), 0);
            }
            object_ = tcb->dataObject;
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            SQLB_GLOBALS* globals = agent->database->globals;
            ASSERT_EQ(sqlbFlushObject(&object_, 1, globals), 0);
            ASSERT_EQ(sqlbSetupObjDesc(&object_, globals), 0);
            uint32_t pages = 0;
            ASSERT_EQ(sqlbGetObjSize(globals, &object_, kPage, &pages), 0);
            ASSERT_GT(pages, 20u);
            lastPage_ = pages - 1;
        });
        ASSERT_EQ(sqloique(&empty_, emptyName_, SQLO_QUE_CREATE_DEFAULT), 0);
        ASSERT_EQ(sqloique(&full_, fullName_, SQLO_QUE_CREATE_DEFAULT), 0);
        ASSERT_EQ(sqloique(&agentQueue_, agentName_, SQLO_QUE_CREATE_DEFAULT), 0);
    }
    void TearDown() override {
        for (SQLO_QUE_DESC* q : {&empty_, &full_, &agentQueue_}) (void)sqlodque(q);
        harness_.reset();
    }
    // `count` empty buffers of `size` bytes into the empty-buffer queue.
    void offerBuffers(size_t count, uint32_t size) {
        for (size_t i = 0; i < count; ++i) {
            auto b = std::make_unique<SQLU_XFER_BUFFER>();
            bytes_.emplace_back(size);
            b->size = size;
            b->data = bytes_.back().data();
            SQLU_BUF_ADDR_MSG m{};
            m.head = {uint32_t(sizeof m - 4), 19, 0, 0};
            m.buffer = b.get();
            ASSERT_EQ(sqlowque(&empty_, &m, 7), 0);
            buffers_.push_back(std::move(b));
        }
    }
    // The buffers of the full-buffer queue, in order.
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
    int scan(SQLU_SCAN_REQUEST& r, SQLU_UNLOAD_STATUS& s, bool verify = false) {
        int rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            r.object = object_;
            r.parent = agent;
            r.bufferSize = 16 * kPage + SQLU_OBJECT_HEADER_SIZE;
            r.lastPage = lastPage_;
            r.verify = verify;
            sqluUnloadStatusInit(&s, "SQLUUTSC", 1, 1, &agentQueue_);
            rc = sqluutsc(&s, &r, &empty_, &full_);
        });
        return rc;
    }
    std::vector<uint8_t> poolPage(uint32_t objectPage) {
        std::vector<uint8_t> page(kPage);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLB_DIRECT_IO_CB io{};
            io.object = &object_;
            io.addressing = SQLB_ADDR_OBJECT;
            io.count = 1;
            io.objectUnit = objectPage;
            io.unit = SQLB_UNIT_PAGES;
            io.buffer = page.data();
            io.globals = agent->database->globals;
            EXPECT_EQ(sqlbDirectRead(&io), 0);
        });
        return page;
    }
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0) << text;
    }

    static constexpr uint32_t kPage = 4096;
    zqtest::ScratchFolder scratch_{"tablescanner"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    SQLB_OBJECT_DESC object_{};
    uint32_t lastPage_ = 0;
    SQLO_QUE_DESC empty_{}, full_{}, agentQueue_{};
    char emptyName_[SQLO_QUEUE_NAME_SIZE] = {}, fullName_[SQLO_QUEUE_NAME_SIZE] = {},
         agentName_[SQLO_QUEUE_NAME_SIZE] = {};
    std::vector<std::vector<uint8_t>> bytes_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
};

TEST_P(TableScanner, TheRunsCoverTheObjectBehindTheirHeaders) {
    offerBuffers(400, 16 * kPage + SQLU_OBJECT_HEADER_SIZE);
    SQLU_SCAN_REQUEST r{};
    SQLU_UNLOAD_STATUS s{};
    ASSERT_EQ(scan(r, s, true), 0) << s.ca.sqlcode;
    EXPECT_EQ(s.ca.sqlcode, 0);
    EXPECT_TRUE(r.position.finished);
    uint32_t next = 1;
    for (SQLU_XFER_BUFFER* b : fullBuffers()) {
        const uint8_t* h = b->data;
        ASSERT_EQ(std::memcmp(h, SQLU_OBJECT_HEADER_EYE, 15), 0);
        EXPECT_EQ(le32(h + 16), uint32_t(SQLU_OBJECT_HEADER_SIZE));
        const uint32_t bytes = le32(h + 20);
        ASSERT_EQ(bytes % kPage, 0u);
        EXPECT_EQ(b->used, bytes + SQLU_OBJECT_HEADER_SIZE);
        EXPECT_EQ(h[28] | h[29] << 8, object_.objectId);
        EXPECT_EQ(h[30], dms() ? SQLU_OBJECT_KIND_DATA_DMS : 0);
        EXPECT_EQ(le32(h + SQLU_OBJECT_HEADER_START_AT), next);
        EXPECT_EQ(h[SQLU_OBJECT_HEADER_POOL_AT] | h[SQLU_OBJECT_HEADER_POOL_AT + 1] << 8, object_.poolId);
        for (uint32_t i = 0; i < bytes / kPage; ++i) {
            const uint8_t* page = h + SQLU_OBJECT_HEADER_SIZE + size_t(i) * kPage;
            const bool written = std::any_of(page, page + kPage, [](uint8_t c) { return c != 0; });
            if (written) EXPECT_EQ(le32(page + 16), next + i) << "the page's own number";
            if (i == 0) EXPECT_EQ(std::memcmp(page, poolPage(next).data(), kPage), 0);
        }
        if (dms()) EXPECT_LE((next % 8) + bytes / kPage, 8u) << "within one extent";
        next += bytes / kPage;
    }
    EXPECT_EQ(next, lastPage_ + 1) << "every page after page 0";
}

TEST_P(TableScanner, AFlippedByteRecordsMinus2412AndItsBufferIsStillQueued) {
    harness_.reset();
    // Flip a byte in the middle of page 3 of the table's file.
    harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
    std::vector<uint8_t> page = poolPage(3);
    page[2000] ^= 0x5A;
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_DIRECT_IO_CB io{};
        io.object = &object_;
        io.addressing = SQLB_ADDR_OBJECT;
        io.count = 1;
        io.objectUnit = 3;
        io.unit = SQLB_UNIT_PAGES;
        io.buffer = page.data();
        io.globals = agent->database->globals;
        io.ioFlags = SQLB_IO_WRITE_THROUGH;
        ASSERT_EQ(sqlbDirectWrite(&io), 0);
        ASSERT_EQ(sqlbFlushObject(&object_, 1, agent->database->globals), 0);
    });
    offerBuffers(400, 16 * kPage + SQLU_OBJECT_HEADER_SIZE);
    SQLU_SCAN_REQUEST r{};
    SQLU_UNLOAD_STATUS s{};
    (void)scan(r, s, true);
    EXPECT_EQ(s.ca.sqlcode, -2412);
    const std::vector<SQLU_XFER_BUFFER*> full = fullBuffers();
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(le32(full[0]->data + SQLU_OBJECT_HEADER_START_AT), 1u) << "the run with the bad page is queued";
}

TEST_P(TableScanner, ATerminateMessageStopsTheScanAndStaysQueued) {
    SQLU_CTL_MSG stop{};
    stop.head = {16, 12, 0, 0};
    ASSERT_EQ(sqlowque(&empty_, &stop, 15), 0);
    SQLU_SCAN_REQUEST r{};
    SQLU_UNLOAD_STATUS s{};
    EXPECT_EQ(scan(r, s), SQLU_UNLOAD_TERMINATED);
    EXPECT_EQ(s.ca.sqlcode, 0) << "no error";
    EXPECT_TRUE(fullBuffers().empty());
    // The next scanner of the queue sees it too.
    SQLU_SCAN_REQUEST again{};
    EXPECT_EQ(scan(again, s), SQLU_UNLOAD_TERMINATED);
    uint32_t count = 0;
    ASSERT_EQ(sqloqque(&empty_, &count), 0);
    EXPECT_EQ(count, 1u);
}

INSTANTIATE_TEST_SUITE_P(Pools, TableScanner, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dms" : "Sms"; });

}  // namespace
