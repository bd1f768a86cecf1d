// The long-field scanner over a real table's long-field object of two
// groups, in an SMS and a DMS table space: its runs never hold an
// allocation page nor cross a group (or, in DMS, an extent), each holds
// the object's units at its start, and every value is found whole in the
// stream; a damaged allocation page records -2412 with its buffer queued.
// Then the three scanners as EDUs beside a writer, all at once on one
// empty-buffer queue: each object's runs arrive whole and each scanner
// reports its end; one terminate message stops all three with -3 and
// stays queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqldlob.h"
#include "sqloedu.h"
#include "sqloque.h"
#include "sqlulcb.h"
#include "sqluunload.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kPage = 4096, kUnitsPerPage = kPage / 512;
// 90 segments of 64 units are 5760 units, or 720 pages; the allocation page in front makes 721
// pages, or 5768 units. Unit 5768 therefore opens the second group with its allocation page, and
// data goes on at unit 5776.
constexpr uint32_t kGroupUnits = (90 * 64 / kUnitsPerPage + 1) * kUnitsPerPage;  // 721 pages
// Room for 16 pages of data, 65536 bytes or 128 units, behind one header.
constexpr uint32_t kBufferSize = 16 * kPage + SQLU_OBJECT_HEADER_SIZE;
constexpr int kLongValues = 92;  // 92 segments: the second group opens at segment 90

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The bytes repeat every 53 positions, and the seed picks where the sequence starts: seed 0 opens
// with 'A', 'L', 'W', seed 1 with 'H'.
std::vector<uint8_t> pattern(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t('A' + (i * 11 + size_t(seed) * 7) % 53);
    return v;
}

