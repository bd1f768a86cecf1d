// The load-copy restore's messages: one read of the agent queue, the
// sender found and its message kept in its save area, then handled by the
// sender's kind. A media reader's header must be the copy's (node,
// instance, seed, image type); the end of a medium asks for the next one
// or ends the reader; the buffer manipulator's write failures put the
// table space aside. The restore's loop reads until every sequence is
// seen, every buffer is back, the queue is quiet and no reader is active.
#include <cstdio>
#include <cstring>

#include "loadcopyrun.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFn = 2473;
// Once no reader is active only the buffers' return is awaited, and it
// comes without a message: the queue is looked at every 10 ms.
constexpr int32_t kReadTimeout = 10;
constexpr uint32_t kQuietPauseMs = 10;
constexpr int32_t kMismatch = -2532;
constexpr uint32_t kArea = SQLUD_CPY_MESSAGE_AREA;
constexpr int32_t kAllDone = 15;

// Both codes mean that nothing arrived in time. The caller treats them as an uneventful pass,
// while other nonzero codes end the restore.
bool timedOut(int rc) { return rc == int(SQLO_QUEUE_EMPTY) || rc == int(SQLO_TIMED_OUT); }

// Views the raw message area as one message type. The area must be aligned for T and large enough
// for it; sqludCpyReadOne provides this with an 8-aligned buffer of kArea bytes.
template <typename T>
const T& as(const uint8_t* area) {
    return *reinterpret_cast<const T*>(area);
}

void item(const char* label, const void* data, size_t n) {
    (void)sqlt_logerr_data(label, data, n, SQLT_LEVEL_ERROR);
}

bool inReadingState(uint32_t state) { return state == SQLUD_CPY_FIRST_READER || state == SQLUD_CPY_RESTORING; }

// Makes index n usable in the sequence table. resize keeps the marks already set and gives new
// places 0, that is, not seen.
void growSequences(SQLUD_CPY_RUN* run, uint32_t n) {
    if (n < run->sequences.size()) return;
    // Rounds up to a multiple strictly above n, since n itself is used as an index. An n equal to
    // SQLUD_CPY_SEQ_GROWTH therefore gives twice that size, not the same size again.
    const size_t size = (size_t(n) / SQLUD_CPY_SEQ_GROWTH + 1) * SQLUD_CPY_SEQ_GROWTH;
    run->sequences.resize(size, 0);
}

// The save area is a ring: once its slots are full, the next message overwrites the oldest one.
void keep(SQLUD_CPY_RUN* run, uint32_t entry, const uint8_t* area, uint32_t agentState) {
    // Entry 3, the buffer manipulator, uses save area 0; the readers follow, so entry 4 uses area
    // 1 and entry 5 area 2.
    const uint32_t index = entry == 3 ? 0 : entry - 3;
    // A child without a save area just goes unrecorded; its message is still handled by the
    // caller.
    if (index >= run->saves.size()) return;
    SQLUD_CPY_SAVE_AREA& a = run->saves[index];
    SQLUD_CPY_SAVE_SLOT& slot = a.slots[a.next];
    const auto& head = as<SQLU_MSG_HEAD>(area);
    slot.kind = head.kind;
    std::memcpy(slot.values, area + 16, sizeof slot.values);
    slot.agentState = agentState;
    (void)sqlogmt(&slot.time);
    a.next = a.next == SQLUD_CPY_SAVE_SLOTS - 1 ? 0 : a.next + 1;
}

