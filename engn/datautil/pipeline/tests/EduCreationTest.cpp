// EDU creation and initiation: the EDUs in their order with their names,
// attributes and parameter blocks, the media-reader decision, the initiate
// bodies at their offsets, a spawn failed midway, a failed queue creation,
// and the common end that leaves no thread, queue or buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "PipelineTestSupport.h"
#include "ctltestfiles.h"
#include "kvtfault.h"
#include "kvtnumbers.h"

namespace {

using pipetest::AdoptedThread;
using pipetest::LoadBlocks;

// What a scripted EDU saw: its name, attributes, parameter block and the
// messages on its own queue up to the terminate.
struct Seen {
    // Stays empty when the EDU's information cannot be read; seen() then does not find the record.
    std::string name;
    SQLO_EDU_SPAWN_ATTRS attrs{};
    // A copy of the block's bytes. The context pointer in it still leads into the load's blocks
    // and may be followed only while those exist.
    SQLU_EDU_PARMS parms{};
    // Raw bytes from the length word on, so tests can check fields at their offsets. An initiate
    // is followed by the text of its database path.
    std::vector<std::vector<uint8_t>> messages;
};

// The log shared by the EDU threads. The mutex guards their appends; the tests read and clear it
// without the lock, at times when no scripted EDU is running.
struct Script {
    std::mutex mutex;
    std::vector<Seen> seen;
    static Script& get() {
        static Script s;
        return s;
    }
};

// Body of each EDU in these tests: it keeps its parameter block, reads its own queue until the
// terminate and then enters itself in the log. As the entry is made at the end, the log follows
// the order in which EDUs end, not the order of the spawns, and it has no entry for an EDU that is
// still running.
void scripted(void* block, uint32_t size) {
    Seen s;
    EXPECT_EQ(size, sizeof(SQLU_EDU_PARMS));
    std::memcpy(&s.parms, block, sizeof s.parms);
    KVT_EDU_INFO info{};
    if (kvtEduGetInfo(kvtEduCurrentId(), &info) == 0) {
        s.name = info.name;
        s.attrs = info.attributes;
    }
    SQLO_QUE_DESC q{};
    const int rc = sqloOpenQue(0, &q, s.parms.queueName, SQLO_QUE_OPEN_READ);
    // Both results leave a queue that can be read. After any other result the EDU reads nothing
    // but is still logged, so its name and parameters can be checked.
    if (rc == 0 || rc == SQLO_QUEUE_OPEN) {
        SQLU_MSG_AREA area;
        for (;;) {
            area.capacity = SQLU_MSG_AREA_SIZE;
            if (sqlorque2(&q, &area, SQLU_MSG_READ_OPTION, -1) != 0) break;
            // The length word does not count its own 4 bytes: an initiate with length 1620 is kept
            // as 1624 bytes.
            s.messages.emplace_back(area.bytes, area.bytes + area.head.length + 4);
            // The initiate carries a pointer to a copy of the path, which the receiver must free.
            // The text is appended to the kept bytes first, because the block is gone afterwards.
            if (area.head.kind == sqluKind::SQLU_INITIATE_MSG && area.init.dbPathCopy) {
                s.messages.back().insert(s.messages.back().end(), area.init.dbPathCopy,
                                         area.init.dbPathCopy + std::strlen(area.init.dbPathCopy));
                (void)sqlofmblkEx(area.init.dbPathCopy);
            }
            if (area.head.kind == sqluKind::SQLU_TERMINATE_MSG) break;
        }
        (void)sqlocque(&q);
    }
    std::lock_guard lock(Script::get().mutex);
    Script::get().seen.push_back(std::move(s));
}

// Common frame of the creation tests: make() builds the blocks, the test creates the EDUs, and
// end() stops them and frees what the load made. Tests look at the log after end(), since the EDUs
// enter themselves there when they finish.
class EduCreation : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        Script::get().seen.clear();
        // Replaced before anything is spawned, so each EDU of the test runs the script. TearDown
        // puts the default entries back for the tests that follow.
        for (auto& e : sqluEduEntries) e = scripted;
        baseline_ = kvtEduCount();
    }
    void TearDown() override {
        sqlulResetEduEntries();
        kvtFaultReset();
    }
    // Creates the blocks without queues (the creation makes them).
    void make(int32_t formatters, int32_t bms, int32_t writers) {
        // A second call in the same test destroys the blocks of the first one, so end() must have
        // run before if EDUs were spawned.
        blocks_ = std::make_unique<LoadBlocks>(LoadBlocks::Counts{formatters, bms, writers}, false);
        LoadBlocks& b = *blocks_;
        b.acb.cpuParallelism = formatters;
        b.acb.numBMsComputed = 1;  // the counts the test gives
        // Two different fill bytes, so the initiate of the media reader ('M') can be told from
        // that of a media writer ('C') by the 512 bytes at offset 16.
        std::memset(b.acb.mrMediaArea, 'M', sizeof b.acb.mrMediaArea);
        std::memset(b.acb.callerBlock, 'C', sizeof b.acb.callerBlock);
        b.cacb.dbPath = "/db/KVTDB";
        b.cacb.engineWord = 0x1234;
        b.cacb.dbWord = 0x5678;
        b.options.media.mediaType = 'S';
        std::memset(paths_, 0, sizeof paths_);
        // Entries of media type 'S' are 260 bytes apart, so the second path starts at byte 260 and
        // the two fill the 520 bytes of paths_.
        std::strcpy(paths_, "/data/first.del");
        std::strcpy(paths_ + 260, "/data/second.del");
        b.options.media.entries = paths_;
        b.options.media.count = 2;
        b.options.dataBufferPages = 1;
    }
    // The common end: wakes and waits for every EDU, then frees everything.
    void end() {
        LoadBlocks& b = *blocks_;
        // The wait comes first: the threads use the queues, buffers and synchronisation sets that
        // are freed below.
        EXPECT_EQ(sqlulWaitForEDUs(&b.cacb, SQLU_LOADRC_DONE), 0);
        EXPECT_EQ(kvtEduCount(), baseline_) << "a thread of the load still runs";
        // The names are copied before the deletion, since they are needed afterwards to ask for
        // each queue. Entries that share a queue are left out by ownsQueue, and unnamed queues are
        // skipped, as after a creation that failed midway.
        std::vector<std::string> names;
        for (int32_t i = 0; i < b.table.numQueues; ++i)
            if (b.table.queues[i].name[0]) names.emplace_back(b.table.queues[i].name);
        for (int32_t i = 0; i < b.table.numAll; ++i)
            if (b.table.entries[i].ownsQueue) names.emplace_back(b.table.entries[i].queue->name);
        if (b.table.pAgentEDU) names.emplace_back(b.table.pAgentEDU->queue->name);
        int32_t rc = 0;
        sqlulDeleteQueues(&b.cacb, &rc);
        EXPECT_EQ(rc, 0);
        // sqloDoesQueExist gives 0 for a queue that exists, so another result is expected for each
        // name.
        for (const std::string& n : names) EXPECT_NE(sqloDoesQueExist(0, n.c_str()), 0) << "queue " << n << " left";
        EXPECT_EQ(sqlulFreeTbufs(&b.cacb), 0);
        EXPECT_EQ(b.cacb.tbufRegistry.count, 0);
        EXPECT_EQ(sqlulTermEDUSync(&b.cacb), 0);
    }
    // Finds an EDU by name, null when it was not started or has not ended. The pointer is valid
    // until the log is changed or cleared.
    const Seen* seen(const std::string& name) {
        for (const Seen& s : Script::get().seen)
            if (s.name == name) return &s;
        return nullptr;
    }
    // Declared before blocks_ and so destroyed after it: the blocks are released while the thread
    // is still adopted.
    AdoptedThread thread_;
    std::unique_ptr<LoadBlocks> blocks_;
    char paths_[520];
    int baseline_ = 0;
};