class LongScanner : public ::testing::TestWithParam<bool> {
protected:
    bool dms() const { return GetParam(); }
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        if (dms()) {
            ddl("CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'ts.dat' 1024) EXTENTSIZE 8");
            // walkLong has this extent size written out as 16 pages in its extent check, so the
            // two must change together.
            ddl("CREATE TABLESPACE TL MANAGED BY DATABASE USING (FILE 'tl.dat' 2048) EXTENTSIZE 16");
        } else {
            ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
            ddl("CREATE TABLESPACE TL MANAGED BY SYSTEM USING ('tl')");
        }
        // The LONG IN clause puts the long-field object in TL while the rows stay in TS. The pool
        // id in a long-field header is therefore checked against long_ and not against pool_.
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(200), L LONG VARCHAR, DOC CLOB(1M)) IN TS LONG IN TL");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        // Two values in three are 32700 bytes, which take 64 units of 512, a whole segment. The
        // others grow from 20000 bytes at i = 0 to 28730 at i = 90 and leave the end of their
        // segment unused.
        for (int i = 0; i < kLongValues; ++i) longValues_.push_back(pattern(i % 3 ? 32700 : 20000 + 97 * i, i));
        for (int i = 0; i < 3; ++i) lobValues_.push_back(pattern(30000 + 17000 * size_t(i), 100 + i));
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
            // The texts alone come to about 175000 bytes, more than 42 pages of 4096, so the table
            // scanner has to fill several buffers. L and DOC get no value; the long and LOB values
            // below are stored straight into their objects.
            for (int32_t i = 0; i < 2000; ++i) {
                const std::string text = "row " + std::to_string(i) + std::string(80, 'x');
                SQLD_VALUE v[2]{};
                v[0].column = 0;
                v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
                v[1].column = 1;
                v[1].value = {SQLV_TYPE_VARCHAR, int16_t(text.size()), 0, 0, const_cast<char*>(text.data())};
                SQLD_VALUE* values[] = {&v[0], &v[1]};
                uint32_t rid = 0;
                ASSERT_EQ(sqldRowInsert(agent, tcb, values, 2, &rid), 0);
            }
            SQLD_LF_WORKAREA lf{};
            ASSERT_EQ(sqldlInitWorkArea(agent, tcb, 0, &lf), 0);
            uint8_t d[SQLD_LONG_DESCRIPTOR_SIZE] = {};
            // The descriptor is overwritten by each insert and never kept, since no row refers to
            // these values.
            for (const auto& v : longValues_)
                ASSERT_EQ(sqldlInsertData(&lf, SQLD_STORE_NEW, 2, uint32_t(v.size()), v.data(), d), 0);
            ASSERT_EQ(sqldlTermWorkArea(&lf), 0);
            SQLDX_LOB_WORKAREA lob{};
            ASSERT_EQ(sqldxInitWorkArea(agent, tcb, 0, &lob), 0);
            for (const auto& v : lobValues_) {
                uint8_t descriptor[SQLD_LOB_DESCRIPTOR_SIZE] = {};
                ASSERT_EQ(sqldxCreateLob(&lob, SQLD_STORE_NEW, 3, uint32_t(v.size()), uint32_t(v.size()), v.data(), 0,
                                         descriptor), 0);
            }
            ASSERT_EQ(sqldxTermWorkArea(&lob), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
            SQLB_GLOBALS* globals = agent->database->globals;
            // The descriptors are copied into the fixture because the tests use them after this
            // table control block has been unfixed.
            data_ = tcb->dataObject;
            long_ = tcb->longDesc;
            for (SQLB_OBJECT_DESC* o : {&data_, &long_}) {
                // The flush comes after the commit and before any test: units reads the object
                // with direct I/O, and that comparison needs the pages to be in the table space by
                // then.
                ASSERT_EQ(sqlbFlushObject(o, 1, globals), 0);
                ASSERT_EQ(sqlbSetupObjDesc(o, globals), 0);
            }
            uint32_t pages = 0;
            ASSERT_EQ(sqlbGetObjSize(globals, &data_, kPage, &pages), 0);
            // Pages are numbered from 0, so an object of 45 pages ends with page 44.
            lastPage_ = pages - 1;
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        for (auto* q : {&empty_, &full_, &agentQueue_}) ASSERT_EQ(sqloique(&q->desc, q->name, SQLO_QUE_CREATE_DEFAULT), 0);
    }
    void TearDown() override {
        for (auto* q : {&empty_, &full_, &agentQueue_}) (void)sqlodque(&q->desc);
        harness_.reset();
    }
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0) << text;
    }
    // The descriptor is an allocation of its own and the bytes keep their storage when bytes_
    // grows, so the pointer returned stays good until the fixture is destroyed, however many
    // buffers follow.
    SQLU_XFER_BUFFER* newBuffer() {
        auto b = std::make_unique<SQLU_XFER_BUFFER>();
        bytes_.emplace_back(kBufferSize);
        b->size = kBufferSize;
        b->data = bytes_.back().data();
        buffers_.push_back(std::move(b));
        return buffers_.back().get();
    }
    // Static and without fixture state, so the writer thread can use it to return a buffer as the
    // test itself uses it to offer one.
    static void give(SQLO_QUE_DESC* q, SQLU_XFER_BUFFER* b) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {uint32_t(sizeof m - 4), 19, 0, 0};
        m.buffer = b;
        ASSERT_EQ(sqlowque(q, &m, 7), 0);
    }
    void offerBuffers(size_t count) {
        for (size_t i = 0; i < count; ++i) give(&empty_.desc, newBuffer());
    }
    // Meant for the tests without a writer thread. It removes the messages, but the buffers behind
    // them still belong to buffers_ and keep their contents.
    std::vector<SQLU_XFER_BUFFER*> fullBuffers() {
        std::vector<SQLU_XFER_BUFFER*> out;
        for (;;) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            if (sqlorque2(&full_.desc, &m, 0, 0) != 0) break;
            out.push_back(m.buffer);
        }
        return out;
    }
    // The object's units [start, start + count) as the table space holds them.
    std::vector<uint8_t> units(uint32_t start, uint32_t count) {
        std::vector<uint8_t> out(size_t(count) * 512);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLB_DIRECT_IO_CB io{};
            io.object = &long_;
            // Addressing by object lets the same read serve both kinds of table space, with no
            // mapping to pool pages even where the headers carry them.
            io.addressing = SQLB_ADDR_OBJECT;
            io.count = count;
            io.objectUnit = start;
            // Count and start are in 512-byte units here; the damage test below writes with a
            // count of whole pages instead.
            io.unit = SQLB_UNIT_SECTORS;
            io.buffer = out.data();
            io.globals = agent->database->globals;
            EXPECT_EQ(sqlbDirectRead(&io), 0);
        });
        return out;
    }
    // Turns a page number of the long-field object into one of its pool. Only DMS needs it, and it
    // takes pages, so callers divide a unit number by kUnitsPerPage first.
    uint32_t poolPageOf(uint32_t objectPage) {
        uint32_t page = 0;
        EXPECT_EQ(sqlbDMSMapObj2Pool(harness_->database().globals, &long_, objectPage, &page), 0);
        return page;
    }
    // Walks the long-field buffers: the checks of every run, the stream of their data.
    std::string walkLong(const std::vector<SQLU_XFER_BUFFER*>& buffers) {
        std::string stream;
        uint32_t next = kUnitsPerPage;  // behind the first allocation page
        for (SQLU_XFER_BUFFER* b : buffers) {
            const uint8_t* h = b->data;
            EXPECT_EQ(std::memcmp(h, SQLU_OBJECT_HEADER_EYE, 15), 0);
            EXPECT_EQ(h[30], dms() ? SQLU_OBJECT_KIND_LONG_DMS : SQLU_OBJECT_KIND_LONG);
            EXPECT_EQ(h[28] | h[29] << 8, long_.objectId);
            EXPECT_EQ(h[SQLU_OBJECT_HEADER_POOL_AT] | h[SQLU_OBJECT_HEADER_POOL_AT + 1] << 8, long_.poolId);
            const uint32_t bytes = le32(h + 20), count = bytes / 512;
            EXPECT_EQ(b->used, bytes + SQLU_OBJECT_HEADER_SIZE);
            // With next at 5768, the start of the second group, the next run has to begin at 5776.
            // The test comes before the start is compared, since a run that ended exactly on the
            // group's last unit leaves next there.
            if (next % kGroupUnits == 0) next += kUnitsPerPage;  // the next group's allocation page is passed over
            const uint32_t start = le32(h + SQLU_OBJECT_HEADER_START_AT);
            // The start field has a different meaning in each kind of space. For next = 128 an SMS
            // header holds 128, the object's unit, while a DMS header holds the pool page to which
            // object page 16 maps.
            EXPECT_EQ(start, dms() ? poolPageOf(next / kUnitsPerPage) : next);
            // The last unit of the run is next + count - 1. Eight units from 5760 end at 5767 and
            // stay in the group; a ninth would be 5768, the next allocation page.
            EXPECT_EQ(next / kGroupUnits, (next + count - 1) / kGroupUnits) << "a run within one group at " << next;
            // An extent has 128 units. As the first run starts at unit 8, it can hold at most 120
            // units, up to unit 127, even though the buffer has room for 128.
            if (dms()) EXPECT_EQ(next / (16 * kUnitsPerPage), (next + count - 1) / (16 * kUnitsPerPage)) << "one extent";
            const std::vector<uint8_t> want = units(next, count);
            EXPECT_EQ(std::memcmp(h + SQLU_OBJECT_HEADER_SIZE, want.data(), bytes), 0) << "the units at " << next;
            stream.append(reinterpret_cast<const char*>(h + SQLU_OBJECT_HEADER_SIZE), bytes);
            // Carries the expected position on to the next buffer, so a gap, an overlap or a run
            // out of order shows up in the next start comparison.
            next += count;
        }
        // Reading that stopped with the first group would leave next at 5768 and fail here, even
        // if each run by itself was right.
        EXPECT_GE(next, uint32_t(kGroupUnits + kUnitsPerPage)) << "the second group was read";
        return stream;
    }
    // A value may lie across two runs, so it is searched in the joined data. It is found only if
    // the runs follow each other in order and no allocation page comes between its bytes.
    void expectLongValues(const std::string& stream) {
        for (const auto& v : longValues_)
            EXPECT_NE(stream.find(std::string(v.begin(), v.end())), std::string::npos) << v.size();
    }
    // Fills what all three scanners share. verify and plainRun stay 0 unless a test sets them. The
    // queue names are pointers into the fixture's arrays, so a request must not be used after the
    // fixture is gone.
    SQLU_SCAN_REQUEST request(sqle_agent_privatecb* agent, SQLD_TCB* tcb, uint32_t id) {
        SQLU_SCAN_REQUEST r{};
        r.object = data_;
        r.parent = agent;
        r.table = tcb;
        r.bufferSize = kBufferSize;
        r.lastPage = lastPage_;
        r.scannerId = id;
        r.emptyQueueName = empty_.name;
        r.fullQueueName = full_.name;
        r.agentQueueName = agentQueue_.name;
        return r;
    }

    // The name stands beside its descriptor because the scanner EDUs are given the queues by name,
    // while the direct calls pass the descriptor.
    struct NamedQueue {
        SQLO_QUE_DESC desc{};
        char name[SQLO_QUEUE_NAME_SIZE] = {};
    };
    zqtest::ScratchFolder scratch_{"longscanner"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    uint16_t pool_ = 0, table_ = 0;
    SQLB_OBJECT_DESC data_{}, long_{};
    uint32_t lastPage_ = 0;
    std::vector<std::vector<uint8_t>> longValues_, lobValues_;
    NamedQueue empty_, full_, agentQueue_;
    std::vector<std::vector<uint8_t>> bytes_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
};

