// The agent's side of the media conversation against a scripted media
// reader EDU: moving to the next file, the end of the data to every
// formatter, the warnings, suspending for new media and the first header.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "LoadPipelineHarness.h"
#include "sectiontestclasses.h"
#include "sectiontestpool.h"
#include "sqluStatusSection.h"
#include "kvtclock.h"

namespace {

using looptest::Pipeline;
using looptest::Step;
using looptest::mediaType;
using looptest::warning;
using Counts = pipetest::LoadBlocks::Counts;

constexpr uint32_t kEnd = sqluKind::SQLU_END_OF_LOAD_MSG;

// A load whose input is `files` server files of type 'S'.
struct MediaLoad {
    explicit MediaLoad(int32_t files, Counts n = Counts{2, 1, 0}) : p(n), names(size_t(files) * 260, '\0') {
        for (int32_t i = 0; i < files; ++i) std::snprintf(&names[size_t(i) * 260], 256, "/data/input%d.del", int(i));
        SQLU_LOAD_OPTIONS& o = p.blocks.options;
        o.fileType = '1';
        o.media.mediaType = 'S';
        o.media.count = files;
        o.media.entries = names.data();
        p.blocks.table.numMR = 1;
        p.blocks.table.activeBMs = 0;  // no buffer manipulator runs: the reader's end ends the loop
        for (int32_t i = 0; i < n.formatters; ++i) {
            p.blocks.table.frmInQ[i].state = SQLU_QSTATE_USABLE;
            p.blocks.table.pFrmEDU[i].queue->state = SQLU_QSTATE_NOT_CREATED;  // no formatter runs
        }
    }
    Pipeline p;
    std::string names;
};

TEST(AgentMedia, TwoFilesOneReaderNextDeviceThenEndThenEndOfDataToEveryFormatter) {
    MediaLoad m(2);
    auto& reader = m.p.spawn(m.p.blocks.table.pMREDU, SQLU_EDU_MR,
                             {warning(99, 98), {Step::Expect, sqluKind::SQLU_NEW_DEVICE_MSG}, warning(98),
                              {Step::Expect, kEnd}, {Step::Send, kEnd}});
    EXPECT_EQ(m.p.poll(), 0);
    EXPECT_EQ(reader.kinds(), (std::vector<uint32_t>{sqluKind::SQLU_NEW_DEVICE_MSG, kEnd}));
    // The new device names index 1.
    int32_t device = -1;
    std::memcpy(&device, reader.bodies[0].data() + SQLU_INIT_DEVICE_AT, 4);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(m.p.blocks.table.pMREDU->lastWarning, 98);  // 99 acted on as its carried sqlcode
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(pipetest::LoadBlocks::take(&m.p.blocks.table.frmInQ[i]), int32_t(sqluKind::SQLU_END_OF_DATA_MSG));
    EXPECT_EQ(m.p.blocks.table.numMR, 0);
}

TEST(AgentMedia, ATapeRunningOutSuspendsAndTheNextHeaderSendsNoContinue) {
    MediaLoad m(1);
    SQLU_LOAD_EDU_ENTRY* mr = m.p.blocks.table.pMREDU;
    m.p.spawn(mr, SQLU_EDU_MR, {mediaType('T'), warning(98), {Step::Vanish}});
    EXPECT_EQ(m.p.poll(), SQLU_LOADRC_WAIT);
    const struct sqlca& ca = *m.p.blocks.cacb.pSqlca;
    EXPECT_EQ(ca.sqlcode, 3534);
    EXPECT_EQ(Pipeline::tokens(ca), std::string("2535\xFF/data/input0.del\xFF"));
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqlulRea");
    EXPECT_EQ(ca.sqlerrd[0], 2535);
    EXPECT_EQ(m.p.blocks.acb.resumeReason, SQLU_RESUME_REASON_WAITING);
    EXPECT_EQ(m.p.blocks.table.currentMediaReader, mr);
    // The resume: the reader's next header is taken without a continue.
    SQLU_MSG_AREA a;
    std::memset(&a, 0, sizeof a);
    sqlulMsgHeader(&a.head, 16 + 516, sqluKind::SQLU_MEDIA_HEADER_MSG, mr->eduId);
    const uint32_t before = pipetest::LoadBlocks::waiting(mr->queue);
    EXPECT_EQ(sqlulPrcMedHdrMsg(&m.p.blocks.cacb, mr, &a), 0);
    EXPECT_EQ(pipetest::LoadBlocks::waiting(mr->queue), before);
    EXPECT_EQ(m.p.blocks.acb.resumeReason, 0);
    // Without the resume, the first device's header gets its continue.
    EXPECT_EQ(sqlulPrcMedHdrMsg(&m.p.blocks.cacb, mr, &a), 0);
    EXPECT_EQ(pipetest::LoadBlocks::waiting(mr->queue), before + 1);
}

TEST(AgentMedia, Warning2031InState3RecordsMinus2062ThenMinus2035AndMovesOn) {
    MediaLoad m(2);
    m.p.blocks.req.action = 3;
    m.p.blocks.cacb.expectedMR = 1;  // not yet confirmed: the messages go to the file at once
    auto& reader = m.p.spawn(m.p.blocks.table.pMREDU, SQLU_EDU_MR,
                             {warning(2031), {Step::Expect, sqluKind::SQLU_NEW_DEVICE_MSG}, {Step::Send, kEnd}});
    EXPECT_EQ(m.p.poll(), 0);
    EXPECT_EQ(reader.kinds(), (std::vector<uint32_t>{sqluKind::SQLU_NEW_DEVICE_MSG}));
    // -2062 with "1" appended, then -2035 "-2062", then the next file's name (3109).
    const auto r = m.p.blocks.messages();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].sqlcode, -2062);
    EXPECT_EQ(Pipeline::tokens(r[0]), "\xFF" "1");
    EXPECT_EQ(r[1].sqlcode, -2035);
    EXPECT_EQ(Pipeline::tokens(r[1]), "-2062");
    EXPECT_EQ(r[2].sqlcode, 3109);
    EXPECT_EQ(Pipeline::tokens(r[2]), "/data/input1.del");
}