TEST_F(EduCreation, OneFormatterGivesNoRidderAndItsQueueNameToTheMediaReader) {
    make(1, 2, 0);
    LoadBlocks& b = *blocks_;
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
    squeduinfo& t = b.table;
    EXPECT_EQ(t.numEDUsSpawned, 4);  // formatter, media reader, two buffer manipulators
    EXPECT_EQ(t.numRidder, 0);
    // The RIDder's entry exists even when none is started; an eduId of 0 marks an entry without an
    // EDU.
    EXPECT_EQ(t.pRidderEDU->eduId, 0u);
    EXPECT_EQ(t.numMR, 1);
    EXPECT_EQ(t.activeBMs, 2);
    EXPECT_EQ(t.activeMediaWriters, 0);
    EXPECT_STREQ(b.acb.pMRParm->frmQName, t.frmInQ[0].name);
    EXPECT_EQ(b.acb.pMRParm->ordered, 0);
    EXPECT_EQ(b.acb.pMRParm->severalFormatters, 0);
    // The same value as SQLU_TBUF_DATA_SIZE, the data area of a data buffer.
    EXPECT_EQ(b.acb.pMRParm->bufHeaderSize, 0x11000u);
    EXPECT_STREQ(b.acb.pMRParm->agentQName, t.pAgentEDU->queue->name);
    // The buffer manipulators share the queue; the formatter and the media reader own theirs.
    EXPECT_EQ(t.pBMEDU[1].ownsQueue, 0);
    EXPECT_STREQ(t.pBMEDU[1].queue->name, t.bmQ->name);
    EXPECT_EQ(t.pBMEDU[1].queue->state, SQLU_QSTATE_USABLE);
    EXPECT_EQ(t.pFrmEDU[0].ownsQueue, 1);
    EXPECT_EQ(t.pMREDU->queue->type, SQLU_EDU_MR);
    // Needed before the checks below, because an EDU's attributes are in the log only after it has
    // received its terminate.
    end();
    // An index of -1 means that the index is not compared. commonArea tells whether the EDU's
    // context is the common area itself; the media reader gets another block.
    struct Want {
        const char* name;
        uint32_t stack, flag, eduClass;
        int32_t index;
        bool commonArea;
    } wants[] = {
        {"kvtlfrm0", 153600, 1, 32, 0, true},
        {"kvtlmr", 51200, 0, 33, -1, false},
        {"kvtlbm0", 51200, 1, 34, 0, true},
        {"kvtlbm1", 51200, 1, 34, 1, true},
    };
    for (const Want& w : wants) {
        const Seen* s = seen(w.name);
        ASSERT_NE(s, nullptr) << w.name;
        EXPECT_EQ(s->attrs.stackWord, w.stack) << w.name;
        EXPECT_EQ(s->attrs.secondWord, 978710u);
        EXPECT_EQ(s->attrs.flagWord, w.flag) << w.name;
        EXPECT_EQ(s->attrs.eduClass, w.eduClass) << w.name;
        if (w.index >= 0) {
            EXPECT_EQ(s->parms.index, w.index) << w.name;
        }
        EXPECT_EQ(s->parms.context == &b.cacb, w.commonArea) << w.name;
    }
}