TEST_P(LongScanner, TheRunsPassAllocationPagesAndHoldTheObjectsUnits) {
    // The scanner is called directly and nobody returns a buffer, so the queue must hold enough
    // from the start. 92 segments of 8 pages are 736 pages, at least 46 full buffers.
    offerBuffers(200);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        SQLU_SCAN_REQUEST r = request(agent, tcb, 2);
        r.verify = 1;
        SQLU_UNLOAD_STATUS s{};
        sqluUnloadStatusInit(&s, "SQLUULNG", 2, 2, nullptr);
        EXPECT_EQ(sqluulng(&s, &r, &empty_.desc, &full_.desc), 0) << s.ca.sqlcode;
        EXPECT_EQ(s.ca.sqlcode, 0);
        EXPECT_TRUE(r.position.finished);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    // The walk follows once the scan's harness run has returned, because units enters
    // harness_->run itself for every buffer.
    expectLongValues(walkLong(fullBuffers()));
}

TEST_P(LongScanner, ADamagedAllocationPageRecordsMinus2412AndItsBufferIsQueued) {
    // A byte of page 0 past unit 0 flipped on disk: the size still reads,
    // the page check fails.
    std::vector<uint8_t> page = units(0, kUnitsPerPage);
    // Byte 3000 lies in unit 5 of the page. The mask is not zero, so the byte is sure to change
    // whatever it held.
    page[3000] ^= 0x5A;
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_DIRECT_IO_CB io{};
        io.object = &long_;
        io.addressing = SQLB_ADDR_OBJECT;
        // One whole page is written. objectUnit keeps its zero from the initialisation, so the
        // write goes to the object's first page, the allocation page of the first group.
        io.count = 1;
        io.unit = SQLB_UNIT_PAGES;
        io.buffer = page.data();
        io.globals = agent->database->globals;
        io.ioFlags = SQLB_IO_WRITE_THROUGH;
        ASSERT_EQ(sqlbDirectWrite(&io), 0);
    });
    offerBuffers(200);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        SQLU_SCAN_REQUEST r = request(agent, tcb, 2);
        r.verify = 1;
        // Ordinary runs begin at unit 8, behind the allocation page, so the damaged page would not
        // be among the data they queue.
        r.plainRun = 1;  // runs from unit 0, allocation pages included
        SQLU_UNLOAD_STATUS s{};
        sqluUnloadStatusInit(&s, "SQLUULNG", 2, 2, nullptr);
        (void)sqluulng(&s, &r, &empty_.desc, &full_.desc);
        // The result is judged by the SQLCODE in the status; the scanner's return value is
        // deliberately not looked at.
        EXPECT_EQ(s.ca.sqlcode, -2412);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    const std::vector<SQLU_XFER_BUFFER*> full = fullBuffers();
    ASSERT_FALSE(full.empty());
    // The first buffer must start at object page 0: unit 0 in SMS, in DMS the pool page to which
    // that page maps.
    EXPECT_EQ(le32(full[0]->data + SQLU_OBJECT_HEADER_START_AT), dms() ? poolPageOf(0) : 0u)
        << "the run with the bad page is queued";
}