TEST(AgentMedia, TheFirstHeaderOfOwnBufferMediaIsChecked) {
    struct Case {
        uint16_t mark;
        int32_t kind;
        int32_t result;
    };
    for (const Case k : {Case{0x900, 5, 0}, Case{0x800, 5, -3517}, Case{0x900, 4, -3517}}) {
        MediaLoad m(1);
        m.p.blocks.options.fileType = 5;
        m.p.blocks.cacb.tbufSize = 0;
        SQLU_LOAD_EDU_ENTRY* mr = m.p.blocks.table.pMREDU;
        m.p.spawn(mr, SQLU_EDU_MR, {{Step::Expect, sqluKind::SQLU_TERMINATE_MSG}});
        SQLU_MSG_AREA a;
        std::memset(&a, 0, sizeof a);
        sqlulMsgHeader(&a.head, 16 + 516, sqluKind::SQLU_MEDIA_HEADER_MSG, mr->eduId);
        const int32_t size = 65536;
        uint16_t medium = 1;
        std::memcpy(a.bytes + 16 + 60, &k.mark, 2);
        std::memcpy(a.bytes + 16 + 476, &k.kind, 4);
        std::memcpy(a.bytes + 16 + 512, &size, 4);
        std::memcpy(a.bytes + 16 + 52, &medium, 2);
        EXPECT_EQ(sqlulPrcMedHdrMsg(&m.p.blocks.cacb, mr, &a), k.result);
        EXPECT_EQ(m.p.blocks.cacb.tbufSize, size);
        if (k.result != 0) {
            const auto r = m.p.blocks.messages();
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].sqlcode, -3517);
        } else {
            EXPECT_EQ(m.p.blocks.acb.mediaCheckIn[1], '3');
        }
    }
}

