// The formatters of one load run as real EDUs over real queues: the test
// plays the media reader (delimited input cut at record boundaries into
// data buffers, numbered in their round-robin order) and the agent
// (initiate, end of data, the final messages), and a capturing sink plays
// the RIDder: it takes the record lists, checks their buffers, copies every
// record (rejected ones included) in arrival order, gives the buffers back
// to their formatters and answers the waits. With one formatter the same
// capture runs as the placement hook in the formatter's own thread.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "KvtEngineHarness.h"
#include "formattersupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"

namespace frmtest {

// One record list as the sink received it.
struct ReceivedList {
    int16_t seq = -1;
    int16_t cls = 0;
    int16_t formatter = 0;
    std::vector<std::vector<uint8_t>> rows;  // empty for a rejected entry
    std::vector<int32_t> rejected;
};

struct Sink {
    std::mutex latch;
    std::vector<ReceivedList> lists;
    std::string fault;  // the first malformed list seen
    std::atomic<int> waits{0};
    std::atomic<bool> endOfData{false};
    bool keepRows = true;  // false: records are checked and counted, not copied

    void take(sqlucacb* c, SQLU_TBUF* first, SQLU_QUEUE_REC* home) {
        ReceivedList l;
        l.seq = first->recordSeqId;
        l.cls = first->bufClass;
        l.formatter = first->eduId;
        for (SQLU_TBUF* b = first; b; b = b->ptrNext)
            if (b->eyeCatcher != SQLU_TBUF_EYECATCHER || (b->bufClass != 1 && b->bufClass != 2)) note("bad buffer");
        SQLU_RECLIST_REC* r = reinterpret_cast<SQLU_RECLIST_REC*>(first->ptrBuffer);
        for (; r && !keepRows; r = r->next)
            if (!r->rejected) sqlulStatAdd(&c->pLoadACB->stats.rowsLoaded, 1);
        for (; r; r = r->next) {
            uint8_t* row = sqlulRecRow(r);
            l.rejected.push_back(r->rejected);
            l.rows.push_back(r->rejected ? std::vector<uint8_t>{} : std::vector<uint8_t>(row, row + r->length - 4));
            if (!r->rejected) sqlulStatAdd(&c->pLoadACB->stats.rowsLoaded, 1);
        }
        if (keepRows) {
            std::lock_guard<std::mutex> g(latch);
            lists.push_back(std::move(l));
        }
        if (sqlulRecListReleaseChain(c, first, home) != 0) note("release failed");
    }
    void note(const std::string& what) {
        std::lock_guard<std::mutex> g(latch);
        if (fault.empty()) fault = what;
    }
    // Every record in input order: the lists sorted by sequence id (a split
    // list's parts keep their arrival order).
    std::vector<ReceivedList> ordered(bool bySequence) {
        std::lock_guard<std::mutex> g(latch);
        std::vector<ReceivedList> out = lists;
        if (bySequence)
            std::stable_sort(out.begin(), out.end(), [](const ReceivedList& a, const ReceivedList& b) { return a.seq < b.seq; });
        return out;
    }
};

inline Sink* g_sink = nullptr;
// The database whose agent the formatters' engine agents attach to.
inline zqtest::KvtEngineHarness* g_harness = nullptr;

// The one formatter's placement hook.
inline int32_t placeInThread(sqlucacb* c, sqlulFRMCB* frm, SQLU_RECLIST_REC* head, int32_t) {
    if (head) g_sink->take(c, head->buffer, &frm->queues[SQLU_FRMQ_RETURN]);
    else g_sink->endOfData = true;
    return 0;
}

// The table of the pipeline tests and the DEL text of its rows.
inline std::vector<SQLD_COLUMN> pipelineColumns() {
    return {col(SQLV_TYPE_INTEGER, 4, false), col(SQLV_TYPE_BIGINT, 8, true),
            col(SQLV_TYPE_DECIMAL, int16_t(12 | (2 << 8)), true), col(SQLV_TYPE_VARCHAR, 24, true),
            col(SQLV_TYPE_CHAR, 6, false), col(SQLV_TYPE_DATE, 4, true), col(SQLV_TYPE_TIME, 3, true),
            col(SQLV_TYPE_TIMESTAMP, 10, true)};
}

// A generated input: its lines, which of them are bad, and the engine's
// record of every good line.
struct Input {
    std::vector<std::string> lines;
    std::vector<bool> bad;
    static std::string date(int i) {
        char t[16];
        std::snprintf(t, sizeof t, "%04d-%02d-%02d", 1990 + i % 30, 1 + i % 12, 1 + i % 28);
        return t;
    }
    static std::string time(int i) {
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
        return t;
    }
    static std::string stamp(int i) {
        char t[40];
        std::snprintf(t, sizeof t, "%s-%02d.%02d.%02d.%06d", date(i + 3).c_str(), i % 24, i % 60, i % 60, i % 1000000);
        return t;
    }
    // Line i; `kind` 1 to 5 makes it bad in one of five ways.
    static std::string line(int i, int kind) {
        std::string f[8] = {std::to_string(i), std::to_string(int64_t(i) * 7919 - 5000000), std::to_string(i % 9999) + ".25",
                            "\"text " + std::to_string(i) + "\"", "\"c" + std::to_string(i % 100) + "\"", date(i), time(i),
                            stamp(i)};
        if (i % 7 == 0) f[1] = "";
        if (i % 11 == 0) f[5] = "";
        switch (kind) {
        case 1: f[5] = "2021-13-40"; break;                      // a date out of range
        case 2: f[0] = ""; break;                                // a NOT NULL column without a value
        case 3: f[6] = "25:00:00"; break;                        // a time out of range
        case 4: f[2] = "123456789012345.25"; break;              // a decimal out of its column's range
        case 5: f[0] = "12x"; break;                             // not a number
        default: break;
        }
        std::string out;
        for (int k = 0; k < 8; ++k) out += (k ? "," : "") + f[k];
        return out + "\n";
    }
    static Input make(int rows, int badEvery) {
        Input in;
        for (int i = 0; i < rows; ++i) {
            const bool b = badEvery > 0 && i % badEvery == badEvery / 2;
            in.lines.push_back(line(i, b ? 1 + (i / badEvery) % 5 : 0));
            in.bad.push_back(b);
        }
        return in;
    }
    // The values of good line i as the engine gets them.
    static Row values(int i) {
        Row r;
        r.integer(i);
        if (i % 7 == 0) r.null(SQLV_TYPE_BIGINT, 8);
        else r.bigint(int64_t(i) * 7919 - 5000000);
        r.decimal(std::to_string(i % 9999) + ".25");
        r.text(SQLV_TYPE_VARCHAR, "text " + std::to_string(i)).text(SQLV_TYPE_CHAR, "c" + std::to_string(i % 100));
        if (i % 11 == 0) r.null(SQLV_TYPE_DATE, 4);
        else r.text(SQLV_TYPE_CHAR, date(i));
        r.text(SQLV_TYPE_CHAR, time(i)).text(SQLV_TYPE_CHAR, stamp(i));
        return r;
    }
};

inline std::vector<uint8_t> engineRow(const SQLD_TCB& t, const Row& row) {
    std::vector<SQLD_VALUE> v(row.values.size());
    std::vector<SQLD_VALUE*> p;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].column = uint16_t(i);
        v[i].value = row.values[i];
        p.push_back(&v[i]);
    }
    std::vector<uint8_t> out(t.maxRecordLength + SQLD_ROW_HEADER_SIZE);
    uint32_t length = 0;
    EXPECT_EQ(sqldFastFormatFixedVar(&t, p.data(), uint32_t(p.size()), out.data(), uint32_t(out.size()), &length), 0);
    out.resize(length);
    return out;
}