// The header of a medium against the copy's: node, instance (neither
// empty), database seed and image type.
int32_t checkHeader(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, const SQLU_MEDIA_HEADER_MSG& m) {
    sqluMediaHeaderFields log, input;
    SQLU_MEDIA_HEADER t{};
    std::memcpy(t.bytes, s->lccb + SQLUD_LCCB_HEADER_AT, SQLUD_LCCB_HEADER_SIZE);
    sqluGetMediaHeader(t, log);
    sqluGetMediaHeader(m.mediaHeader, input);
    // The emptiness tests matter because two empty instance names would otherwise compare as
    // equal. strncmp stops at the field's size, so a name that fills its field needs no
    // terminator.
    const bool same = log.node == input.node && log.instance[0] && input.instance[0] &&
                      std::strncmp(log.instance, input.instance, sizeof log.instance) == 0 &&
                      log.identity == input.identity && log.imageKind == input.imageKind;
    if (same) return 0;
    // All four pairs are logged, also those that agree, so the log shows both headers side by
    // side.
    item("logrec:dbnode", &log.node, sizeof log.node);
    item("input:dbnode", &input.node, sizeof input.node);
    item("logrec:kvtinstance", log.instance, strnlen(log.instance, sizeof log.instance));
    item("input:kvtinstance", input.instance, strnlen(input.instance, sizeof input.instance));
    item("logrec:db_seed", &log.identity, sizeof log.identity);
    item("input:db_seed", &input.identity, sizeof input.identity);
    item("logrec:backup_type", &log.imageKind, sizeof log.imageKind);
    item("input:backup_type", &input.imageKind, sizeof input.imageKind);
    run->errorCode = kMismatch;
    return SQLUD_CPY_RC_RECOVERABLE;
}

int32_t mediaHeader(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, uint32_t entry, const uint8_t* area,
                    sqle_agent_privatecb* agent) {
    const auto& m = as<SQLU_MEDIA_HEADER_MSG>(area);
    // This check comes before anything is stored, so a medium of another copy neither marks a
    // sequence nor sets the buffer size.
    if (int32_t rc = checkHeader(s, run, m)) return rc;
    const uint32_t sequence = sqluMediaU16(m.mediaHeader, KVT_IMG_media_sequence);
    // Sequences count from 1, so 0 is refused. The upper bound also limits how far growSequences
    // can enlarge the table for a value read from a medium.
    if (sequence == 0 || sequence > KVT_IMG_MAX_MEDIA) {
        run->errorCode = SQLUM_SEQ_MISMATCH;
        return SQLUD_CPY_RC_RECOVERABLE;
    }
    growSequences(run, sequence);
    // The table holds a mark, not a count: a medium read twice is still one sequence seen.
    run->sequences[sequence] = 1;
    // Only a header that arrives in the first reader's state sets the buffer size and the pools'
    // recovery LSN. Headers handled in the restoring state skip this block.
    if (s->agentState == SQLUD_CPY_FIRST_READER) {
        // The buffer size every reader and the manipulator use.
        if (m.bufferSize == 0 || m.bufferSize > (64u << 20)) {
            run->errorCode = SQLUM_BAD_HEADER;
            return SQLUD_CPY_RC_RECOVERABLE;
        }
        // A nonzero value here is what ends the loop in sqludCpyAwaitBufferSize.
        s->bufferSize = m.bufferSize;
        SQLP_LSN lsn{};
        std::memcpy(lsn.bytes, s->lccb + SQLUD_LCCB_LSN_AT, sizeof lsn.bytes);
        SQLB_GLOBALS* globals = agent && agent->database ? agent->database->globals : nullptr;
        // The clamp keeps the loop within SQLUD_LCCB_MAX_POOLS, whatever count the agent's control
        // block holds.
        const uint32_t pools = std::min<uint32_t>(sqludCpyAgentOf(s)->rst.poolCount, SQLUD_LCCB_MAX_POOLS);
        for (uint32_t i = 0; i < pools; ++i) {
            const uint16_t pool = uint16_t(sqludCpyAgentOf(s)->rst.pools[i].poolId);
            // The first pool that fails stops the loop and the reader gets no continue message;
            // pools handled before it have already been given the LSN.
            if (sqlbSetPoolRecoveryLSN(globals, pool, &lsn) != 0) {
                item("Pool id", &pool, sizeof pool);
                item("currentLsn", lsn.bytes, sizeof lsn.bytes);
                return SQLUD_CPY_RC_POOL_LSN;
            }
        }
    }
    // The header's sequence may be the last one missing when the tail, with the number of
    // sequences, came earlier from another reader.
    sqludCpyUpdateAllSeen(run);
    return sqludCpySendControl(s, entry, sqluKind::SQLU_CONTINUE_MSG, 7);
}