TEST_F(EduCreation, TwoFormattersGiveARidderAndTheMediaReaderTheirNames) {
    make(2, 1, 0);
    LoadBlocks& b = *blocks_;
    b.options.fileType = '3';
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
    squeduinfo& t = b.table;
    EXPECT_EQ(t.numRidder, 1);
    EXPECT_NE(t.pRidderEDU->eduId, 0u);
    EXPECT_STREQ(t.pRidderEDU->queue->name, t.ridQ->name);
    ASSERT_NE(b.acb.pMRParm->frmQNames, nullptr);
    // The names lie one after the other in slots of 17 bytes: formatter 0 at offset 0, formatter 1
    // at offset 17.
    EXPECT_STREQ(b.acb.pMRParm->frmQNames, t.frmInQ[0].name);
    EXPECT_STREQ(b.acb.pMRParm->frmQNames + 17, t.frmInQ[1].name);
    EXPECT_EQ(b.acb.pMRParm->ordered, 1);
    EXPECT_EQ(b.acb.pMRParm->severalFormatters, 1);
    end();
    // Asserted first because the next line follows the pointer, which is null when no RIDder ran.
    ASSERT_NE(seen("kvtlrid"), nullptr);
    EXPECT_EQ(seen("kvtlrid")->attrs.eduClass, 32u);
}

TEST_F(EduCreation, RestartInTheBuildOrDeletePhaseHasNoMediaReader) {
    for (char phase : {'B', 'D'}) {
        // The log is emptied for each phase, so the search for the media reader at the end of the
        // round sees this round's EDUs alone.
        Script::get().seen.clear();
        make(1, 1, 0);
        LoadBlocks& b = *blocks_;
        b.req.action = 5;
        b.req.restartPhase = phase;
        ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
        ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
        EXPECT_EQ(b.table.numMR, 0);
        // The media reader's entry keeps a queue record although no EDU was started for it, so its
        // type and state can still be read.
        EXPECT_EQ(b.table.pMREDU->queue->type, 4);
        EXPECT_EQ(b.table.pMREDU->queue->state, 5);
        end();
        EXPECT_EQ(seen("kvtlmr"), nullptr);
    }
    // A build started and not finished: only a RESTART of the load phase reads media.
    make(1, 1, 0);
    // Bit 31 is set and bit 32 is not: started but not finished. No control file manager is set
    // here, so the bits come from the block's own copy.
    blocks_->acb.ctlBits = uint64_t(1) << 31;
    blocks_->req.action = 0;
    EXPECT_EQ(sqlulNeedMediaReader(&blocks_->cacb, &blocks_->req), 0);
    blocks_->req.action = 5;
    blocks_->req.restartPhase = 'L';
    EXPECT_EQ(sqlulNeedMediaReader(&blocks_->cacb, &blocks_->req), 1);
    // Only the decision was asked for and no EDU was spawned, so the blocks can go without end().
    blocks_.reset();
}