// The three scanners' EDUs at once with a writer: the agent's side.
class LongScannerBesideTheOthers : public LongScanner {
protected:
    // Both maps are keyed by the scannerId of the request, 1 to 3, and not by the index 0 to 2
    // that runThree counts with.
    struct Ends {
        std::map<uint32_t, int32_t> endValue;    // scanner id -> the end message's value
        std::map<uint32_t, int32_t> errorCode;   // scanner id -> the error message's SQLCODE
    };
    // Spawns the three scanner EDUs and waits (bounded) for their three end messages.
    Ends runThree(sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLU_SCAN_REQUEST* requests) {
        // The position in this array fixes the ids the tests expect: 1 is the table scanner, 2 the
        // long-field scanner, 3 the LOB scanner.
        const SQLO_EDU_ENTRY entries[] = {sqluutscEntry, sqluulngEntry, sqluulobEntry};
        for (uint32_t i = 0; i < 3; ++i) {
            requests[i] = request(agent, tcb, i + 1);
            SQLU_EDU_PARMS p{};
            // Each EDU gets the address of its request in the caller's array, so the array must
            // outlive the EDUs. runThree waits for them before it returns, and the tests read
            // position from the same array afterwards.
            p.context = &requests[i];
            p.index = int32_t(i);
            SQLO_EDU_SPAWN_ATTRS attrs{};
            std::snprintf(attrs.name, sizeof attrs.name, "kvtuscan%u", i);
            uint32_t id = 0;
            EXPECT_EQ(sqloSpawnEDU(entries[i], &p, sizeof p, &attrs, &id), 0);
            edus_.push_back(id);
        }
        Ends ends;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // An end message and an error message both count as a report, so a scanner that fails does
        // not keep the loop waiting for the full 120 seconds.
        while (ends.endValue.size() + ends.errorCode.size() < 3) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the scanners did not all report their end within 120 s";
                break;
            }
            uint8_t area[512] = {};
            const uint32_t capacity = sizeof area;
            // The first four bytes tell the read how much room there is and are replaced by the
            // message. The area is therefore set up afresh on each pass.
            std::memcpy(area, &capacity, 4);
            // A read that brings nothing goes back to the top of the loop, where the deadline is
            // checked again.
            if (sqlorque2(&agentQueue_.desc, area, 0, 1) != 0) continue;
            const uint32_t kind = le32(area + 4), id = le32(area + 8);
            // The cast restores the sign: the bytes FD FF FF FF read as 4294967293 and become -3.
            if (kind == SQLU_UNLOAD_END_KIND) ends.endValue[id] = int32_t(le32(area + 16));
            if (kind == SQLU_UNLOAD_ERROR_KIND) ends.errorCode[id] = int32_t(le32(area + 24));
        }
        // A scanner's report can arrive before its thread has ended. The wait keeps the requests,
        // the table control block and the queues from being taken away while an EDU may still use
        // them.
        waitForEdus();
        return ends;
    }
    void waitForEdus() {
        // One deadline covers all the EDUs together, not 30 seconds for each.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (uint32_t id : edus_)
            while (sqlo_does_thread_exist_as_an_EDU(id)) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "a scanner EDU did not end within 30 s";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        // Ended: their threads are joined, so that none outlives the test.
        for (uint32_t id : edus_) EXPECT_EQ(kvtEduJoin(id), 0) << id;
        // The ids are used up by the join; clearing them keeps a later call from joining the same
        // EDUs again.
        edus_.clear();
    }
    std::vector<uint32_t> edus_;
};