// A reader's warning: the end of a medium (classes 96-98) or a condition (99).
int32_t warning(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, uint32_t entry, const uint8_t* area, uint32_t previous) {
    const auto& m = as<SQLU_WARNING_MSG>(area);
    SQLUD_CPY_CHILD& c = run->children[entry];
    run->childCa = m.ca;
    run->warningClass = m.warningClass;
    const uint32_t state = s->agentState;
    if (m.warningClass == 99) {
        run->errorCode = 99;
        const int32_t code = m.ca.sqlcode;
        // The range covers -2068, -2069 and -2070. For the codes in this test the agent state
        // decides the result; other codes are recoverable in any state.
        const bool media = code == 2060 || (code <= -2068 && code >= -2070) || code == -2061 || code == -2036;
        if (!media) return SQLUD_CPY_RC_RECOVERABLE;
        return state == SQLUD_CPY_FIRST_READER ? SQLUD_CPY_RC_RECOVERABLE
               : state == SQLUD_CPY_RESTORING  ? SQLUD_CPY_RC_WARNING
                                               : SQLUD_CPY_RC_CLASS3;
    }
    run->errorCode = m.warningClass;
    if (state != SQLUD_CPY_RESTORING) return SQLUD_CPY_RC_CLASS3;
    if (m.warningClass == 97) {
        sqludCpyUpdateAllSeen(run);
        // With every sequence seen no further medium is needed, so the reader is parked. Otherwise
        // class 97 goes back to the caller, and no list entry is started here.
        if (run->allSeen) {
            c.state = SQLUD_CHILD_WAITING;
            return 0;
        }
        return previous == sqluKind::SQLU_MEDIA_TYPE_MSG ? SQLUD_CPY_RC_RECOVERABLE : SQLUD_CPY_RC_WARNING;
    }
    if (previous == sqluKind::SQLU_MEDIA_TYPE_MSG) return SQLUD_CPY_RC_RECOVERABLE;
    sqludCpyUpdateAllSeen(run);
    // The reader's device is done (the end of its file, or no file left on
    // a device of one file): the next entry of the list goes to it.
    if (s->readersStarted < run->choice.media.count && !run->allSeen) {
        // Both counters move before sqludCpyStartReader runs, so it sees the new entry as current.
        // With three locations and two started, the first reader to finish takes the third, and
        // the next one to finish falls through to waiting.
        ++s->readersStarted;
        ++run->currentEntry;
        return sqludCpyStartReader(s, entry, sqluKind::SQLU_NEW_DEVICE_MSG);
    }
    // A waiting reader no longer counts in anyReaderActive, which lets sqludCpyRestore reach its
    // end.
    c.state = SQLUD_CHILD_WAITING;
    return 0;
}