TEST_F(EduCreation, TheControlFilesBuildBitsDecideTheMediaReader) {
    zqtest::ScratchFolder scratch("pipectl");
    const ctltest::Names names = ctltest::namesIn(scratch.path().string());
    sqlulCtrlFileMgr mgr;
    ASSERT_EQ(mgr.init(nullptr, ctltest::pageObjects(), names.prefix.c_str(), 0, names.min.c_str()), 0);
    ASSERT_EQ(mgr.create(1, ctltest::kPool, ctltest::kObject, 'I', ctltest::kPageSize, 0, nullptr, nullptr, "in.del"), 0);
    make(1, 1, 0);
    LoadBlocks& b = *blocks_;
    // With a manager set, the bits are read from the control file instead of the block's ctlBits.
    b.acb.ctlFileMgr = &mgr;
    const struct {
        bool started, finished;
        int32_t action;
        char phase;
        int expected;
    } cases[] = {
        {false, false, 0, 'L', 1}, {false, false, 4, 'L', 0}, {false, false, 5, 'L', 1}, {false, false, 5, 'B', 0},
        {true, false, 0, 'L', 0},  {true, false, 3, 'L', 0},  {true, false, 5, 'L', 1},  {true, false, 5, 'D', 0},
        {true, true, 0, 'L', 1},
    };
    // Started without finished turns action 0 from 1 to 0, and finished turns it back to 1. Action
    // 5 follows the phase whatever the bits are: 'L' gives 1, 'B' and 'D' give 0.
    for (const auto& k : cases) {
        // Both bits are written in each round, also when they are 0, so nothing remains from the
        // case before.
        ASSERT_EQ(mgr.setFlag(31, 1, k.started ? 1 : 0), 0);
        ASSERT_EQ(mgr.setFlag(32, 1, k.finished ? 1 : 0), 0);
        b.req.action = k.action;
        b.req.restartPhase = k.phase;
        EXPECT_EQ(sqlulNeedMediaReader(&b.cacb, &b.req), k.expected)
            << k.started << k.finished << " action " << k.action << " " << k.phase;
    }
    // The blocks hold a pointer to mgr, a local of this test, so they are released before it is
    // ended.
    blocks_.reset();
    EXPECT_EQ(mgr.term(), 0);
}

TEST_F(EduCreation, WithoutCopyTheMediaReaderIsInitiatedAtOnceWithItsBody) {
    make(1, 1, 0);
    LoadBlocks& b = *blocks_;
    b.openMessageFile();
    void* stats = nullptr;
    // Room for one entry of type 'S', which takes 260 bytes. With the capacity of 1 set below, the
    // single file name that the set-up adds fits without a larger block.
    ASSERT_EQ(sqlogmblk(b.pool, sizeof(SQLU_MEDIA_LIST_HDR) + 260, SQLO_MEM_CLEAR, &stats), 0);
    auto* statsHead = static_cast<SQLU_MEDIA_LIST_HDR*>(stats);
    statsHead->type = 'S';
    statsHead->count = 0;
    statsHead->entries = reinterpret_cast<uint8_t*>(statsHead + 1);
    b.acb.pInStats = stats;
    b.acb.inStatsCap = 1;
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
    ASSERT_EQ(sqlulInitSetUp(&b.cacb, &b.req), 0);
    EXPECT_EQ(b.table.bmQ->state, SQLU_QSTATE_USABLE);
    const int32_t size = b.cacb.tbufSize;
    EXPECT_EQ(size % 4096, 0);
    end();
    const Seen* mr = seen("kvtlmr");
    ASSERT_NE(mr, nullptr);
    ASSERT_GE(mr->messages.size(), 1u);
    // The initiate must be the first message on the media reader's queue; the terminate sent by
    // end() comes after it.
    const std::vector<uint8_t>& m = mr->messages[0];
    ASSERT_GE(m.size(), size_t(SQLU_INIT_TOTAL));
    // The fields are copied out because the byte vector promises no alignment for a wider type at
    // these offsets.
    auto word = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, m.data() + at, 4);
        return v;
    };
    auto half = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, m.data() + at, 2);
        return v;
    };
    // The full record has 1624 bytes, and the length word leaves out its own 4.
    EXPECT_EQ(word(0), 1620);
    EXPECT_EQ(word(4), int32_t(sqluKind::SQLU_INITIATE_MSG));
    EXPECT_EQ(word(8), 2);
    // The sender is the thread that ran the set-up, which here is the test's own adopted thread.
    EXPECT_EQ(uint32_t(word(12)), thread_.id);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 16), 512), std::string(512, 'M'));
    EXPECT_EQ(word(536), 0);
    EXPECT_EQ(word(544), 2);
    EXPECT_EQ(word(548), size);
    EXPECT_EQ(word(552), 0);
    // The media type takes one byte at 556, and the name of the first medium starts right behind
    // it at 557.
    EXPECT_EQ(m[556], 'S');
    EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 557), "/data/first.del");
    EXPECT_EQ(half(1612), 0x1234);
    EXPECT_EQ(half(1614), 0x5678);
    // The path copy's bytes follow the record in what the script kept.
    EXPECT_EQ(std::string(m.begin() + SQLU_INIT_TOTAL, m.end()), "/db/KVTDB");
    auto* list = static_cast<SQLU_MEDIA_LIST_HDR*>(b.acb.pInStats);
    // Two input files are given, but the set-up enters just the first in the list; the message
    // record checked below names the same file.
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(reinterpret_cast<char*>(list->entries + 4), "/data/first.del");
    const auto records = b.messages();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().sqlcode, 3109);
    EXPECT_EQ(std::string(records.back().sqlerrmc, size_t(records.back().sqlerrml)), "/data/first.del");
}

