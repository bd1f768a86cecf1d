// The coordinator's cursor reader: the cursor's transfer rows fetched into
// one data buffer at a time, its tag telling the receivers whether the
// buffer ends with a whole row.
#include <string.h>

#include <new>

#include "LdReqDesc.h"
#include "sqluCrossSection.h"
#include "sqluint.h"
#include "sqlulxmpp.h"

namespace {

const char* const kModule = "sqlulxldmppFill";

// The tag of a buffer of `used` bytes that ends with a whole row or not.
void tagBuffer(sqlusDataBuffer* buffer, int32_t used, bool complete) {
    buffer->tag[SQLUS_TAG_FLAGS] = complete ? SQLUS_TAG_COMPLETE_RECORD : SQLUS_TAG_NO_RECORD_END;
    buffer->tag[SQLUS_TAG_DATA_BYTES] = used;
    buffer->tag[SQLUS_TAG_RECORD_BYTES] = used;
    buffer->tag[SQLUS_TAG_LAST_COMPLETE] = complete && used > 0 ? used - 1 : 0;
}

// One block on the feed's current medium; after a whole row the next
// medium takes the next block.
int sendBlock(sqlulxldmppCursorFeed* feed, sqlusDataBuffer* buffer) {
    if (int s = feed->media->iSwitchMedia(feed->next, -1)) return s;
    if (int s = buffer->sendTagged(feed->media, false)) return s;
    if (buffer->tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD) feed->next = (feed->next + 1) % feed->count;
    return 0;
}

// A buffer of a feed with LOB files: its rows converted before they go. A
// row longer than a buffer comes in pieces (the first ending inside it):
// they are gathered, the whole row converted, and its pieces sent in turn.
int sendConverted(sqlulxldmppCursorFeed* feed, sqlusDataBuffer* buffer) {
    sqlulxldmppLobWriter* w = feed->lobs;
    const bool complete = buffer->tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD;
    if (!complete || w->carried) {
        const uint32_t n = buffer->length();
        if (n > w->shape.maxRowLength - w->carried) {
            (void)sqluReportErrToDiag("Row longer than the cursor's rows", SQLU_XMPP_RC_BAD_ROW, n, __LINE__, kModule);
            return SQLU_XMPP_RC_BAD_ROW;
        }
        memcpy(w->carry + w->carried, buffer->data(), n);
        w->carried += n;
        if (!complete) return 0;
        const uint32_t row = w->carried;
        w->carried = 0;
        if (int rc = sqlulxldmppConvertBuffer(w, w->carry, row)) return rc;
        for (uint32_t at = 0; at < row;) {
            const uint32_t piece = row - at < buffer->size ? row - at : buffer->size;
            buffer->reset();
            memcpy(buffer->memory + buffer->start, w->carry + at, piece);
            buffer->end = buffer->start + piece;
            at += piece;
            tagBuffer(buffer, int32_t(piece), at == row);
            if (int rc = sendBlock(feed, buffer)) return rc;
        }
        return 0;
    }
    if (int rc = sqlulxldmppConvertBuffer(w, buffer->memory + buffer->start, buffer->length())) return rc;
    return sendBlock(feed, buffer);
}

}  // namespace

int sqlulxldmppInit(sqlulxldmppCursorReader* reader, SQLU_CROSS_CB* cb, uint32_t size, int32_t sender,
                    SQLO_MEM_POOL pool) {
    reader->cross = cb;
    if (int rc = reader->alloc(1, size, pool)) return rc;
    reader->setSenderId(sender);
    return 0;
}

int sqlulxldmppFill(sqlulxldmppCursorReader* reader, uint32_t* length) {
    *length = 0;
    SQLU_CROSS_CB* cb = reader->cross;
    sqlusDataBuffer* buffer = reader->slot(0);
    buffer->reset();
    if (!cb) return SQLU_XMPP_RC_END_OF_DATA;
    int32_t used = 0, complete = 1;
    const int rc = sqlulxldFillBuffer(cb, buffer->memory + buffer->start, int32_t(buffer->size), &used, &complete);
    if (rc != 0) return rc;
    buffer->end = buffer->start + uint32_t(used);
    buffer->fillCount += 1;
    tagBuffer(buffer, used, complete != 0);
    *length = uint32_t(used);
    return used == 0 && cb->endOfData ? SQLU_XMPP_RC_END_OF_DATA : 0;
}

int sqlulxldmppTerm(sqlulxldmppCursorReader* reader) {
    reader->cross = nullptr;
    return reader->cleanup();
}

