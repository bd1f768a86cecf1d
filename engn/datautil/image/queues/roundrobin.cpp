// The load reader's round robin and its signals.
#include "roundrobin.h"

#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 21, kFunction = 1125;
constexpr int32_t kSignalTimeout = 20;

// The probe is printed as the line in the text as well as passed to the log; a and b appear as 0
// when not given.
void note(uint32_t probe, const char* text, long a = 0, long b = 0) {
    char line[200];
    std::snprintf(line, sizeof line, "%s %ld, %ld,  Detected in file: %s, line %d", text, a, b, "sqlumcom", int(probe));
    sqlt_logerr_str(kComponent, kFunction, probe, line, nullptr, 0, 4);
}

}  // namespace

// Puts the chosen receiver in the buffer and returns it: 0 with a single queue whatever the mode,
// -1 while round robin is not on.
int16_t sqluRoundRobinReceiver(SQLU_ROUND_ROBIN* rr, SQLU_XFER_BUFFER* buffer, bool endsInsideRecord) {
    // Also keeps a count of 0 away from the remainder below.
    if (rr->queueCount <= 1) return buffer->receiver = 0;
    if (rr->mode != SQLU_RR_ROUND_ROBIN) return buffer->receiver = -1;
    // With three queues the receivers run 0, 1, 2, 0. If the buffer for 1 ends inside a record,
    // the next one goes to 1 as well, and then 2 follows.
    buffer->receiver = int16_t(rr->current);
    // A buffer that ends inside a record keeps its receiver for the next one.
    if (!endsInsideRecord) rr->current = (rr->current + 1) % rr->queueCount;
    return buffer->receiver;
}

// Reads the empty queue until a message settles the matter. The timeout holds for each read, so
// buffers passing through can make the whole wait longer. Failed reads and writes return their own
// codes, not an SQLU_RR value.
int sqluRoundRobinSignal(SQLU_ROUND_ROBIN* rr, SQLO_QUE_DESC* emptyQueue, SQLU_END_MSG* kept, SQLU_QUEUE_STATS* stats) {
    // The first buffer address put back: meeting it again means the queue
    // holds buffers and no signal, which is nothing in time, not a loop.
    SQLU_XFER_BUFFER* firstPutBack = nullptr;
    for (;;) {
        SQLU_END_MSG area{};
        area.head.length = sizeof area;
        const int rc = sqluReadMsg(emptyQueue, &area.head, SQLO_QUE_READ_NEXT_BUFFER, kSignalTimeout, stats);
        if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) return SQLU_RR_NOTHING;
        if (rc != 0) {
            note(10, "sqluReadAdrFromQueue failed!", rc);
            return rc;
        }
        switch (area.head.kind) {
        case sqluKind::SQLU_SIGNAL_ROUNDROBIN_MSG:
            // A revert to one receiver is final here: a later start signal still answers
            // SQLU_RR_GO_ON but does not bring round robin back.
            if (rr->mode != SQLU_RR_ONE_RECEIVER) rr->mode = SQLU_RR_ROUND_ROBIN;
            note(20, "Signal to start round robin");
            return SQLU_RR_GO_ON;
        case sqluKind::SQLU_DATA_REQUEST_MSG:
            note(30, "Signal need more data b4 round robin");
            return SQLU_RR_GO_ON;
        case sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG:
            rr->mode = SQLU_RR_ONE_RECEIVER;
            note(40, "Revert to 1 receiver.");
            return SQLU_RR_GO_ON;
        case sqluKind::SQLU_BUFADDR_MSG: {
            SQLU_BUF_ADDR_MSG back{};
            std::memcpy(&back, &area, sizeof back);
            // With buffers A and B and no signal, A and B are put back, then A comes round again
            // and ends the wait. It is written back before the return, or the queue would lose a
            // buffer.
            if (back.buffer && back.buffer == firstPutBack) {
                if (int w = sqluWriteBufAddr(emptyQueue, &back, stats)) return w;
                return SQLU_RR_NOTHING;
            }
            if (!firstPutBack) firstPutBack = back.buffer;
            note(50, "Expect signal, found buf addr. return to Q.");
            if (int w = sqluWriteBufAddr(emptyQueue, &back, stats)) return w;
            continue;
        }
        case sqluKind::SQLU_END_LOAD_W_READ_MSG:
            // Saved for a caller that passed kept, and the wait goes on; a second such message
            // replaces the first.
            if (kept) *kept = area;
            note(60, "Didn't expect this!", area.head.kind);
            continue;
        case sqluKind::SQLU_END_OF_LOAD_MSG:
            note(70, "Didn't expect this!", area.head.kind);
            return SQLU_RR_END_OF_LOAD;
        case sqluKind::SQLU_TERMINATE_MSG:
            note(80, "Didn't expect this!", area.head.kind);
            return SQLU_RR_TERMINATE;
        default:
            // The message has been taken off the queue and is not put back; just its kind reaches
            // the log.
            note(90, "Media controller -- unexpected msg type. msg type =", area.head.kind);
            return SQLU_RR_UNEXPECTED;
        }
    }
}