TEST_F(EduCreation, MediaWritersGetTheirInitiateAndTheMediaReaderWaits) {
    make(1, 1, 2);
    LoadBlocks& b = *blocks_;
    SQLU_COPY_TARGETS copy{};
    copy.type = 'S';
    copy.sessions = 2;
    std::strcpy(copy.path, "/copies/");
    b.options.copy = &copy;
    // The copy target is in place before the creation, and the set-up follows it, because that is
    // where each writer gets its initiate.
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
    EXPECT_EQ(b.table.activeMediaWriters, 2);
    EXPECT_EQ(b.cacb.numMWSpawned, 2);
    ASSERT_EQ(sqlulInitSetUp(&b.cacb, &b.req), 0);
    end();
    for (const char* name : {"kvtlmw0", "kvtlmw1"}) {
        const Seen* mw = seen(name);
        ASSERT_NE(mw, nullptr) << name;
        EXPECT_EQ(mw->attrs.eduClass, 35u);
        EXPECT_EQ(mw->attrs.flagWord, 0u);
        ASSERT_GE(mw->messages.size(), 1u);
        const auto& m = mw->messages[0];
        // The media reader's initiate has 0 at 536 and 2 at 544; a writer's has 4 and 1, the same
        // for both writers.
        int32_t kindAt536, startAt544;
        std::memcpy(&kindAt536, m.data() + 536, 4);
        std::memcpy(&startAt544, m.data() + 544, 4);
        EXPECT_EQ(kindAt536, 4);
        EXPECT_EQ(startAt544, 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 16), 512), std::string(512, 'C'));
        // The file name is joined to the target path, which already ends in a slash: "/copies/"
        // and "LOAD_COPY".
        EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 557), "/copies/LOAD_COPY");
    }
    // No media writer confirmed: the media reader got only the terminate.
    const Seen* mr = seen("kvtlmr");
    ASSERT_NE(mr, nullptr);
    // The scripted writers read their messages and answer nothing, so the set-up must hold back
    // the media reader's initiate. The kind of each message is the word at offset 4.
    for (const auto& m : mr->messages) {
        int32_t kind;
        std::memcpy(&kind, m.data() + 4, 4);
        EXPECT_NE(kind, int32_t(sqluKind::SQLU_INITIATE_MSG));
    }
}

// A copy to a vendor library: each writer's initiate names the library
// where the media controller loads it from (+1077), "LOAD_COPY" as the
// object's file name (+1333), where the load-copy restore asks for it, and
// the library's session count (+528).
TEST_F(EduCreation, VendorCopyWritersGetTheLibraryAndTheLoadCopyFileName) {
    make(1, 1, 2);
    LoadBlocks& b = *blocks_;
    SQLU_COPY_TARGETS copy{};
    // For type 'O' the path field holds the name of the library, not a directory.
    copy.type = 'O';
    copy.sessions = 2;
    std::strcpy(copy.path, "kvttestvendor.dll");
    b.options.copy = &copy;
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    ASSERT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), 0);
    ASSERT_EQ(sqlulInitSetUp(&b.cacb, &b.req), 0);
    end();
    for (const char* name : {"kvtlmw0", "kvtlmw1"}) {
        const Seen* mw = seen(name);
        ASSERT_NE(mw, nullptr) << name;
        ASSERT_GE(mw->messages.size(), 1u);
        const auto& m = mw->messages[0];
        EXPECT_EQ(m[556], 'O');
        EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + SQLU_INIT_PART1_AT), "kvttestvendor.dll");
        EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + SQLU_INIT_PART2_AT), "LOAD_COPY");
        int32_t sessions = 0;
        std::memcpy(&sessions, m.data() + 528, 4);
        // Each writer is told the total of 2 sessions, not its own share.
        EXPECT_EQ(sessions, 2);
    }
}

