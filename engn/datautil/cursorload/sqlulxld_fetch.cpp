// The cross-load control block of a load from a cursor and its fetch
// cycle: the block's allocation, the cursor opened with the fetch
// interface built once, transfer buffers filled row by row through the
// engine's row callback (a row that does not fit waits for the next buffer,
// a row longer than a whole buffer is split over consecutive ones on one
// queue), the buffers handed round robin to the formatters' queues, the
// row-count limit, the end of the data, and the block's end.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "LdReqDesc.h"
#include "sqlr.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluTableInfo.h"
#include "sqlulmsgs.h"
#include "sqlulpipe.h"
#include "sqlulxld.h"
#include "sqlulxlddesc.h"
#include "sqlulxldhold.h"
#include "sqlulxldrow.h"
#include "sqlowaitpost.h"
#include "sqlulloop.h"

static_assert(sizeof(SQLE_UC_INTERFACE) == SQLU_XLD_UC_SIZE, "the fetch interface is the engine's 472-byte block");
static_assert(sizeof(SQLR_CURSOR_INFO) == SQLU_XLD_CURSOR_INFO, "the cursor information is 64 bytes");
static_assert(sizeof(SQLU_XLD_LOCATOR_WAIT) == 92, "the locator wait block is 92 bytes");

namespace {

constexpr const char* kModule = "sqlulxld_fetch";
constexpr useconds_t kLocatorPauseMicros = 1000;

int report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

LdReqDesc* requestOf(const SQLU_CROSS_CB* cb) { return reinterpret_cast<LdReqDesc*>(cb->request); }

bool limitReached(const SQLU_CROSS_CB* cb) { return cb->rowLimit != 0 && cb->rowsFetched >= cb->rowLimit; }

int block(SQLO_MEM_POOL pool, size_t size, void* slot) {
    void** out = static_cast<void**>(slot);
    if (sqlogmblk(pool, std::max<size_t>(size, 4), 0, out) != 0 || !*out) return SQLU_SQLCODE_NO_MEMORY;
    std::memset(*out, 0, std::max<size_t>(size, 4));
    return 0;
}

}  // namespace