// Messages that only make sense while media are read give SQLUD_CPY_RC_CLASS3 in another agent
// state. End, error and warning messages are taken in any state, and a late tail is ignored.
int32_t readerMessage(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, uint32_t entry, const uint8_t* area, uint32_t previous,
                      sqle_agent_privatecb* agent) {
    SQLUD_CPY_CHILD& c = run->children[entry];
    const uint32_t kind = as<SQLU_MSG_HEAD>(area).kind;
    const bool reading = inReadingState(s->agentState);
    switch (kind) {
    case sqluKind::SQLU_END_OF_COPY_MSG:
        c.state = SQLUD_CHILD_ENDED;
        return 0;
    case sqluKind::SQLU_MEDIA_HEADER_MSG:
        if (!reading) return SQLUD_CPY_RC_CLASS3;
        return mediaHeader(s, run, entry, area, agent);
    case sqluKind::SQLU_PARMSOK_MSG:
        if (!reading) return SQLUD_CPY_RC_CLASS3;
        return sqludCpySendControl(s, entry, sqluKind::SQLU_CONTINUE_MSG, 7);
    case sqluKind::SQLU_MEDIA_TYPE_MSG:
        if (!reading) return SQLUD_CPY_RC_CLASS3;
        c.deviceType = as<SQLU_DEVICE_MSG>(area).deviceType;
        // A reader that has already ended must not be made active again, or anyReaderActive would
        // stay true and the restore would not finish.
        if (c.state != SQLUD_CHILD_ENDED && c.state != 3) {
            // The state changes only after the continue message went out, so a failed send does
            // not leave the reader marked active.
            if (sqludCpySendControl(s, entry, sqluKind::SQLU_CONTINUE_MSG, 7) != 0) return SQLUD_CPY_RC_QUEUE;
            c.state = SQLUD_CHILD_ACTIVE;
        }
        return 0;
    case sqluKind::SQLU_ERROR_MSG: {
        const auto& m = as<SQLU_ERROR_MSG>(area);
        run->childCa = m.ca;
        run->errorCode = m.condition;
        return SQLUD_CPY_RC_CHILD_ERROR;
    }
    case sqluKind::SQLU_WARNING_MSG:
        return warning(s, run, entry, area, previous);
    case sqluKind::SQLU_TAIL_MSG: {
        if (!reading) return 0;
        uint32_t count = 0;
        const auto& m = as<SQLU_TAIL_MSG>(area);
        // A tail that can't be read or names too many media is passed over: seqLength keeps its
        // value, and allSeen stays 0 until a usable tail has come.
        if (sqluGetTail(m.tail, sizeof m.tail, count) == 0 && count <= KVT_IMG_MAX_MEDIA) {
            growSequences(run, count);
            run->seqLength = count;
        }
        sqludCpyUpdateAllSeen(run);
        return 0;
    }
    default:
        return SQLUD_CPY_RC_QUEUE;
    }
}

// A write the buffer manipulator could not make: the table space is put
// aside and the manipulator goes on with the others.
int32_t bufManWriteFailure(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, const SQLU_ERROR_MSG& m, sqle_agent_privatecb* agent,
                           SQLD_RECOV_INFO* recovery) {
    // The message's reserved bytes carry the reason in bytes 0 to 3 and the table space number in
    // bytes 4 and 5; memcpy reads them without relying on alignment.
    uint32_t reason = 0;
    uint16_t pool = 0;
    std::memcpy(&reason, m.reserved, 4);
    std::memcpy(&pool, m.reserved + 4, 2);
    const bool access = (reason >= 0x8002002F && reason <= 0x80020032) || reason == 0x80020034 ||
                        reason == 0x80020036 || reason == 0x8002014D || reason == 0x8002014E;
    const bool quiet = reason == 0x80020033 || reason == 0x80020035 || reason == 0x80020037;
    // Both groups only record the table space with its reason; the quiet one does so without log
    // entries. Other reasons go through sqldHandleBadPool, and its failure ends the restore.
    if (access || quiet) {
        if (access) {
            item("Tablespace#", &pool, sizeof pool);
            item("access not allowed due to", &reason, sizeof reason);
        }
        if (recovery) (void)sqldRecordRecovInfo(agent, recovery, pool, 1, int32_t(reason));
    } else {
        if (sqldHandleBadPool(agent, pool, m.condition, recovery) != 0) {
            run->childCa = m.ca;
            return SQLUD_CPY_RC_BM_ERROR;
        }
        item("Tablespace#", &pool, sizeof pool);
        item("i/o error encountered", &reason, sizeof reason);
    }
    SQLU_BAGT_CB* cb = sqludCpyAgentOf(s);
    for (uint32_t i = 0; i < cb->rst.poolCount; ++i)
        if (uint16_t(cb->rst.pools[i].poolId) == pool) {
            // The last pool fills the gap, so the list stays dense but loses its order. With pools
            // 7, 8, 9 and 7 failing, the list becomes 9, 8 with a count of 2.
            cb->rst.pools[i] = cb->rst.pools[cb->rst.poolCount - 1];
            --cb->rst.poolCount;
            break;
        }
    return sqludCpySendControl(s, 3, sqluKind::SQLU_CONTINUE_MSG, 7);
}