TEST_F(EduCreation, MediaListsGrowByDoublingAndKeepTheirEntries) {
    LoadBlocks b({1, 1, 0}, false);
    // Makes an empty list whose entries follow its header in the same block. Entries are counted
    // at 260 bytes, the size for 'S'; a 'Q' list gets a new block with each append anyway.
    auto newList = [&](char type, int32_t cap) {
        void* block = nullptr;
        EXPECT_EQ(sqlogmblk(b.pool, sizeof(SQLU_MEDIA_LIST_HDR) + size_t(cap) * 260, SQLO_MEM_CLEAR, &block), 0);
        auto* h = static_cast<SQLU_MEDIA_LIST_HDR*>(block);
        h->type = type;
        h->count = 0;
        h->entries = reinterpret_cast<uint8_t*>(h + 1);
        return block;
    };
    // With a capacity of 4, the fifth append needs 5 entries and doubles the capacity to 8. The
    // list then lies in a new block, so the header must be taken from the list pointer after the
    // loop.
    void* list = newList('S', 4);
    int32_t cap = 4;
    for (int i = 0; i < 5; ++i) {
        char record[520] = {};
        std::snprintf(record, sizeof record, "/data/file%d.del", i);
        // The record's text starts at byte 0 and is stored at byte 4 of the entry, which is why
        // the check below reads at + 4.
        ASSERT_EQ(sqluuAddMediaEntry(record, &list, &cap, i + 1, b.pool), 0);
    }
    auto* h = static_cast<SQLU_MEDIA_LIST_HDR*>(list);
    EXPECT_EQ(cap, 8);
    ASSERT_EQ(h->count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string(reinterpret_cast<char*>(h->entries + size_t(i) * 260 + 4)),
                  "/data/file" + std::to_string(i) + ".del");
    // A growth that cannot be made leaves the list as it was.
    const char other[520] = "x";
    // Entries 6 to 8 fill the capacity without a new block, so the next append is the one that has
    // to allocate.
    for (int i = 5; i < 8; ++i) ASSERT_EQ(sqluuAddMediaEntry(other, &list, &cap, i + 1, b.pool), 0);
    // The ninth entry would double the capacity to 16. The allocation comes before any change to
    // the list, so its failure must leave capacity 8 and count 8.
    kvtFaultFailAllocation(1, b.pool, 0);
    EXPECT_EQ(sqluuAddMediaEntry(other, &list, &cap, 9, b.pool), -3011);
    kvtFaultReset();
    EXPECT_EQ(cap, 8);
    EXPECT_EQ(static_cast<SQLU_MEDIA_LIST_HDR*>(list)->count, 8);
    // A statement list holds one text, replaced by each append.
    void* q = newList('Q', 1);
    int32_t qcap = 1;
    const char first[520] = "SELECT 1", second[520] = "SELECT 22";
    ASSERT_EQ(sqluuAddMediaEntry(first, &q, &qcap, 1, b.pool), 0);
    // Although 2 entries are asked for and the capacity is 1, nothing is doubled: a 'Q' list is
    // handled before the capacity is looked at, and the new text takes the place of the old.
    ASSERT_EQ(sqluuAddMediaEntry(second, &q, &qcap, 2, b.pool), 0);
    auto* qh = static_cast<SQLU_MEDIA_LIST_HDR*>(q);
    EXPECT_EQ(qh->count, 1);
    uint32_t length = 0;
    std::memcpy(&length, qh->entries, 4);
    // The stored text has its length in the first 4 bytes, 9 for "SELECT 22", and the terminator
    // after it is not counted.
    EXPECT_EQ(length, 9u);
    EXPECT_STREQ(reinterpret_cast<char*>(qh->entries + 4), "SELECT 22");
}

TEST_F(EduCreation, StatementNamesLongerThan69AreCut) {
    const std::string s69(69, 'x'), s70(70, 'y');
    // The limit from both sides: 69 characters stay as they are, while 70 are cut to 66 plus three
    // dots, which makes 69 again.
    for (const std::string& text : {s69, s70}) {
        SQLU_MEDIA_LIST media{};
        media.mediaType = 'Q';
        media.entries = text.data();
        media.statementLength = int32_t(text.size());
        char name[SQLU_INIT_MEDIA_NAME_SIZE];
        sqlulGetMediaName(&media, 0, name);
        EXPECT_EQ(std::string(name), text.size() > 69 ? std::string(66, 'y') + "..." : text);
    }
}

TEST_F(EduCreation, AThirdBufferManipulatorThatCannotStartLeavesTwoAndTheEndCleansUp) {
    make(1, 3, 0);
    LoadBlocks& b = *blocks_;
    ASSERT_EQ(sqlulInitEDUSync(&b.cacb), 0);
    const uint64_t used = b.poolUsed();
    (void)used;
    // One formatter, the media reader, then the buffer manipulators: the fifth spawn.
    ASSERT_EQ(kvtFaultSet("spawn:5"), 0);
    EXPECT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), -2043);
    EXPECT_EQ(b.table.activeBMs, 2);
    // Counts the EDUs that did start: the formatter, the media reader and two buffer manipulators.
    // The failed one keeps eduId 0.
    EXPECT_EQ(b.table.numEDUsSpawned, 4);
    EXPECT_EQ(b.table.pBMEDU[2].eduId, 0u);
    EXPECT_EQ(b.ca.sqlcode, -2043);
    // The common end must also work on a creation that stopped midway: it stops the four running
    // EDUs and leaves no queue behind.
    end();
    EXPECT_EQ(Script::get().seen.size(), 4u);
}

