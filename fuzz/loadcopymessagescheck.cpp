/*
 * Builds a small load copy restore run without threads, hands it one message made from the input
 * and tests the answer and the run's bounds afterwards. fixedLccb gives the control block, and
 * Fixture wraps it in a restart state with queues, children and a table-space list.
 * checkLoadCopyMessageInput then sets the sender's previous kind, writes the message head over the
 * input bytes and calls the handler directly, without going through a queue. The run hangs off the
 * state and is released through the state's own free routine when the fixture ends.
 */
#include "loadcopymessagescheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "imageformat.h"
#include "loadcopyrun.h"
#include "sqld.h"
#include "sqlp.h"
#include "sqlubagt.h"

namespace {

// These ids tie a message to a child: the fixture stores them in the children, and the check puts
// one of them in the message head.
constexpr uint32_t kBufMan = 9003, kReaderOne = 9004, kReaderTwo = 9005;

// The control block: one table space (pool 2), two 'L' media.
std::vector<uint8_t> fixedLccb() {
    // Everything not set below stays zero, which also ends the names and paths, as they are copied
    // without a terminator. Each medium's entry takes 220 bytes, so the second path starts 220
    // after the first.
    std::vector<uint8_t> b(SQLUD_LCCB_ENTRIES_AT + 2 * 220 + 8, 0);
    b[SQLUD_LCCB_POOL_COUNT_AT] = 1;
    b[SQLUD_LCCB_POOLS_AT] = 2;
    // The stored length leaves out the fixed head, so it has to follow any change to the size of
    // the vector.
    const uint32_t variable = uint32_t(b.size() - SQLUD_LCCB_HEAD);
    std::memcpy(b.data() + SQLUD_LCCB_LENGTH_AT, &variable, 4);
    std::memcpy(b.data() + SQLUD_LCCB_SCHEMA_AT, "APP", 3);
    std::memcpy(b.data() + SQLUD_LCCB_TABLE_AT, "LOADED", 6);
    sqluMediaHeaderFields f;
    std::strcpy(f.timestamp, "20261230010203");
    std::strcpy(f.database, "SAMPLE");
    std::strcpy(f.instance, "KVTINST");
    f.identity = 0x5EED0001;
    SQLU_MEDIA_HEADER h{};
    sqluPutMediaHeader(f, h);
    std::memcpy(b.data() + SQLUD_LCCB_HEADER_AT, h.bytes, SQLUD_LCCB_HEADER_SIZE);
    b[SQLUD_LCCB_MEDIA_TYPE_AT] = 'L';
    b[SQLUD_LCCB_MEDIA_COUNT_AT] = 2;
    std::memcpy(b.data() + SQLUD_LCCB_ENTRIES_AT, "/copies/one", 11);
    std::memcpy(b.data() + SQLUD_LCCB_ENTRIES_AT + 220, "/copies/two", 11);
    return b;
}

// A run as the set-up leaves it: the list with its queues, the three
// children, the media of the block; no thread behind any entry.
struct Fixture {
    // state keeps a raw pointer into this vector, so it must not be resized after the constructor
    // has run.
    std::vector<uint8_t> lccb = fixedLccb();
    SQLP_LRSCB state{};
    SQLU_BAGT_CB* block = nullptr;
    bool made = false;

