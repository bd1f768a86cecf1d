// A rig that runs the formatters of one load as real EDUs over real queues,
// shared by the tests and the benchmarks: the caller plays the media reader
// (delimited input cut at record boundaries into data buffers, numbered in
// their round-robin order) and the agent (initiate, end of data, the final
// messages), and a capturing sink plays the RIDder: it takes the record
// lists, checks their buffers, copies every record (rejected ones included)
// in arrival order, gives the buffers back to their formatters and answers
// the waits. With one formatter the same capture runs as the placement hook
// in the formatter's own thread. `Blocks` is a load-blocks type of the
// pipeline rig; a set-up step that fails is kept in its `fault`.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvtfault.h"
#include "pipelinerig.h"
#include "sqlr.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"

namespace frmrig {

inline SQLD_COLUMN col(uint16_t type, int16_t length, bool nullable) {
    return SQLD_COLUMN{type, length, uint16_t(nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL), 0};
}

// A table of the given columns, laid out by the engine (`layoutRc`).
struct Table {
    explicit Table(std::vector<SQLD_COLUMN> cols, uint32_t flags = 0) : columns(std::move(cols)) {
        layoutRc = sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength);
        uint32_t longest = tcb.fixedLength;
        for (const SQLD_COLUMN& c : columns)
            if (c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC) longest += uint32_t(c.length);
        tcb.flags = flags;
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.maxRecordLength = longest + 2 * uint32_t(columns.size()) + 16;
    }
    std::vector<SQLD_COLUMN> columns;
    SQLD_TCB tcb{};
    int layoutRc = 0;
};

// One load with its blocks, its modifiers and a formatter block.
template <class Blocks>
struct Load {
    explicit Load(Table& t, int32_t formatters = 1, int32_t bms = 1) : blocks(counts(formatters, bms)) {
        sqlucacb& c = blocks.cacb;
        blocks.openMessageFile();
        std::memset(&mods, 0, sizeof mods);
        mods.rowWarnings = 1;
        mods.padChar = ' ';
        blocks.acb.modifierBlock = &mods;
        c.fileTypeMods = &mods;
        c.tableTCB = &t.tcb;
        c.tableColumnCount = t.tcb.columnCount;
        c.pAgentCB = &agent;
        c.codePages = &codePages;
        codePages.inputCodePage = codePages.databaseCodePage = 1208;
        codePages.inputClass = 5;
        blocks.options.fileType = SQLU_FILETYPE_DEL;
        blocks.acb.recListWatermark = 4;
        frm.rowSequence = -2;
        frm.fileType = SQLU_FILETYPE_DEL;
        sqloinca(&frm.ca);
        // A registry with room for every formatter's own record-list buffers.
        c.tbufRegistry.capacity = 16 * formatters + 16;
        void* array = nullptr;
        blocks.check(sqlogmblk(blocks.pool, sizeof(SQLU_TBUF*) * size_t(c.tbufRegistry.capacity), SQLO_MEM_CLEAR, &array),
                     "sqlogmblk of the buffer registry");
        c.tbufRegistry.array = static_cast<SQLU_TBUF**>(array);
        // The formatter's return queue is its own entry of the table.
        frm.queues[SQLU_FRMQ_RETURN] = blocks.table.frmRetQ[0];
    }
    ~Load() {
        for (void* b : {static_cast<void*>(frm.valueDescs), static_cast<void*>(frm.valuePtrs),
                        static_cast<void*>(frm.map), static_cast<void*>(blocks.acb.convList)})
            if (b) (void)sqlofmblkEx(b);
    }
    static typename Blocks::Counts counts(int32_t n, int32_t bms = 1) {
        typename Blocks::Counts k;
        k.formatters = n;
        k.bms = bms;
        return k;
    }
    int setUp() {
        SQLD_VALUE* values = nullptr;
        SQLD_VALUE** map = nullptr;
        int32_t count = 0;
        return sqlulInitColValues(&blocks.cacb, &frm, &values, &map, &count);
    }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const auto& r : blocks.messages()) out.push_back(r.sqlcode);
        return out;
    }

    piperig::AdoptedThread self;
    Blocks blocks;
    sqluFileTModOptions mods;
    sqluCodePageBlock codePages{};
    sqle_agent_privatecb agent{};
    sqlulFRMCB frm{};
};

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

// The one formatter's placement hook.
inline int32_t placeInThread(sqlucacb* c, sqlulFRMCB* frm, SQLU_RECLIST_REC* head, int32_t) {
    if (head) g_sink->take(c, head->buffer, &frm->queues[SQLU_FRMQ_RETURN]);
    else g_sink->endOfData = true;
    return 0;
}