TEST_P(LongScannerBesideTheOthers, ThreeScannersAndAWriterAtOnceDeliverEveryObjectWhole) {
    // Few buffers, so that the scanners wait for the writer and for each other.
    offerBuffers(6);
    std::atomic<bool> stop{false};
    std::map<int, std::vector<std::vector<uint8_t>>> written;  // by object kind, in arrival order
    // Only this thread touches written until the join below; the test reads the map after that, so
    // it needs no lock. The stop flag is atomic because the two threads share it while both run.
    std::thread writer([&] {
        while (!stop.load()) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            if (sqlorque2(&full_.desc, &m, 0, 0) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const uint8_t* h = m.buffer->data;
            // The bytes are copied out because the buffer goes straight back to the empty queue
            // and may be refilled by any of the scanners.
            written[h[30]].emplace_back(h, h + m.buffer->used);
            m.buffer->used = 0;
            // With only six buffers in circulation, the scanners would soon run out if the writer
            // did not give each one back.
            give(&empty_.desc, m.buffer);
        }
    });
    SQLU_SCAN_REQUEST requests[3];
    Ends ends;
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        ends = runThree(agent, tcb, requests);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    // The last buffers reach the writer before it stops.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // n starts at 1 only to enter the loop. A count of 0 means that the writer has taken the last
    // message, though it may still be copying it. It looks at stop only between messages, so the
    // join waits for that copy to finish.
    for (uint32_t n = 1; n && std::chrono::steady_clock::now() < deadline;) {
        ASSERT_EQ(sqloqque(&full_.desc, &n), 0);
        if (n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    writer.join();
    EXPECT_TRUE(ends.errorCode.empty()) << "scanner " << (ends.errorCode.empty() ? 0 : ends.errorCode.begin()->first)
                                        << " failed with " << (ends.errorCode.empty() ? 0 : ends.errorCode.begin()->second);
    EXPECT_EQ(ends.endValue, (std::map<uint32_t, int32_t>{{1, 0}, {2, 0}, {3, 0}}));
    for (const SQLU_SCAN_REQUEST& r : requests) EXPECT_TRUE(r.position.finished) << r.scannerId;
    // The table's pages from page 1 on, in order.
    uint32_t next = 1;
    // The start field is compared with the object's page number in both kinds of space, unlike the
    // long-field check. A buffer that starts at page 1 with 61440 bytes holds 15 pages and puts
    // next at 16.
    for (const auto& b : written[dms() ? SQLU_OBJECT_KIND_DATA_DMS : 0]) {
        EXPECT_EQ(le32(b.data() + SQLU_OBJECT_HEADER_START_AT), next);
        next += le32(b.data() + 20) / kPage;
    }
    // next is one past the last page delivered, so equality shows that the scan neither stopped
    // early nor ran on past the table's end.
    EXPECT_EQ(next, lastPage_ + 1);
    // The long-field runs, checked as the single scanner's are.
    std::vector<SQLU_XFER_BUFFER*> longBuffers;
    std::vector<SQLU_XFER_BUFFER> views;
    const auto& longs = written[dms() ? SQLU_OBJECT_KIND_LONG_DMS : SQLU_OBJECT_KIND_LONG];
    // The addresses of the views are taken only after the last push_back, so none is left pointing
    // into storage the vector has given up. The views own nothing and point into written, which
    // has to stay unchanged until walkLong is done.
    views.reserve(longs.size());
    for (const auto& b : longs) {
        SQLU_XFER_BUFFER v;
        v.data = const_cast<uint8_t*>(b.data());
        v.used = v.size = uint32_t(b.size());
        views.push_back(v);
    }
    for (auto& v : views) longBuffers.push_back(&v);
    expectLongValues(walkLong(longBuffers));
    std::string lobs;
    for (const auto& b : written[dms() ? SQLU_OBJECT_KIND_LOB_DMS : SQLU_OBJECT_KIND_LOB])
        lobs.append(reinterpret_cast<const char*>(b.data() + SQLU_OBJECT_HEADER_SIZE), le32(b.data() + 20));
    // The LOB pieces were copied in arrival order and joined without their headers, so a value
    // that lies over several pieces can be found in one search.
    for (const auto& v : lobValues_) EXPECT_NE(lobs.find(std::string(v.begin(), v.end())), std::string::npos) << v.size();
}

TEST_P(LongScannerBesideTheOthers, OneTerminateMessageStopsAllThreeAndStaysQueued) {
    SQLU_CTL_MSG stop{};
    stop.head = {16, 12, 0, 0};
    // The message is queued before any scanner starts and no buffers are offered, so it is all
    // that the scanners can find on the empty queue.
    ASSERT_EQ(sqlowque(&empty_.desc, &stop, 15), 0);
    SQLU_SCAN_REQUEST requests[3];
    Ends ends;
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &tcb), 0);
        ends = runThree(agent, tcb, requests);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    EXPECT_TRUE(ends.errorCode.empty());
    EXPECT_EQ(ends.endValue, (std::map<uint32_t, int32_t>{{1, SQLU_UNLOAD_TERMINATED}, {2, SQLU_UNLOAD_TERMINATED},
                                                         {3, SQLU_UNLOAD_TERMINATED}}));
    // Stopped scanners must not have queued any data, since no buffer was ever there to fill.
    EXPECT_TRUE(fullBuffers().empty());
    uint32_t count = 0;
    ASSERT_EQ(sqloqque(&empty_.desc, &count), 0);
    // Three scanners have ended on a single message, so none of them may use it up: had the first
    // one removed it, the other two would have had nothing to read.
    EXPECT_EQ(count, 1u) << "the terminate message stays for whoever reads next";
}

INSTANTIATE_TEST_SUITE_P(Pools, LongScanner, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dms" : "Sms"; });
// The derived fixture is a suite of its own and needs its own instantiation. It inherits SetUp, so
// each of its tests also builds a fresh database.
INSTANTIATE_TEST_SUITE_P(Pools, LongScannerBesideTheOthers, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dms" : "Sms"; });

}  // namespace