// A first media header of own-buffer media: mark 0x900, kind 5, the
// buffer size and the medium number.
Step firstHeader(int32_t size, uint16_t medium) {
    std::vector<uint8_t> body(516, 0);
    const uint16_t mark = 0x900;
    const int32_t kind = 5;
    std::memcpy(body.data() + 60, &mark, 2);
    std::memcpy(body.data() + 476, &kind, 4);
    std::memcpy(body.data() + 512, &size, 4);
    std::memcpy(body.data() + 52, &medium, 2);
    return Step{Step::Send, sqluKind::SQLU_MEDIA_HEADER_MSG, 0, body};
}

TEST(AgentMedia, AMediaTypeBeforeTheFirstHeaderIsTakenAfterItThroughTheSetUp) {
    MediaLoad m(1, Counts{1, 1, 0});
    Pipeline& p = m.p;
    squeduinfo& t = p.blocks.table;
    p.blocks.options.fileType = 5;  // own-buffer media: the size comes with the first header
    p.blocks.options.dataBufferPages = 1;
    p.blocks.cacb.tbufSize = 0;
    p.blocks.cacb.expectedMR = 1;   // the reader's media type confirms its media
    auto& reader = p.spawn(t.pMREDU, SQLU_EDU_MR,
                           {{Step::Expect, sqluKind::SQLU_INITIATE_MSG}, mediaType('S'), firstHeader(4096, 1),
                            {Step::Expect, sqluKind::SQLU_CONTINUE_MSG}, {Step::Send, kEnd}});
    // The set-up starts the reader and waits for its header; the media type
    // that came first is kept.
    ASSERT_EQ(sqlulInitSetUp(&p.blocks.cacb, &p.blocks.req), 0);
    EXPECT_EQ(p.blocks.cacb.tbufSize, 4096);
    EXPECT_EQ(p.blocks.req.action, 0);
    EXPECT_GT(p.blocks.cacb.tbufRegistry.count, 0);
    ASSERT_NE(p.blocks.acb.earlyMsgs, nullptr);
    EXPECT_EQ(p.blocks.acb.earlyMsgs->area.head.kind, uint32_t(sqluKind::SQLU_MEDIA_TYPE_MSG));
    EXPECT_EQ(p.blocks.acb.mediaCheckIn[1], '3');
    // The main call takes it before the reader's end that is queued behind
    // it: the media are confirmed, so the end of data goes to the
    // formatter's input queue.
    EXPECT_EQ(p.poll(), 0);
    EXPECT_EQ(p.blocks.acb.earlyMsgs, nullptr);
    EXPECT_EQ(p.blocks.cacb.confirmedMR, 1);
    EXPECT_EQ(t.pMREDU->mediaType, 'S');
    EXPECT_EQ(pipetest::LoadBlocks::take(&t.frmInQ[0]), int32_t(sqluKind::SQLU_END_OF_DATA_MSG));
    EXPECT_EQ(reader.kinds(), (std::vector<uint32_t>{sqluKind::SQLU_INITIATE_MSG, sqluKind::SQLU_CONTINUE_MSG}));
    int32_t start = 0;
    std::memcpy(&start, reader.bodies[0].data() + SQLU_INIT_START_VALUE_AT, 4);
    EXPECT_EQ(start, 3);
}