extern "C" int sqlulxldAllocCB(struct LdReqDesc* request, SQLO_MEM_POOL pool, SQLU_CROSS_CB** out) {
    *out = nullptr;
    SQLU_CROSS_CB* cb = nullptr;
    if (block(pool, sizeof *cb, &cb)) return report("alloc pCrossCB!", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    cb->bufferSize = SQLU_XLD_BUFFER_SIZE;
    SQLO_STATIC_DATA* s = sqlo_get_static_data();
    cb->agent = s ? static_cast<sqle_agent_privatecb*>(s->agent) : nullptr;
    const LdReqDesc* r = reinterpret_cast<const LdReqDesc*>(request);
    if (r && r->cross && r->cross->locatorColumns > 0) {
        if (block(pool, sizeof(SQLU_XLD_LOCATOR_WAIT), &cb->locatorWait)) {
            (void)sqlofmblkEx(cb);
            return report("alloc locator wait block", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
        }
        if (int rc = sqloique(&cb->locatorWait->queue, cb->locatorWait->name, 1)) {
            (void)sqlofmblkEx(cb->locatorWait);
            (void)sqlofmblkEx(cb);
            return report("sqloique", rc, 0, __LINE__);
        }
        cb->locatorWait->created = 1;
    }
    *out = cb;
    return 0;
}

extern "C" int sqlulxldOpen(SQLO_MEM_POOL pool, struct LdReqDesc* request, SQLU_CROSS_CB* cb) {
    LdReqDesc* r = reinterpret_cast<LdReqDesc*>(request);
    const sqluCrossSection* cross = r->cross;
    sqluTableInfo* info = r->tableInfo;
    if (!cross || !info) return report("no cross section", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__);
    // 1. The map and the limit.
    cb->request = request;
    cb->fileType = r->loadParms ? r->loadParms->fileType : SQLU_XLD_FILETYPE_CURSOR;
    cb->rowLength = cross->rowLength;
    cb->columnCount = cross->columnCount;
    cb->fixedLengths = cross->fixedLengths;
    cb->copyFlags = cross->copyFlags;
    cb->sourcePositions = cross->sourcePositions;
    cb->targetColumns = info->loadColumns;
    cb->rowLimit = r->loadParms && r->loadParms->options ? r->loadParms->options->h.rowLimit : 0;
    if (!cb->lobLengths) {
        if (block(pool, sizeof(int32_t) * size_t(std::max(info->numColumns, 1)), &cb->lobLengths))
            return report("LOB lengths", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
        if (int rc = sqlulxldLobLengths(cb->agent, info, cb->lobLengths)) return rc;
    }
    // 2. A source that is no statement, or a cursor read on another partition.
    const sqluMediaSection* media = r->loadParms ? r->loadParms->media[0] : nullptr;
    const bool statement = media && media->mediaType == 'Q' && media->count > 0;
    if ((!statement && cb->fileType != SQLU_XLD_FILETYPE_CLI) || sqlulxldModeTwoElsewhere(r)) return 0;
    // 3. The staging row.
    if (!cb->stagingRow && block(pool, size_t(cb->rowLength), &cb->stagingRow))
        return report("staging row", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    // 4. CLI rows open no cursor.
    if (cb->fileType == SQLU_XLD_FILETYPE_CLI) return 0;
    if (SQLO_STATIC_DATA* s = sqlo_get_static_data()) s->crossLoad = cb;
    // 5. and 6. Prepare (its describe output kept) and open.
    int rc = sqluprpc(r, cb->agent, cross->statement, uint32_t(cross->statementLength), &cb->describe, &cb->fetchSqlca);
    if (cb->fetchSqlca.sqlcode != 0) (void)report("sqluprpc", cb->fetchSqlca.sqlcode, rc, __LINE__);
    if (rc != 0) {
        if (r->requestSqlca.sqlcode >= 0 && cb->fetchSqlca.sqlcode < 0) r->requestSqlca = cb->fetchSqlca;
        return rc;
    }
    rc = sqluopnc(r, cb->cursorInfo, cb->agent, cross->statement, uint32_t(cross->statementLength), &cb->fetchSqlca);
    if (cb->fetchSqlca.sqlcode != 0) (void)report("sqluopnc", cb->fetchSqlca.sqlcode, rc, __LINE__);
    if (rc != 0) return rc;
    // 7. The fetch interface: built once, copied over the agent's for each fetch.
    SQLE_UC_INTERFACE uc{};
    std::memset(cb->workArea, 0, sizeof cb->workArea);
    std::memset(cb->workArea, 0xFF, 8);  // the two words the open sets to -1
    auto* callbacks = reinterpret_cast<SQLR_UC_CALLBACKS*>(cb->callbackBlock);
    static_assert(sizeof(SQLR_UC_CALLBACKS) <= SQLU_XLD_CALLBACK_BLOCK, "the callbacks fit their block");
    *callbacks = SQLR_UC_CALLBACKS{sqlulxldRowCallback, sqlulxldNoopCallback, sqlulxldErrorCallback,
                                   sqlulxldDescribeCallback, cb};
    uc.flags |= SQLE_UC_FLAG_IN_ROLLBACK;
    reinterpret_cast<SQLR_CURSOR_INFO*>(cb->cursorInfo)->request = 1;
    uint32_t schemaLength = r->schemaLength, tableLength = r->tableLength;
    const SQLE_UC_INTERFACE saved = cb->agent->uc;
    rc = sqlu_build_UCintfc(cb->agent, nullptr, nullptr, 6, r->schema, &schemaLength, r->table, &tableLength, nullptr,
                            &cb->fetchSqlca, &uc, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc == 0) rc = kvtUCSetRequest(&uc, 6, nullptr, 0, callbacks);
    cb->agent->uc = saved;
    if (rc != 0) return report("build_request fail", rc, 6, __LINE__);
    uc.ca = &cb->fetchSqlca;
    std::memcpy(cb->fetchInterface, &uc, sizeof uc);
    return 0;
}

// ---------------------------------------------------------- the row callback

namespace {

// One row into the buffer, directly or through the staging row: false when
// the fetch is to stop after it (an error, a row for the next buffer).
bool placeRow(SQLU_CROSS_CB* cb, const sqlz_value* values, uint32_t count) {
    // The map's positions must name columns of the row.
    for (int32_t i = 0; i < cb->columnCount; ++i)
        if (cb->sourcePositions[i] < 1 || uint32_t(cb->sourcePositions[i]) > count) {
            cb->formatResult = report("source position past the row", SQLU_SQLCODE_SYSTEM_ERROR, i, __LINE__);
            return false;
        }
    const bool direct = cb->bufferPosition && cb->rowLength <= cb->spaceLeft;
    uint8_t* row = direct ? cb->bufferPosition : cb->stagingRow;
    int32_t length = 0;
    sqlulxldRowStarts(cb);
    cb->formatResult = sqlulxldFormatRow(cb, values, row, &length);
    if (cb->formatResult == SQLU_XLD_LOCATORS_HELD) {
        // No locator while this buffer holds some: it goes as it is, and
        // the row, kept whole, opens the next one.
        sqlulxldFreeRowLocators(cb);
        cb->formatResult = sqlulxldHoldRow(cb, values, count);
        if (cb->formatResult) (void)report("held row", cb->formatResult, intptr_t(cb->rowsFetched), __LINE__);
        return false;
    }
    if (cb->formatResult != 0) {
        sqlulxldFreeRowLocators(cb);
        (void)report("sqlulxldFormatRow", cb->formatResult, intptr_t(cb->rowsFetched), __LINE__);
        return false;
    }
    // A rejected row carries no locator: the ones made for it go.
    if (sqlulxrow::get16(row) == SQLU_XROW_REJECTED) sqlulxldFreeRowLocators(cb);
    cb->formattedLength = length;
    if (length <= cb->spaceLeft) {
        if (!direct) std::memcpy(cb->bufferPosition, cb->stagingRow, size_t(length));
        cb->bufferPosition += length;
        cb->spaceLeft -= length;
        return true;
    }
    if (cb->spaceLeft == cb->bufferLength && cb->bufferStart) {
        // A row longer than a whole buffer: its head fills this one.
        std::memcpy(cb->bufferPosition, cb->stagingRow, size_t(cb->spaceLeft));
        cb->pendingRow = cb->stagingRow + cb->spaceLeft;
        cb->pendingLength = length - cb->spaceLeft;
        cb->bufferPosition += cb->spaceLeft;
        cb->spaceLeft = 0;
        cb->rowComplete = 0;
        cb->splitRow = 1;
    } else {
        cb->pendingRow = cb->stagingRow;
        cb->pendingLength = length;
    }
    return false;
}

}  // namespace

extern "C" int sqlulxldRowCallback(void* context, const sqlz_value* values, uint32_t count, uint32_t* cursorFlags) {
    auto* cb = static_cast<SQLU_CROSS_CB*>(context);
    cb->rowSeen = 1;
    ++cb->rowsFetched;
    if (limitReached(cb)) {
        *cursorFlags &= ~uint32_t(SQLR_CURSOR_MORE_ROWS);
        cb->more = 0;
    }
    if (!placeRow(cb, values, count)) {
        *cursorFlags &= ~uint32_t(SQLR_CURSOR_MORE_ROWS);
        cb->more = 0;
    }
    return 0;
}

// ---------------------------------------------------------- filling a buffer

namespace {

void clearFill(SQLU_CROSS_CB* cb) {
    cb->bufferStart = cb->bufferPosition = nullptr;
    cb->bufferLength = cb->spaceLeft = cb->rowComplete = cb->more = 0;
}

void endOfData(SQLU_CROSS_CB* cb) {
    cb->endOfData = 1;
    cb->stop = 1;
}

// The pending part of a row into the buffer: true when the buffer is done
// with it (a split row's part, which travels alone).
bool takePending(SQLU_CROSS_CB* cb) {
    if (cb->pendingLength > cb->bufferLength) {
        std::memcpy(cb->bufferPosition, cb->pendingRow, size_t(cb->bufferLength));
        cb->pendingRow += cb->bufferLength;
        cb->pendingLength -= cb->bufferLength;
        cb->bufferPosition += cb->bufferLength;
        cb->spaceLeft = 0;
        cb->rowComplete = 0;
        cb->splitRow = 1;
        return true;
    }
    std::memcpy(cb->bufferPosition, cb->pendingRow, size_t(cb->pendingLength));
    cb->bufferPosition += cb->pendingLength;
    cb->spaceLeft -= cb->pendingLength;
    cb->rowComplete = 1;
    cb->pendingRow = nullptr;
    cb->pendingLength = 0;
    if (limitReached(cb)) {
        cb->more = 0;
        endOfData(cb);
    }
    if (cb->splitRow) {
        cb->splitRow = 0;
        return true;
    }
    return false;
}

}  // namespace

extern "C" int sqlulxldFillBuffer(SQLU_CROSS_CB* cb, uint8_t* data, int32_t capacity, int32_t* used,
                                  int32_t* rowComplete) {
    cb->more = 1;
    cb->bufferStart = cb->bufferPosition = data;
    cb->bufferLength = cb->spaceLeft = capacity;
    cb->rowComplete = 1;
    cb->bufferLocators = 0;
    int result = 0;
    bool finished = cb->pendingRow && takePending(cb);
    // A row held for this buffer opens it (its locators may wait now: every
    // earlier buffer went).
    uint32_t heldCount = 0;
    if (const sqlz_value* held = !finished ? sqlulxldTakeHeldRow(cb, &heldCount) : nullptr) {
        const bool goOn = placeRow(cb, held, heldCount);
        sqlulxldDropTakenRow(cb);
        if (cb->formatResult != 0) {
            result = cb->formatResult;
            finished = true;
        } else if (!goOn || limitReached(cb)) {
            finished = true;
        }
    }
    while (!finished && cb->more && !cb->endOfData) {
        const int rc = sqlufchc(cb, cb->agent);
        if (rc != 0) {
            result = rc;
            cb->pendingRow = nullptr;
            cb->pendingLength = 0;
            break;
        }
        if (cb->formatResult != 0) {
            result = cb->formatResult;
            break;
        }
        const int32_t sqlcode = cb->fetchSqlca.sqlcode;
        if (sqlcode == 100) {
            cb->endOfData = 1;
            cb->formattedLength = 0;
            break;
        }
        if (sqlcode != 0) {
            LdReqDesc* r = requestOf(cb);
            if (r) r->requestSqlca = cb->fetchSqlca;
            result = report("fetch warning", SQLU_RC_FETCH_WARNING, sqlcode, __LINE__);
            break;
        }
        // The row callback stopped the fetch after a row that waits for the
        // next buffer; the buffer is done.
        if (cb->pendingRow || sqlulxldHeldRow(cb, &heldCount)) break;
        if (limitReached(cb)) break;
    }
    *used = int32_t(cb->bufferPosition - cb->bufferStart);
    *rowComplete = cb->rowComplete;
    if (!cb->pendingRow && !sqlulxldHeldRow(cb, &heldCount) && limitReached(cb)) endOfData(cb);
    clearFill(cb);
    return result;
}

// ---------------------------------------------------------- handing over

namespace {

// The rows fetched when the fetch failed, after the fetch's sqlca.
void reportFetchFailure(sqlucacb* c, SQLU_CROSS_CB* cb) {
    sqlulacb* acb = c->pLoadACB;
    if (acb && acb->msgFileOpen) (void)sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, &cb->fetchSqlca);
    char rows[24];
    std::snprintf(rows, sizeof rows, "%" PRIu64, cb->rowsFetched);
    const char* token = rows;
    const uint16_t length = uint16_t(std::strlen(rows));
    (void)sqlulumw(c, SQLU_WARN_FETCH_FAILED, 1, &length, &token, "SQLUFISB", nullptr, 1);
}

// The parser queues: the formatters' input queues of the load.
void takeParserQueues(sqlucacb* c, SQLU_CROSS_CB* cb) {
    if (cb->parserCount > 0 || !c->queueTable) return;
    cb->parserCount = std::max(c->queueTable->numFormatters, 0);
    cb->nextParser = 0;
}

SQLU_QUEUE_REC* parserQueue(sqlucacb* c, int32_t i) {
    squeduinfo* t = c->queueTable;
    return t && t->frmInQ && i < t->numFormatters ? &t->frmInQ[i] : nullptr;
}

}  // namespace

extern "C" int sqlulxldFetchToBuffer(sqlucacb* c, SQLU_TBUF* buffer) {
    SQLU_CROSS_CB* cb = static_cast<SQLU_CROSS_CB*>(c->pLoadACB->cursorLoadCB);
    if (!cb || !buffer) return report("no cross-load block", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__);
    takeParserQueues(c, cb);
    cb->loopDriven = 1;
    buffer->writeToDatabase = 1;
    // The buffer's own capacity bounds what goes into it.
    const int32_t capacity = std::min<int32_t>(buffer->bufferSize, SQLU_XLD_DATA_AREA);
    int32_t used = 0, complete = 0;
    const int rc = sqlulxldFillBuffer(cb, buffer->ptrBuffer, capacity, &used, &complete);
    if (rc != 0) {
        if (cb->fetchSqlca.sqlcode != 0) reportFetchFailure(c, cb);
        buffer->usedSize = 0;
        return rc;
    }
    buffer->usedSize = used;
    if (used != 0) {
        SQLU_QUEUE_REC* q = parserQueue(c, cb->nextParser);
        buffer->eduId = int16_t(cb->nextParser);
        buffer->sequence = SQLU_TBUF_SEQ_PLAIN;
        buffer->recordSeqId = int16_t(cb->bufferSequence++);
        buffer->bmIndex = -1;
        SQLU_TBUF_ADDR_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, kvtEduCurrentId());
        m.buffer = buffer;
        if (!q || sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_BUFFER) != 0) {
            (void)report("sqlowque", SQLU_SQLCODE_QUEUE, cb->nextParser, __LINE__);
            if (c->pReqState) c->pReqState->action = 10;  // the agent's state: leave
            return 2;
        }
        // A split row's buffers stay on one queue.
        if (cb->parserCount > 1 && !cb->splitRow) cb->nextParser = (cb->nextParser + 1) % cb->parserCount;
    } else {
        // An empty buffer goes back to the agent's free list; a row held
        // for freed locators tries again after a short pause.
        sqlulacb* acb = c->pLoadACB;
        buffer->ptrNext = acb->freeBufList;
        acb->freeBufList = buffer;
        uint32_t held = 0;
        if (sqlulxldHeldRow(cb, &held)) ::usleep(kLocatorPauseMicros);
    }
    if (cb->endOfData && !c->pLoadACB->cursorAllFetched) {
        // The end: the media reader moves past its input (warning 98), and
        // the load's end of the input then reaches every formatter behind
        // the buffers they hold.
        c->pLoadACB->cursorAllFetched = 1;
        squeduinfo* t = c->queueTable;
        if (sqlulSndWarnMsg(t ? t->mrQ : nullptr, t ? t->pAgentEDU : nullptr, c, SQLU_WARN_NEXT_INPUT, nullptr,
                            SQLU_MSG_PRIORITY_BUFFER) != 0) {
            (void)report("write send end to q", SQLU_SQLCODE_QUEUE, 0, __LINE__);
            if (c->pReqState) c->pReqState->action = 10;  // the agent's state: leave
            return 2;
        }
    }
    return 0;
}

extern "C" int sqlulxldTerm(SQLU_CROSS_CB* cb) {
    if (!cb) return 0;
    if (cb->stagingRow) (void)sqlofmblkEx(cb->stagingRow);
    sqlulxldFreeDescribe(&cb->describe);
    if (cb->locatorWait) {
        if (cb->locatorWait->created) (void)sqlodque(&cb->locatorWait->queue);
        (void)sqlofmblkEx(cb->locatorWait);
    }
    if (cb->parserWaitAreas) {
        for (int32_t i = 0; i < cb->parserCount; ++i)
            if (int rc = sqloTermEDUWaitPost(reinterpret_cast<SQLO_WAITPOST_AREA*>(cb->parserWaitAreas + 16 * i)))
                (void)report("sqloTermEDUWaitPost", rc, i, __LINE__);
        (void)sqlofmblkEx(cb->parserWaitAreas);
    }
    if (cb->lobLengths) (void)sqlofmblkEx(cb->lobLengths);
    sqlulxldFreeHold(cb);
    if (SQLO_STATIC_DATA* s = sqlo_get_static_data(); s && s->crossLoad == cb) s->crossLoad = nullptr;
    (void)sqlofmblkEx(cb);
    return 0;
}