TEST_F(EduCreation, AFailedQueueCreationGivesTheCreateTokenAndBothDumps) {
    // Set up before the blocks are made, so it is in place when the failing creation writes its
    // dumps.
    datautiltest::DiagCapture diag;
    make(2, 1, 0);
    LoadBlocks& b = *blocks_;
    // The third queue cannot be made, so the creation stops with some queues present and others
    // not.
    ASSERT_EQ(kvtFaultSet("qcreate:3"), 0);
    EXPECT_EQ(sqlulCreateQAndEDU(&b.cacb, &b.req), -2044);
    EXPECT_EQ(b.ca.sqlcode, -2044);
    EXPECT_EQ(std::string(b.ca.sqlerrmc, size_t(b.ca.sqlerrml)), "1");
    const std::string log = diag.all();
    EXPECT_NE(log.find("commacb"), std::string::npos);
    EXPECT_NE(log.find("loadacb"), std::string::npos);
    // Queues are made before EDUs, so no thread exists when a queue fails.
    EXPECT_EQ(b.table.numEDUsSpawned, 0);
    // sqlulInitEDUSync was not called in this test, so the end also shows that ending
    // synchronisation sets that were not made gives 0.
    end();
}

// The table-scan start: the table scanner always; the long-field and LOB
// scanners only for a RESTART with a load copy of a table that has such
// columns, and never with the scanner-only flag; the first spawn that
// fails ends the start with -2043.
class TableScanEdu : public EduCreation {
protected:
    // In mode, a blank stands for a RESTART and 'I' for another kind of load. names lists the
    // scanners that must start; start() does not use it, nor scannerOnly, which the test hands to
    // sqlulTSC itself.
    struct Case {
        const char* what;
        int32_t scannerOnly;
        char mode;
        bool copy;
        uint16_t longs, lobs;
        std::vector<std::string> names;
    };
    void start(const Case& c) {
        make(1, 1, 0);
        LoadBlocks& b = *blocks_;
        // The queues and the agent's entry are made one by one instead of through
        // sqlulCreateQAndEDU, so nothing is spawned yet and the first spawn of the test is the
        // table scanner.
        ASSERT_EQ(sqluAllocQAndEduInfo(&b.cacb), 0);
        ASSERT_EQ(sqlulCreateQueues(&b.cacb), 0);
        ASSERT_EQ(sqluSetupAgentInfo(&b.cacb), 0);
        // Cleared for each case, since the fixture's descriptor is used again and would keep the
        // column counts of the case before.
        tcb_ = SQLD_TCB{};
        tcb_.longColumnCount = c.longs;
        tcb_.lobColumnCount = c.lobs;
        b.cacb.tableTCB = &tcb_;
        b.acb.loadMode = c.mode;
        b.options.copy = c.copy ? &copy_ : nullptr;
    }
    SQLD_TCB tcb_{};
    SQLU_COPY_TARGETS copy_{};
};