    // made turns true only at the end, so a run that could not be built or queues that could not
    // be created leave it false and the caller can tell.
    Fixture(uint32_t agentState) {
        state.lccb = lccb.data();
        state.lccbLength = uint32_t(lccb.size());
        state.agentState = agentState;
        state.sessions = 2;
        state.readersStarted = 1;
        state.buffers = 4;
        SQLUD_CPY_RUN* run = sqludCpyRunOf(&state);
        if (!run) return;
        block = new SQLU_BAGT_CB();
        block->rst.pools = new SQLU_POOL_LIST_ENTRY[1]();
        // The same pool id 2 as in the control block, so the two agree on the one table space.
        block->rst.pools[0].poolId = 2;
        block->rst.poolCount = 1;
        state.restoreAgent = block;
        run->agentBlock = block;
        run->choice = sqludCpyChooseMedia(lccb.data(), 2, "");
        run->sequences.assign(SQLUD_CPY_SEQ_GROWTH, 0);
        run->eduCount = 6;
        // Six entries, to match eduCount and the six children: the last three places are the
        // buffer manipulator and the two readers.
        run->edus.reset(new SQLU_EDU_ENTRY[6]);
        if (sqluCreateQueueSet(run->edus.get(), 1, 2, 1) != 0) return;
        run->queuesMade = 1;
        run->children.assign(6, SQLUD_CPY_CHILD{});
        run->saves.assign(3, SQLUD_CPY_SAVE_AREA{});
        const uint32_t ids[] = {kBufMan, kReaderOne, kReaderTwo};
        // The child at 3 + i gets the id at i, and its session number is i too: 0 for the buffer
        // manipulator, 1 and 2 for the readers. The check relies on this layout to find a sender's
        // child.
        for (uint32_t i = 0; i < 3; ++i) {
            SQLUD_CPY_CHILD& c = run->children[3 + i];
            c.eduId = ids[i];
            c.kind = i == 0 ? SQLUD_CHILD_BUFMAN : SQLUD_CHILD_READER;
            c.state = SQLUD_CHILD_ACTIVE;
            c.session = int32_t(i);
            c.mediaType = 'L';
        }
        made = true;
    }
    // Frees the run while the control block still exists, because members are destroyed only after
    // this body. Both pointers are tested, as the constructor may have returned before there was a
    // run.
    ~Fixture() {
        if (state.copyRun && state.copyRunFree) state.copyRunFree(state.copyRun);
    }
};

// The full list of accepted answers; a new result code of the handlers has to be added here or the
// check reports it.
bool knownResult(int32_t rc) {
    static constexpr int32_t kResults[] = {0,
                                           SQLUD_CPY_RC_BM_WARNING,
                                           SQLUD_CPY_RC_CLASS3,
                                           SQLUD_CPY_RC_RECOVERABLE,
                                           SQLUD_CPY_RC_WARNING,
                                           SQLUD_CPY_RC_SENDER,
                                           SQLUD_CPY_RC_MEDIA_TYPE,
                                           SQLUD_CPY_RC_BM_ERROR,
                                           SQLUD_CPY_RC_CHILD_ERROR,
                                           SQLUD_CPY_RC_POOL_LSN,
                                           SQLUD_CPY_RC_QUEUE,
                                           SQLUD_CPY_RC_FAILED};
    for (int32_t r : kResults)
        if (r == rc) return true;
    return false;
}

}  // namespace

LoadCopyMessageCheck checkLoadCopyMessageInput(const std::uint8_t* data, std::size_t size) {
    LoadCopyMessageCheck r;
    // Four bytes are the picks; an input of exactly four gives a message that is only a head.
    if (size < 4) return r;
    static constexpr uint32_t kStates[] = {SQLUD_CPY_FIRST_READER, SQLUD_CPY_RESTORING, SQLUD_CPY_RESTORED,
                                           SQLUD_CPY_SET_UP};
    Fixture f(kStates[data[1] % 4]);
    // Reported as a failure, unlike an input that is too short, because the fixture does not
    // depend on the input beyond the agent state.
    if (!f.made) {
        r.failure = "the fixture's queues could not be made";
        return r;
    }
    SQLUD_CPY_RUN* run = static_cast<SQLUD_CPY_RUN*>(f.state.copyRun);
    // The fourth id belongs to no child, so a first byte of 3 tests a message from an unknown
    // sender. That sender has no child whose previous kind could be set, hence the test below.
    const uint32_t senders[] = {kBufMan, kReaderOne, kReaderTwo, 4242};
    const uint32_t sender = senders[data[0] % 4];
    if (data[0] % 4 < 3) run->children[3 + data[0] % 4].lastKind = data[2] % 32;
    auto area = std::make_unique<uint8_t[]>(SQLUD_CPY_MESSAGE_AREA);
    std::memset(area.get(), 0, SQLUD_CPY_MESSAGE_AREA);
    // Cut so that head and body together never exceed the area; the rest of the area stays zero.
    const size_t body = std::min<size_t>(size - 4, SQLUD_CPY_MESSAGE_AREA - sizeof(SQLU_MSG_HEAD));
    std::memcpy(area.get() + sizeof(SQLU_MSG_HEAD), data + 4, body);
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area.get());
    // The head is written by the check and not taken from the input, so the length always agrees
    // with the bytes copied.
    head->length = uint32_t(sizeof(SQLU_MSG_HEAD) + body);
    head->kind = data[3] % 32;
    head->action = SQLU_ACTION_LOAD_COPY_RESTORE;
    head->sender = sender;
    r.kind = head->kind;
    SQLD_RECOV_INFO recovery{};
    r.result = sqludCpyHandleMessage(&f.state, nullptr, &recovery, area.get());
    // Only the first broken property is reported. The sequence count must stay below the table's
    // size, with zero allowed in any case, and the table may pass the media limit by at most one
    // growth step.
    if (!knownResult(r.result)) r.failure = "an answer the handlers do not give: " + std::to_string(r.result);
    else if (run->seqLength >= run->sequences.size() && run->seqLength != 0)
        r.failure = "a sequence count past the sequence table";
    else if (run->sequences.size() > size_t(KVT_IMG_MAX_MEDIA) + SQLUD_CPY_SEQ_GROWTH)
        r.failure = "a sequence table grown past the media an image can have";
    else if (f.state.bufferSize > (64u << 20)) r.failure = "a buffer size above 64 MB";
    else if (f.state.readersStarted > run->choice.media.count) r.failure = "more media started than entries";
    else if (f.block->rst.poolCount > 1) r.failure = "the table-space list grew";
    return r;
}