// One load's formatters over the given input.
class FormatterRun {
public:
    FormatterRun(Table& t, int32_t formatters, int32_t bms = 1) : table_(t), load_(t, formatters, bms), n_(formatters) {
        sqlucacb& c = load_.blocks.cacb;
        g_sink = &sink;
        for (const SQLD_COLUMN& k : t.columns)
            flags_.push_back({(k.flags & SQLD_COLUMN_NULLABLE) ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, 1208u, 1200u});
        c.columnFlags = flags_.data();
        load_.blocks.table.numRidder = formatters >= 2 ? 1 : 0;
        load_.blocks.acb.cpuParallelism = formatters;
        load_.blocks.acb.formatterCount = formatters;
        load_.blocks.acb.recListWatermark = 3;
        if (formatters < 2) load_.blocks.acb.placeList = placeInThread;
        for (int idx : {SQLU_SYNC_FRM_START, SQLU_SYNC_FRM_HANDOVER, SQLU_SYNC_FRM_END, SQLU_SYNC_RIDDER_FLUSH}) {
            sets_[idx] = std::make_unique<SQLO_SYNC_OBJ>();
            const uint32_t kind = idx == SQLU_SYNC_RIDDER_FLUSH ? SQLU_SYNC_KIND_RIDDER_FLUSH : SQLU_SYNC_KIND_FRM_START;
            EXPECT_EQ(sqloInitSyncObj(sets_[idx].get(), sqlulSyncMembers(&c, idx), kind), 0);
            *sqlulSyncSet(&load_.blocks.acb, idx) = sets_[idx].get();
        }
        sqluEduEntries[SQLU_ENTRY_FORMATTER] = sqlulFRMMain;
    }
    ~FormatterRun() {
        (void)sqlulWaitForEDUs(&load_.blocks.cacb, SQLU_LOADRC_DONE);
        if (ridder_.joinable()) ridder_.join();
        sqlulResetEduEntries();
        for (auto& s : sets_)
            if (s) (void)sqloTermSyncObj(s.get());
        for (int idx = 0; idx < SQLU_SYNC_COUNT; ++idx) *sqlulSyncSet(&load_.blocks.acb, idx) = nullptr;
        for (void* b : buffers_) (void)sqlofmblkEx(b);
        if (dumpFd_ >= 0) ::close(dumpFd_);
        g_sink = nullptr;
    }
    Load& load() { return load_; }
    // A dump file in the scratch folder.
    void dumpTo(const std::string& name) {
        dumpPath_ = load_.blocks.folder.file(name);
        dumpFd_ = ::open(dumpPath_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(dumpFd_, 0);
        load_.blocks.acb.dumpFileHandle = dumpFd_;
        load_.blocks.acb.dumpFileInUse = 1;
        std::snprintf(load_.mods.dumpFile, sizeof load_.mods.dumpFile, "%s", dumpPath_.c_str());
    }
    std::string dumpText() const {
        std::ifstream in(dumpPath_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Cuts a text of whole lines into data buffers of whole records.
    void feedText(const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            size_t end = std::min(text.size(), at + size_t(SQLU_TBUF_DATA_SIZE));
            if (end < text.size()) end = text.rfind('\n', end - 1) + 1;
            std::string part = text.substr(at, end - at);
            flushBuffer(part);
            at = end;
        }
    }
    // Cuts bytes into data buffers of `piece` bytes, records running on
    // across them (an IXF file as its reader fills the buffers).
    void feedBytes(const std::string& bytes, size_t piece) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            std::string part = bytes.substr(at, piece);
            flushBuffer(part);
        }
    }
    // Cuts the lines into data buffers of whole records.
    void feed(const std::vector<std::string>& lines) {
        std::string pending;
        for (const std::string& l : lines) {
            if (pending.size() + l.size() > SQLU_TBUF_DATA_SIZE) flushBuffer(pending);
            pending += l;
        }
        flushBuffer(pending);
    }
    // Starts everything on a database agent of the harness, sends formatter
    // 0 its first message (the initiate, or a bare message of `firstKind`)
    // and waits for the formatters' final messages: false when they do not
    // all come in time.
    bool run(uint32_t firstKind = sqluKind::SQLU_INITIATE_MSG) {
        bool all = false;
        const sqlca ca = g_harness->run([&](sqle_agent_privatecb* parent) { all = runOn(parent, firstKind); });
        EXPECT_EQ(ca.sqlcode, 0);
        return all;
    }
    // Record-list buffers of the load's start on each formatter's return queue.
    void seedRecordLists(int perFormatter) {
        sqlucacb& c = load_.blocks.cacb;
        for (int32_t f = 0; f < n_; ++f)
            for (int k = 0; k < perFormatter; ++k) {
                void* block = nullptr;
                ASSERT_EQ(sqlogmblk(load_.blocks.pool, sqlulTbufBlockSize(SQLU_TBUF_RECLIST_SIZE), SQLO_MEM_CLEAR, &block), 0);
                SQLU_TBUF* b = static_cast<SQLU_TBUF*>(block);
                b->eyeCatcher = SQLU_TBUF_EYECATCHER;
                b->bufferSize = SQLU_TBUF_RECLIST_SIZE;
                b->ptrBuffer = sqlulTbufPlainData(b);
                ASSERT_EQ(sqlulRegisterTbuf(&c, b, SQLU_TBUF_REG_START), 0);
                sendBuffer(&load_.blocks.table.frmRetQ[f], b);
            }
    }
    // A hook set just before the formatters start.
    std::function<void()> beforeStart;
    // Every data buffer goes to formatter 0, as a reader keeping one receiver sends them.
    bool firstOnly = false;
    // The capturing sink takes the RIDder's place (false: the test spawns one).
    bool sinkAsRidder = true;
    bool runOn(sqle_agent_privatecb* parent, uint32_t firstKind) {
        sqlucacb& c = load_.blocks.cacb;
        squeduinfo& t = load_.blocks.table;
        c.pAgentCB = parent;
        c.pDbCB = parent->database;
        if (beforeStart) beforeStart();
        if (n_ >= 2 && sinkAsRidder) ridder_ = std::thread([this] { ridderBody(); });
        SQLU_EDU_PARMS parms{};
        parms.context = &c;
        SQLO_EDU_SPAWN_ATTRS attrs{};
        int32_t count = n_;
        EXPECT_EQ(sqlulInitNFormatters(&c, t.pFrmEDU, &parms, &attrs, &count, &load_.blocks.ca), 0);
        if (firstKind == sqluKind::SQLU_INITIATE_MSG) sendInitiate();
        else pipetest::LoadBlocks::sendCtl(t.pFrmEDU[0].queue, int32_t(firstKind), SQLU_TERM_REASON_ABORT);
        for (size_t k = 0; k < data_.size(); ++k) sendBuffer(&t.frmInQ[firstOnly ? 0 : k % size_t(n_)], data_[k]);
        // The end of the data comes behind the buffers, at their priority.
        for (int32_t i = 0; i < n_; ++i) {
            SQLU_CTL_MSG m;
            sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_DATA_MSG, kvtEduCurrentId());
            m.reserved = 0;
            EXPECT_EQ(sqlowque(&t.frmInQ[i].desc, &m, SQLU_MSG_PRIORITY_BUFFER), 0);
        }
        const bool all = collect();
        kvtFaultReset();
        // The sink takes everything the formatters sent, then they end
        // before the agent they attached to.
        stopSink_ = true;
        if (ridder_.joinable()) ridder_.join();
        (void)sqlulWaitForEDUs(&c, SQLU_LOADRC_DONE);
        c.pAgentCB = nullptr;
        return all;
    }
    void sendInitiate() {
        SQLU_LOAD_INIT_MSG m;
        std::memset(&m, 0, sizeof m);
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_INITIATE_MSG, kvtEduCurrentId());
        ASSERT_EQ(sqlowque(&load_.blocks.table.pFrmEDU[0].queue->desc, &m, SQLU_MSG_PRIORITY_CONTROL), 0);
    }
    bool collect() {
        SQLU_QUEUE_REC* agent = load_.blocks.table.pAgentEDU->queue;
        // Within the harness's own bound on the agent's work.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        // The formatters' ids as spawned (the end of the EDUs clears them).
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < n_; ++i) ids.push_back(load_.blocks.table.pFrmEDU[i].eduId);
        while (int32_t(finals.size()) < n_) {
            SQLU_MSG_AREA a;
            a.capacity = SQLU_MSG_AREA_SIZE;
            if (std::chrono::steady_clock::now() > until) return false;
            const int rc = sqlorque2(&agent->desc, &a, SQLU_MSG_READ_OPTION, 1);
            if (rc == SQLO_TIMED_OUT || rc == SQLO_QUEUE_EMPTY) continue;
            if (rc != 0) return false;
            // Only the formatters' ends count; a RIDder's or a manipulator's are kept apart.
            const bool fromFormatter = std::find(ids.begin(), ids.end(), a.head.sender) != ids.end();
            if (!fromFormatter) {
                const bool failed = a.head.kind == sqluKind::SQLU_WARNING_MSG || a.head.kind == sqluKind::SQLU_ERROR_MSG;
                others.push_back({a.head.kind, a.end.code,
                                  a.head.kind == sqluKind::SQLU_WARNING_MSG ? a.warning.ca
                                  : a.head.kind == sqluKind::SQLU_ERROR_MSG ? a.error.ca
                                                                            : sqlca{}});
                // As the agent does: another EDU's failure ends every EDU,
                // whose final messages then come.
                if (failed) (void)sqlulWaitForEDUs(&load_.blocks.cacb, SQLU_LOADRC_FAILED);
                continue;
            }
            if (a.head.kind == sqluKind::SQLU_END_OF_LOAD_MSG || a.head.kind == sqluKind::SQLU_WARNING_MSG)
                finals.push_back({a.head.kind, a.end.code, a.head.kind == sqluKind::SQLU_WARNING_MSG ? a.warning.ca : sqlca{}});
        }
        return true;
    }
    struct Final {
        uint32_t kind;
        int32_t status;
        struct sqlca ca;
    };
    std::vector<int32_t> sqlcodes() const {
        std::vector<int32_t> out;
        for (const Final& f : finals) out.push_back(f.kind == sqluKind::SQLU_WARNING_MSG ? f.ca.sqlcode : 0);
        std::sort(out.begin(), out.end());
        return out;
    }

    size_t buffersFed() const { return data_.size(); }

    Sink sink;
    std::vector<Final> finals;
    std::vector<Final> others;  // final messages of the other EDUs