TEST(AgentMedia, ANextDeviceCallMovesTheSuspendedReaderToItsNextDevice) {
    MediaLoad m(2);
    Pipeline& p = m.p;
    SQLU_LOAD_EDU_ENTRY* mr = p.blocks.table.pMREDU;
    // The tape must be changed; after the call that continues with the next
    // device, the second tape must be changed too.
    auto& reader = p.spawn(mr, SQLU_EDU_MR,
                           {mediaType('T'), warning(2031), {Step::Expect, sqluKind::SQLU_NEW_DEVICE_MSG},
                            warning(2031), {Step::Expect, sqluKind::SQLU_TERMINATE_MSG}});
    EXPECT_EQ(p.poll(), SQLU_LOADRC_WAIT);
    EXPECT_EQ(p.blocks.req.action, SQLU_AGENT_STATE_LEAVE);
    // Load control calls again with action 9; the common area stays attached.
    sqlu_loadapi_load_cb lca{};
    lca.commonArea = &p.blocks.cacb;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    ASSERT_NE(sd, nullptr);
    void* keep = sd->loadControl;
    sd->loadControl = &lca;
    p.blocks.req.action = SQLU_ACTION_NEXT_DEVICE;
    p.blocks.req.previousAction = 0;
    SQLU_LOAD_REQUEST request{};
    struct sqlca ca;
    sqloinca(&ca);
    int32_t loadRc = -1;
    (void)sqluvload("KVTOWNER", "STAFF", nullptr, nullptr, nullptr, nullptr, nullptr, 'I', &request, &p.blocks.req,
                    &ca, &loadRc);
    sd->loadControl = keep;
    EXPECT_EQ(loadRc, SQLU_LOADRC_WAIT);
    EXPECT_EQ(lca.commonArea, &p.blocks.cacb);  // still suspended, still attached
    EXPECT_EQ(p.blocks.cacb.pSqlca, &ca);        // the EDUs report into this call's sqlca
    EXPECT_EQ(ca.sqlcode, 3534);
    EXPECT_EQ(Pipeline::tokens(ca), std::string("2031\xFF/data/input1.del\xFF"));
    EXPECT_EQ(mr->deviceIndex, 1);
    std::vector<uint32_t> kinds;
    for (int i = 0; i < 6000 && (kinds = reader.kinds()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(kinds, (std::vector<uint32_t>{sqluKind::SQLU_NEW_DEVICE_MSG}));
    int32_t device = -1;
    std::memcpy(&device, reader.bodies[0].data() + SQLU_INIT_DEVICE_AT, 4);
    EXPECT_EQ(device, 1);
    p.blocks.cacb.pSqlca = &p.blocks.ca;
}

TEST(AgentMedia, TheStatusSectionSendsItsFlagWordThenItsNumber) {
    SectionPool p;
    const uint64_t before = p.used();
    struct Case {
        int32_t flags;
        int32_t number;
    };
    for (const Case k : {Case{0, -1}, Case{5, 42}}) {
        sqluStatusSection* s = nullptr;
        ASSERT_EQ(sqluCreateChild(p.pool, &s), 0);
        if (k.flags) {
            s->flags = k.flags;
            s->number = k.number;
        } else {
            EXPECT_EQ(s->flags, 0);  // the empty section of the port reply
            EXPECT_EQ(s->number, -1);
        }
        sectiontest::MemoryChannel ch;
        ASSERT_EQ(s->transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
        const std::vector<unsigned char> bytes = ch.flat();
        ASSERT_EQ(bytes.size(), 8u);
        int32_t words[2];
        std::memcpy(words, bytes.data(), 8);
        EXPECT_EQ(words[0], k.flags);
        EXPECT_EQ(words[1], k.number);
        // And back into a fresh one.
        sqluStatusSection* copy = nullptr;
        ASSERT_EQ(sqluCreateChild(p.pool, &copy), 0);
        ASSERT_EQ(copy->unpack(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(copy->flags, k.flags);
        EXPECT_EQ(copy->number, k.number);
        for (sqluStatusSection* x : {s, copy}) {
            EXPECT_EQ(x->term(), 0);
            (void)sqlofmblkEx(x);
        }
    }
    EXPECT_EQ(p.used(), before);
}

TEST(AgentMedia, AMediumNumberOutsideTheCheckInStringIsRefused) {
    MediaLoad m(1);
    sqlucacb* c = &m.p.blocks.cacb;
    EXPECT_EQ(sqlulMChkIn(1, 0, c), -1);
    EXPECT_EQ(sqlulMChkIn(1, 1001, c), -1);
    // Mode 2 changes nothing and answers 0 while the number of media is unknown.
    EXPECT_EQ(sqlulMChkIn(2, 5, c), 0);
    EXPECT_EQ(m.p.blocks.acb.mediaCheckIn[5], '\0');
    EXPECT_EQ(sqlulMChkIn(1, 1, c), 0);
    m.p.blocks.acb.tailInfo = 2;
    EXPECT_EQ(sqlulMChkIn(2, 0, c), 0);
    EXPECT_EQ(sqlulMChkIn(1, 2, c), 1);
}

}  // namespace