int32_t bufManMessage(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, const uint8_t* area, sqle_agent_privatecb* agent,
                      SQLD_RECOV_INFO* recovery) {
    SQLUD_CPY_CHILD& c = run->children[3];
    switch (as<SQLU_MSG_HEAD>(area).kind) {
    case sqluKind::SQLU_WARNING_MSG:
        run->childCa = as<SQLU_WARNING_MSG>(area).ca;
        run->errorCode = run->childCa.sqlcode;
        return SQLUD_CPY_RC_BM_WARNING;
    case sqluKind::SQLU_ERROR_MSG: {
        const auto& m = as<SQLU_ERROR_MSG>(area);
        // Only these two conditions let the restore go on without the table space; other
        // manipulator errors end it.
        if (m.condition == -2544 || m.condition == -2025) return bufManWriteFailure(s, run, m, agent, recovery);
        run->childCa = m.ca;
        run->errorCode = m.condition;
        return SQLUD_CPY_RC_BM_ERROR;
    }
    case sqluKind::SQLU_INIT_COMP_MSG:
        if (s->agentState == SQLUD_CPY_RESTORED) return SQLUD_CPY_RC_BM_WARNING;
        return sqludCpySendControl(s, 3, sqluKind::SQLU_CONTINUE_MSG, 7);
    case sqluKind::SQLU_END_OF_COPY_MSG:
    case sqluKind::SQLU_END_OF_RESTORE_MSG:
        // A manipulator that never had its INITIATE ends as a restore's.
        c.state = SQLUD_CHILD_ENDED;
        return 0;
    default:
        return SQLUD_CPY_RC_QUEUE;
    }
}

// n starts at 0, so a call that stores no count reads as an empty queue.
uint32_t queued(SQLO_QUE_DESC* q) {
    uint32_t n = 0;
    (void)sqloqque(q, &n);
    return n;
}

bool anyReaderActive(const SQLUD_CPY_RUN* run) {
    // Readers start at entry 4. The manipulator at entry 3 is left out, since it stays active
    // while the readers are done.
    for (size_t i = 4; i < run->children.size(); ++i)
        if (run->children[i].state == SQLUD_CHILD_ACTIVE) return true;
    return false;
}

}  // namespace

void sqludCpyUpdateAllSeen(SQLUD_CPY_RUN* run) {
    // seqLength is 0 until a tail arrives, so allSeen can't be set before the number of media is
    // known. The size test keeps the loop below inside the table. With seqLength 3, places 1, 2
    // and 3 must be marked; place 0 is not looked at.
    bool all = run->seqLength > 0 && run->seqLength < run->sequences.size();
    for (uint32_t n = 1; all && n <= run->seqLength; ++n) all = run->sequences[n] == 1;
    run->allSeen = all ? 1 : 0;
}

// Returns 0 both for a handled message and for a timeout; callers tell them apart by lastTimedOut.
int32_t sqludCpyReadOne(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    alignas(8) uint8_t area[kArea];
    // Zeroing the area means that fields past the end of a short message don't hold stack remains.
    std::memset(area, 0, sizeof area);
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area);
    head->length = sizeof area;
    run->lastTimedOut = 0;
    const bool quiet = !anyReaderActive(run);
    const int rc = sqluReadMsg(&run->edus[0].queue.handle, head, 25, quiet ? 0 : kReadTimeout, nullptr);
    if (timedOut(rc)) {
        run->lastTimedOut = 1;
        if (quiet) sqlorest(kQuietPauseMs);
        return 0;
    }
    if (rc != 0) return SQLUD_CPY_RC_READ;
    return sqludCpyHandleMessage(s, agent, recovery, area);
}