TEST_F(TableScanEdu, WhichScannersStart) {
    const std::vector<std::string> all = {"kvtltsc", "kvtlfs", "kvtlbs"};
    // The first two rows differ in the flag alone: 2 long-field and 2 LOB columns start all three
    // scanners without it and just the table scanner with it. Each later row takes away one of the
    // other conditions.
    const Case cases[] = {
        {"the scanner-only flag", 1, ' ', true, 2, 2, {"kvtltsc"}},
        {"a RESTART with a copy", 0, ' ', true, 2, 2, all},
        {"not a RESTART", 0, 'I', true, 2, 2, {"kvtltsc"}},
        {"without a copy", 0, ' ', false, 2, 2, {"kvtltsc"}},
        {"LOB columns only", 0, ' ', true, 0, 1, {"kvtltsc", "kvtlbs"}},
        {"long-field columns only", 0, ' ', true, 1, 0, {"kvtltsc", "kvtlfs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script::get().seen.clear();
        start(c);
        LoadBlocks& b = *blocks_;
        squeduinfo& t = b.table;
        ASSERT_EQ(sqlulTSC(&b.cacb, 0, c.scannerOnly), 0);
        EXPECT_EQ(b.ca.sqlcode, 0);
        EXPECT_EQ(t.numEDUsSpawned, int32_t(c.names.size()));
        // Filled after sqlulTSC because the active counts are copied by value; taken earlier, they
        // would not show the start.
        const struct {
            SQLU_LOAD_EDU_ENTRY* entry;
            int32_t active, type;
            const char* name;
            uint32_t eduClass;
        } scanners[] = {{t.pTscEDU, t.tscActive, SQLU_EDU_TSCAN, "kvtltsc", 36},
                        {t.pFsEDU, t.lfsActive, SQLU_EDU_LFSCAN, "kvtlfs", 39},
                        {t.pBsEDU, t.lbsActive, SQLU_EDU_LBSCAN, "kvtlbs", 40}};
        for (const auto& s : scanners) {
            // An expected scanner must be active with an EDU id, and one that is not expected must
            // have neither.
            const bool wanted = std::find(c.names.begin(), c.names.end(), s.name) != c.names.end();
            EXPECT_EQ(s.active, wanted ? 1 : 0) << s.name;
            EXPECT_EQ(s.entry->eduId != 0, wanted) << s.name;
            if (wanted) {
                EXPECT_EQ(s.entry->queue->type, s.type) << s.name;
                EXPECT_EQ(s.entry->queue->state, SQLU_QSTATE_USABLE) << s.name;
            }
        }
        end();
        std::vector<std::string> names;
        for (const Seen& s : Script::get().seen) {
            names.push_back(s.name);
            for (const auto& w : scanners)
                if (s.name == w.name) {
                    EXPECT_EQ(s.attrs.stackWord, 51200u) << s.name;
                    EXPECT_EQ(s.attrs.secondWord, 978710u) << s.name;
                    EXPECT_EQ(s.attrs.flagWord, 1u) << s.name;
                    EXPECT_EQ(s.attrs.eduClass, w.eduClass) << s.name;
                }
        }
        // The scanners enter the log as they end, in no fixed order, so both lists are sorted
        // before they are compared.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        blocks_.reset();
    }
}

// The table scanner's EDU block leads to its parameter block in the load
// block: the table's data object, the load's queue names, sender kind 2,
// the transfer buffers' size and the last page to read, which a request
// of 0 makes the last page the table had when the load began.
TEST_F(TableScanEdu, TheScannerGetsItsParameterBlockWithTheScanLimit) {
    // A request of 0 with 120 pages gives 119, because pages count from 0; with a single page it
    // gives 0. A request of 40 is taken as it is, although the table has 120 pages.
    const struct {
        int32_t requested;
        uint32_t pagesAtStart, limit;
    } cases[] = {{0, 120, 119}, {0, 1, 0}, {40, 120, 40}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.requested);
        Script::get().seen.clear();
        start({"the scanner only", 1, 'I', false, 0, 0, {"kvtltsc"}});
        LoadBlocks& b = *blocks_;
        b.acb.startPage = k.pagesAtStart;
        // Set by hand because sqlulInitSetUp does not run here. It has to be in place before
        // sqlulTSC, which puts the size into the parameter block.
        b.cacb.tbufSize = 65536;
        tcb_.tableId = 7;
        ASSERT_EQ(sqlulTSC(&b.cacb, k.requested, 1), 0);
        end();
        ASSERT_EQ(Script::get().seen.size(), 1u);
        // The context leads into the load block itself, not to a copy, so it can still be read
        // after the EDU has ended and until the blocks are released.
        const SQLU_TSC_PARMS* p = static_cast<const SQLU_TSC_PARMS*>(Script::get().seen[0].parms.context);
        ASSERT_EQ(p, &b.acb.tscParm);
        EXPECT_EQ(p->scanLimit, k.limit);
        EXPECT_EQ(p->object, &tcb_.dataObject);
        EXPECT_STREQ(p->freeQName, b.table.freeQ->name);
        EXPECT_STREQ(p->outputQName, b.table.ridScanQ->name);
        EXPECT_STREQ(p->agentQName, b.table.pAgentEDU->queue->name);
        EXPECT_EQ(p->senderKind, 2);
        EXPECT_EQ(p->bufferSize, 65536);
        EXPECT_EQ(p->tableWord, 7u);
        EXPECT_EQ(p->status, b.acb.scannerStatus[0]);
        EXPECT_EQ(p->common, &b.cacb);
        blocks_.reset();
    }
}

TEST_F(TableScanEdu, AFailedSpawnEndsTheStartWithMinus2043) {
    const Case withAll{"a RESTART with a copy", 0, ' ', true, 1, 1, {}};
    // The first spawn (the table scanner) fails; then the second (the long-field scanner).
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        Script::get().seen.clear();
        // Clears the fault of the round before, so that it cannot strike in this one. The new
        // fault is set after start(), which spawns nothing.
        kvtFaultReset();
        start(withAll);
        LoadBlocks& b = *blocks_;
        squeduinfo& t = b.table;
        ASSERT_EQ(kvtFaultSet(("spawn:" + std::to_string(failing)).c_str()), 0);
        // The flag is 0 here: with the scanner-only flag there would be no second spawn to fail.
        EXPECT_EQ(sqlulTSC(&b.cacb, 0, 0), -2043);
        EXPECT_EQ(b.ca.sqlcode, -2043);
        EXPECT_EQ(b.ca.sqlerrml, 0) << "no tokens";
        SQLU_LOAD_EDU_ENTRY* failed = failing == 1 ? t.pTscEDU : t.pFsEDU;
        EXPECT_EQ(failed->queue->state, SQLU_QSTATE_FAILED);
        EXPECT_EQ(failed->eduId, 0u);
        // When the second spawn fails, the table scanner that is already running stays active, and
        // end() stops it like any other EDU.
        EXPECT_EQ(t.tscActive, failing == 1 ? 0 : 1);
        EXPECT_EQ(t.lfsActive, 0);
        EXPECT_EQ(t.lbsActive, 0) << "the first failure ends the start";
        EXPECT_EQ(t.pBsEDU->eduId, 0u);
        EXPECT_EQ(t.numEDUsSpawned, failing - 1);
        end();
        // Only the scanners started before the failure ran and ended: none in the first round, the
        // table scanner in the second.
        EXPECT_EQ(Script::get().seen.size(), size_t(failing - 1));
        blocks_.reset();
    }
}

}  // namespace