// One load's formatters over the given input; runOn runs them on a
// database agent the caller provides.
template <class Blocks>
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
            load_.blocks.check(sqloInitSyncObj(sets_[idx].get(), sqlulSyncMembers(&c, idx), kind), "sqloInitSyncObj");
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
    FormatterRun(const FormatterRun&) = delete;
    FormatterRun& operator=(const FormatterRun&) = delete;

    Load<Blocks>& load() { return load_; }
    // A dump file in the load's folder.
    void dumpTo(const std::string& name) {
        dumpPath_ = std::string(load_.blocks.folder.file(name));
        dumpFd_ = ::open(dumpPath_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (!load_.blocks.check(dumpFd_ < 0 ? -1 : 0, "open of the dump file")) return;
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
    // Record-list buffers of the load's start on each formatter's return queue.
    void seedRecordLists(int perFormatter) {
        sqlucacb& c = load_.blocks.cacb;
        for (int32_t f = 0; f < n_; ++f)
            for (int k = 0; k < perFormatter; ++k) {
                void* block = nullptr;
                if (!load_.blocks.check(sqlogmblk(load_.blocks.pool, sqlulTbufBlockSize(SQLU_TBUF_RECLIST_SIZE),
                                                  SQLO_MEM_CLEAR, &block),
                                        "sqlogmblk of a record list"))
                    return;
                SQLU_TBUF* b = static_cast<SQLU_TBUF*>(block);
                b->eyeCatcher = SQLU_TBUF_EYECATCHER;
                b->bufferSize = SQLU_TBUF_RECLIST_SIZE;
                b->ptrBuffer = sqlulTbufPlainData(b);
                if (!load_.blocks.check(sqlulRegisterTbuf(&c, b, SQLU_TBUF_REG_START), "sqlulRegisterTbuf")) return;
                sendBuffer(&load_.blocks.table.frmRetQ[f], b);
            }
    }
    // A hook set just before the formatters start.
    std::function<void()> beforeStart;
    // Every data buffer goes to formatter 0, as a reader keeping one receiver sends them.
    bool firstOnly = false;
    // The capturing sink takes the RIDder's place (false: the caller spawns one).
    bool sinkAsRidder = true;
    // Starts everything on the database agent `parent`, sends formatter 0
    // its first message (the initiate, or a bare message of `firstKind`)
    // and waits for the formatters' final messages: false when they do not
    // all come in time.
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
        load_.blocks.check(sqlulInitNFormatters(&c, t.pFrmEDU, &parms, &attrs, &count, &load_.blocks.ca),
                           "sqlulInitNFormatters");
        if (firstKind == sqluKind::SQLU_INITIATE_MSG) sendInitiate();
        else load_.blocks.check(Blocks::post(t.pFrmEDU[0].queue, int32_t(firstKind), SQLU_TERM_REASON_ABORT), "first message");
        for (size_t k = 0; k < data_.size(); ++k) sendBuffer(&t.frmInQ[firstOnly ? 0 : k % size_t(n_)], data_[k]);
        // The end of the data comes behind the buffers, at their priority.
        for (int32_t i = 0; i < n_; ++i) {
            SQLU_CTL_MSG m;
            sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_END_OF_DATA_MSG, kvtEduCurrentId());
            m.reserved = 0;
            load_.blocks.check(sqlowque(&t.frmInQ[i].desc, &m, SQLU_MSG_PRIORITY_BUFFER), "END_OF_DATA");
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
        load_.blocks.check(sqlowque(&load_.blocks.table.pFrmEDU[0].queue->desc, &m, SQLU_MSG_PRIORITY_CONTROL), "INITIATE");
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
        if (!load_.blocks.check(sqlogmblk(load_.blocks.pool, sqlulTbufBlockSize(SQLU_TBUF_DATA_SIZE), SQLO_MEM_CLEAR, &block),
                                "sqlogmblk of a data buffer"))
            return;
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
    void sendBuffer(SQLU_QUEUE_REC* q, SQLU_TBUF* b) {
        SQLU_TBUF_ADDR_MSG m;
        std::memset(&m, 0, sizeof m);
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, kvtEduCurrentId());
        m.buffer = b;
        load_.blocks.check(sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_BUFFER), "BUFADDR");
    }
    // The RIDder's part: the start barrier, then record lists, waits and the ends.
    void ridderBody() {
        piperig::AdoptedThread self;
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
    Load<Blocks> load_;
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

}  // namespace frmrig