private:
    void flushBuffer(std::string& bytes) {
        if (bytes.empty()) return;
        void* block = nullptr;
        ASSERT_EQ(sqlogmblk(load_.blocks.pool, sqlulTbufBlockSize(SQLU_TBUF_DATA_SIZE), SQLO_MEM_CLEAR, &block), 0);
        buffers_.push_back(block);
        SQLU_TBUF* b = static_cast<SQLU_TBUF*>(block);
        b->eyeCatcher = SQLU_TBUF_EYECATCHER;
        b->bufferSize = SQLU_TBUF_DATA_SIZE;
        b->usedSize = int32_t(bytes.size());
        b->sequence = SQLU_TBUF_SEQ_PLAIN;
        b->recordSeqId = int16_t(data_.size());
        b->bmIndex = -1;
        b->ptrBuffer = sqlulTbufPlainData(b);
        std::memcpy(b->ptrBuffer, bytes.data(), bytes.size());
        data_.push_back(b);
        bytes.clear();
    }
    static void sendBuffer(SQLU_QUEUE_REC* q, SQLU_TBUF* b) {
        SQLU_TBUF_ADDR_MSG m;
        std::memset(&m, 0, sizeof m);
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, kvtEduCurrentId());
        m.buffer = b;
        ASSERT_EQ(sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_BUFFER), 0);
    }
    // The RIDder's part: the start barrier, then record lists, waits and the ends.
    void ridderBody() {
        pipetest::AdoptedThread self;
        sqlucacb& c = load_.blocks.cacb;
        sqlulacb& acb = load_.blocks.acb;
        if (sqloSyncUp(acb.frmStartSync) != 0) sink.note("start barrier");
        (void)sqloDecrementSyncObjSet(acb.frmStartSync);
        // Placement here is at once: the end barrier does not wait for the sink.
        (void)sqloDecrementSyncObjSet(acb.frmEndSync);
        SQLO_QUE_DESC q{};
        if (sqloOpenQue(0, &q, load_.blocks.table.ridQ->name, SQLO_QUE_OPEN_READ) != 0 &&
            sqloOpenQue(0, &q, load_.blocks.table.ridQ->name, SQLO_QUE_OPEN_READ) != SQLO_QUEUE_OPEN) {
            sink.note("ridQ");
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(55);
        while (std::chrono::steady_clock::now() < until) {
            SQLU_MSG_AREA a;
            a.capacity = SQLU_MSG_AREA_SIZE;
            const int rc = sqlorque2(&q, &a, SQLU_MSG_READ_OPTION, 1);
            // Once the formatters have all reported, an empty queue is the end.
            if (rc == SQLO_TIMED_OUT || rc == SQLO_QUEUE_EMPTY) {
                if (stopSink_) break;
                continue;
            }
            if (rc != 0) break;
            if (a.head.kind == sqluKind::SQLU_BUFADDR_MSG && a.bufaddr.buffer) {
                SQLU_TBUF* b = a.bufaddr.buffer;
                const int16_t f = b->eduId;
                if (f < 0 || f >= n_) {
                    sink.note("bad formatter number");
                    continue;
                }
                sink.take(&c, b, &load_.blocks.table.frmRetQ[f]);
            } else if (a.head.kind == sqluKind::SQLU_REQ_WAIT_MSG) {
                SQLO_SYNC_OBJ* set = nullptr;
                std::memcpy(&set, &a.bufaddr.buffer, sizeof set);
                ++sink.waits;
                (void)sqloSyncUp(set);
            } else if (a.head.kind == sqluKind::SQLU_END_OF_DATA_MSG) {
                // As the RIDder does: formatter 0 waits until the end is placed.
                sink.endOfData = true;
                (void)sqloSyncUp(acb.ridderFlushSync);
            } else if (a.head.kind == sqluKind::SQLU_END_OF_LOAD_MSG || a.head.kind == sqluKind::SQLU_TERMINATE_MSG) {
                break;
            }
        }
        (void)sqloDecrementSyncObjSet(acb.ridderFlushSync);
        (void)sqlocque(&q);
    }

    Table& table_;
    Load load_;
    int32_t n_;
    std::vector<sqluColumnFlags> flags_;
    std::unique_ptr<SQLO_SYNC_OBJ> sets_[SQLU_SYNC_COUNT];
    std::vector<void*> buffers_;
    std::vector<SQLU_TBUF*> data_;
    std::thread ridder_;
    std::atomic<bool> stopSink_{false};
    std::string dumpPath_;
    int dumpFd_ = -1;
};

}  // namespace frmtest