int sqlulxldmppFeedStart(sqlulxldmppCursorFeed* feed, SQLU_CROSS_CB* cb, sqluCMediaListIO* media, int32_t count,
                         uint32_t size, SQLO_MEM_POOL pool) {
    feed->media = media;
    feed->count = count > 0 ? count : 1;
    feed->next = 0;
    feed->ended = false;
    return sqlulxldmppInit(&feed->reader, cb, size, 0, pool);
}

int sqlulxldmppFeedOne(sqlulxldmppCursorFeed* feed) {
    if (feed->ended) return SQLU_XMPP_RC_END_OF_DATA;
    uint32_t n = 0;
    const int rc = sqlulxldmppFill(&feed->reader, &n);
    sqlusDataBuffer* buffer = feed->reader.slot(0);
    if (rc == SQLU_XMPP_RC_END_OF_DATA) {
        feed->ended = true;
        for (int32_t m = 0; m < feed->count; ++m) {
            if (int s = feed->media->iSwitchMedia(m, -1)) return s;
            if (int s = buffer->sendEndMark(feed->media)) return s;
        }
        return SQLU_XMPP_RC_END_OF_DATA;
    }
    if (rc != 0) return rc;
    if (!feed->lobs) return sendBlock(feed, buffer);
    if (int s = sendConverted(feed, buffer)) return s;
    // The locators whose values are in the LOB files go back to the mini task.
    return feed->list ? sqlulxldLobSendList(feed->list) : 0;
}

int sqlulxldmppFeedLobs(sqlulxldmppCursorFeed* feed, const LdReqDesc* request, sqluCMediaListIO* listMedium,
                        SQLO_MEM_POOL pool) {
    const sqluCrossSection* x = request ? request->cross : nullptr;
    if (!x || x->locatorColumns <= 0 || feed->lobs) return 0;
    if (listMedium)
        if (int rc = sqlulxldLobInitOn(pool, listMedium, &feed->list)) return rc;
    const sqlulxldmppRowShape shape{x->columnCount, x->fixedLengths, x->locatorColumns, uint32_t(x->rowLength)};
    SQLU_CROSS_CB* cb = feed->reader.cross;
    return sqlulxldmppLobFile(&feed->lobs, SQLU_XMPP_LOB_CONVERT, shape, 0, request->lobFileBase, request->lobFileNode,
                              cb ? cb->agent : nullptr, feed->list, pool);
}

int sqlulxldmppFeedEnd(sqlulxldmppCursorFeed* feed) {
    feed->media = nullptr;
    // The feed ends after every loading node finished: its LOB files go,
    // unless partition files name them.
    int rc = feed->lobs && !feed->keepLobFiles ? sqlulxldmppLobFilesRemove(feed->lobs) : 0;
    if (feed->lobs)
        if (int t = sqlulxldmppLobFileTerm(&feed->lobs); t && !rc) rc = t;
    // What is still listed was never sent: the cursor's close frees it.
    if (feed->list)
        if (int t = sqlulxldLobTerm(&feed->list); t && !rc) rc = t;
    if (int t = sqlulxldmppTerm(&feed->reader); t && !rc) rc = t;
    return rc;
}

int sqlulxldmppFeedCreate(sqle_agent_privatecb* agent, LdReqDesc* request, sqluCMediaListIO* media, int32_t count,
                          uint32_t size, SQLO_MEM_POOL pool, sqlulxldmppCursorFeed** out) {
    *out = nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlulxldmppCursorFeed), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return SQLU_XMPP_RC_NO_MEMORY;
    auto* feed = new (block) sqlulxldmppCursorFeed;
    *out = feed;
    SQLU_CROSS_CB* cb = nullptr;
    int rc = sqlulxldAllocCB(request, pool, &cb);
    if (rc == 0) {
        cb->agent = agent;
        rc = sqlulxldOpen(pool, request, cb);
    }
    if (rc == 0) rc = sqlulxldmppFeedStart(feed, cb, media, count, size, pool);
    feed->reader.cross = cb;
    if (rc != 0) (void)sqlulxldmppFeedDestroy(request, out);
    return rc;
}

int sqlulxldmppFeedDestroy(LdReqDesc* request, sqlulxldmppCursorFeed** feed) {
    sqlulxldmppCursorFeed* f = feed ? *feed : nullptr;
    if (!f) return 0;
    SQLU_CROSS_CB* cb = f->reader.cross;
    int rc = sqlulxldmppFeedEnd(f);
    if (cb) {
        if (int c = sqlulxldClose(request, cb); c && !rc) rc = c;
        if (int t = sqlulxldTerm(cb); t && !rc) rc = t;
    }
    f->~sqlulxldmppCursorFeed();
    (void)sqlofmblkEx(f);
    *feed = nullptr;
    return rc;
}
