// The RIDder's order of the formatters' record lists: each formatter
// stamps its lists with its position in the rotation; a list whose turn has
// not come is held in its position's slot and placed right after the list
// before it.
#include "sqlt.h"
#include "sqlulfrm.h"
#include "sqlulpipe.h"
#include "sqlulridder.h"

namespace {

// Lists arrive in whatever order the formatters finish, and this code places them in rotation
// order. A list whose turn it is goes straight to sqluRiddifyList, and its end moves the turn on
// and releases held successors. Lists that come early wait in one slot per position, joined if
// several arrive. At the end of the data the remaining slots are drained.
constexpr const char* kModule = "sqlulrid.C";

SQLU_TBUF* lastBuffer(SQLU_TBUF* b) {
    while (b && b->ptrNext) b = b->ptrNext;
    return b;
}

int place(SQLU_RIDDER_CB* rid, SQLU_RECLIST_REC* list, int16_t formatter) {
    // Checked because the formatter indexes the return queues.
    if (formatter < 0 || formatter >= rid->parallelism) {
        sqluReportErrToDiag("Yikes! Bad t-buf meta-data", formatter, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    return sqluRiddifyList(rid->cacb, rid->pages, list, &rid->frmRet[formatter], formatter, 1);
}

void advance(SQLU_RIDDER_CB* rid) { rid->expected = (rid->expected + 1) % rid->parallelism; }

// Every held list whose turn came, in turn.
int placeHeldInTurn(SQLU_RIDDER_CB* rid) {
    while (SQLU_RECLIST_REC* l = rid->held[rid->expected]) {
        const int32_t slot = rid->expected;
        const int16_t cls = rid->heldClass[slot], formatter = rid->heldFormatter[slot];
        rid->held[slot] = nullptr;
        if (int rc = place(rid, l, formatter)) return rc;
        // A held part leaves the turn where it is, so the rest of that position is placed directly
        // when it arrives. With expected 2, slot 2 holding an end and slot 3 a part, both are
        // placed and expected stays at 3.
        if (cls != SQLU_TBUF_CLASS_LIST_END) break;
        advance(rid);
    }
    return 0;
}

}  // namespace

extern "C" void sqluConcatRecLists(SQLU_RECLIST_REC* held, SQLU_RECLIST_REC* more) {
    // Only the head's listTail is used, and null means the head is its own tail; this avoids
    // walking the records.
    SQLU_RECLIST_REC* tail = held->listTail ? held->listTail : held;
    tail->next = more;
    held->listTail = more->listTail ? more->listTail : more;
    SQLU_TBUF* last = lastBuffer(held->buffer);
    SQLU_TBUF* first = more->buffer;
    if (last == first) {
        // One buffer of both parts: the joined list refers to it once.
        (void)sqloxltcEx(&first->writeFlagLatch);
        // Each part counted as a viewer of the shared buffer, so the joined list gives one up,
        // under the latch that guards the count.
        if (first->numViewers > 1) --first->numViewers;
        (void)sqloxultEx(&first->writeFlagLatch);
        return;
    }
    if (last->ptrNext) {
        sqluReportErrToDiag("Concatinate problem!", 0, 0, __LINE__, kModule);
        return;
    }
    last->ptrNext = first;
}

extern "C" int sqluRidderOrderList(SQLU_RIDDER_CB* rid, SQLU_RECLIST_REC* list, int16_t position, int16_t bufClass,
                                   int16_t formatter) {
    if (position == -1 || rid->anyOrder || position == rid->expected) {
        if (int rc = place(rid, list, formatter)) return rc;
        // Only a list end passes the turn on; unordered lists never do.
        if (position == -1 || rid->anyOrder || bufClass != SQLU_TBUF_CLASS_LIST_END) return 0;
        advance(rid);
        return placeHeldInTurn(rid);
    }
    if (position < 0 || position >= rid->parallelism) {
        sqluReportErrToDiag("Yikes! Bad t-buf meta-data", position, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    if (SQLU_RECLIST_REC* h = rid->held[position]) {
        sqluConcatRecLists(h, list);
    } else {
        rid->held[position] = list;
        rid->heldFormatter[position] = formatter;
        // Starts as a part and is raised to an end below; a later part never lowers it again.
        rid->heldClass[position] = SQLU_TBUF_CLASS_LIST_PART;
    }
    if (bufClass == SQLU_TBUF_CLASS_LIST_END) rid->heldClass[position] = SQLU_TBUF_CLASS_LIST_END;
    return 0;
}

extern "C" int sqluRidderDrainHeld(SQLU_RIDDER_CB* rid) {
    for (int32_t i = 0; i < rid->parallelism; ++i) {
        // Starts at the current turn and wraps: with expected 2 and a parallelism of 4, the slots
        // go 2, 3, 0, 1. Unfinished lists are placed too.
        const int32_t slot = (rid->expected + i) % rid->parallelism;
        SQLU_RECLIST_REC* l = rid->held[slot];
        if (l == nullptr) continue;
        rid->held[slot] = nullptr;
        if (int rc = place(rid, l, rid->heldFormatter[slot])) return rc;
    }
    return 0;
}