int32_t sqludCpyHandleMessage(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery,
                              const uint8_t* area) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    const auto* head = reinterpret_cast<const SQLU_MSG_HEAD*>(area);
    // 0 can stand for "not found" because the search starts at 3. A sender outside the table is
    // refused before anything is stored.
    uint32_t entry = 0;
    for (uint32_t i = 3; i < run->eduCount && !entry; ++i)
        if (run->children[i].eduId == head->sender) entry = i;
    if (!entry) return SQLUD_CPY_RC_SENDER;
    // Saved before handling, so the slot shows the agent state in which the message arrived, and
    // messages that lead to an error are kept too.
    keep(run, entry, area, s->agentState);
    SQLUD_CPY_CHILD& c = run->children[entry];
    // Must be read before lastKind is overwritten, because warning decides by the message before
    // this one.
    const uint32_t previous = c.lastKind;
    c.lastKind = head->kind;
    run->lastChild = entry;
    const int32_t result = c.kind == SQLUD_CHILD_BUFMAN ? bufManMessage(s, run, area, agent, recovery)
                                                        : readerMessage(s, run, entry, area, previous, agent);
    // Every nonzero result is logged, including the recoverable ones and the warnings the caller
    // may continue from.
    if (result != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Load copy restore: rc %d, child %u, message %u, agent state %u, status %u",
                      int(result), unsigned(entry), unsigned(head->kind), unsigned(s->agentState),
                      unsigned(s->recoveryStatus));
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, text, nullptr, 0, SQLT_LEVEL_ERROR);
    }
    return result;
}

// Handles messages until a first header has set the buffer size. Timeouts just repeat the loop,
// and any error from a message ends it.
int32_t sqludCpyAwaitBufferSize(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    while (s->bufferSize == 0) {
        if (int32_t rc = sqludCpyReadOne(s, agent, recovery)) return rc;
        // A reader that died without a word ends the wait.
        if (run->lastTimedOut && !sqluEduIsRunning(&run->edus[4].signals)) return SQLUD_CPY_RC_READ;
    }
    return 0;
}

int32_t sqludCpyRestore(SQLP_LRSCB* s, sqle_agent_privatecb* agent, SQLD_RECOV_INFO* recovery) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    for (;;) {
        if (int32_t rc = sqludCpyReadOne(s, agent, recovery)) return rc;
        // The conditions are gathered anew after each read: 1 all sequences seen, 2 all buffers
        // back, 4 nothing read, 8 no active reader. All four give 15; 14 means that only a
        // sequence is missing. A pass that handled a message lacks the 4, so the restore can end
        // only on a quiet pass.
        int32_t conditions = 0;
        if (run->allSeen) conditions |= 1;
        if (queued(&run->edus[1].queue.handle) == run->buffers.size()) conditions |= 2;
        if (run->lastTimedOut) conditions |= 4;
        if (!anyReaderActive(run)) conditions |= 8;
        if (conditions == kAllDone) return 0;
        // Every reader waits, every buffer is back, nothing comes, and a
        // sequence of the copy was never read: the caller must give its
        // medium (the restore would otherwise wait for ever).
        if (conditions == kAllDone - 1) {
            run->errorCode = SQLUM_NO_FILE_LEFT;
            return SQLUD_CPY_RC_RECOVERABLE;
        }
        // The manipulator's end before the copy is whole is a failure.
        if (run->children[3].state == SQLUD_CHILD_ENDED) return SQLUD_CPY_RC_QUEUE;
    }
}
