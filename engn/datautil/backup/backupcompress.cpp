// The compression loop of a backup buffer manipulator: the source (read
// into the work area) is compressed into slots of transfer buffers, one
// record per call of the library, with every answer of the library checked
// before a byte of it is trusted. Sizes are computed in 64 bits.
#include <algorithm>
#include <cstring>
#include <string>

#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_COMPRESS;
enum Reason : uint32_t {
    kNotAllConsumed = 10,
    kProducedTooMuch = 15,
    kPartialTooMuch = 17,
    kNotOnPage = 20,
    kPartialNothing = 30,
    kBoundBroken = 35,
    kOtherResult = 38,
    kTooSmallBroken = 45,
};

void logValue(uint32_t probe, const char* text, uint32_t value) {
    sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, &value, sizeof value, SQLT_LEVEL_ERROR);
}

// The loop's failure: the log lines at the reason's probe, -2079 with the
// library's file name and 1 (or, for an unknown result, the result).
int32_t failed(SQLU_BUFMAN_CB* bm, uint32_t reason, std::string token = "1") {
    const int32_t code = sqluSetErr2Text(kFn, reason, reason, &bm->errorRecord, SQLUB_COMPRESS_FAILED,
                                         bm->compr.module.name, token.c_str());
    sqlubBufManReportError(bm, code);
    return code;
}

int32_t twoLines(SQLU_BUFMAN_CB* bm, uint32_t reason, const char* first, uint32_t a, const char* second, uint32_t b) {
    logValue(reason, first, a);
    if (second) logValue(reason, second, b);
    return failed(bm, reason);
}

struct Loop {
    SQLU_BUFMAN_CB* bm;
    const uint8_t* source;
    uint32_t left;
    uint32_t position;
    uint32_t unit;
    uint32_t page;
    uint32_t room = 0;
    uint32_t take = 0;  // m: the source bytes offered this call
};

// Keeps what one call produced: the compressed bytes, or the consumed source
// when they grew (unless the library wants its output kept).
int32_t store(Loop& l, uint32_t consumed, uint32_t produced) {
    SQLU_BUFMAN_CB* bm = l.bm;
    uint32_t length = produced;
    if (produced <= consumed || bm->compr.storeCompressed) {
        bm->object.flags |= SQLUB_COMPRESSED_FLAG;
        bm->object.extraLength = consumed;
    } else {
        std::memcpy(bm->slotData, l.source, consumed);  // consumed < produced <= room
        length = consumed;
    }
    if (int32_t rc = sqlubResizeSlot(bm, length)) return rc;
    sqlubWriteObjectHeader(bm, length, l.position);
    l.source += consumed;
    l.left -= consumed;
    l.position += consumed / l.unit;
    return 0;
}

// A round that stored nothing: the slot goes back and the next buffer is taken.
int32_t leaveRound(Loop& l) {
    sqlubDropSlot(l.bm);
    l.bm->boundCheck = 0;
    return sqlubNewBufferFor(l.bm, l.page);
}

// The source to offer: all of it, or what the bound says fits the room.
int32_t offer(Loop& l) {
    SQLU_BUFMAN_CB* bm = l.bm;
    l.take = bm->compr.partialFlag || !bm->boundCheck ? l.left : sqlubFitCompressed(bm, l.left, l.room, l.page);
    if (sqlubComprPoisoned()) return failed(bm, kOtherResult, std::to_string(SQLUV_CALL_INTERRUPTED));
    return 0;
}

enum Step { kStored, kRetry, kLeave };

// One answer of Compress: what to do next, or a failure.
int32_t judge(Loop& l, int result, uint32_t consumed, uint32_t produced, Step& step) {
    SQLU_BUFMAN_CB* bm = l.bm;
    const bool partial = bm->compr.partialFlag;
    step = kStored;
    switch (result) {
    case SQLUV_OK:
        if (consumed != l.take)
            return twoLines(bm, kNotAllConsumed,
                            "Compression library returned SQLUV_OK, but srcAct != srcSize.  srcAct:\n", consumed,
                            "srcSize:\n", l.take);
        if (produced > l.room)
            return twoLines(bm, kProducedTooMuch, "Compression library returned tgtAct > tgtSize.  tgtAct:\n",
                            produced, "tgtSize:\n", l.room);
        return store(l, consumed, produced);
    case SQLUV_PARTIAL_BUFFER:
        if (produced > l.room)
            return twoLines(bm, kPartialTooMuch, "Compression library returned tgtAct > tgtSize.  tgtAct:\n",
                            produced, "tgtSize:\n", l.room);
        if (consumed > l.take)  // more than it was given: nothing of it can be trusted
            return twoLines(bm, kNotOnPage,
                            "Compression library did not consume data to a page boundary.\nBytes consumed:\n",
                            consumed, nullptr, 0);
        if (partial) {
            if (consumed > l.page && consumed % l.page != 0)
                return twoLines(bm, kNotOnPage,
                                "Compression library did not consume data to a page boundary.\nBytes consumed:\n",
                                consumed, nullptr, 0);
            if (consumed == 0) {
                logValue(kPartialNothing,
                         "Compression library returned SQLUV_PARTIAL_BUFFER but consumed zero bytes\n", consumed);
                return failed(bm, kPartialNothing);
            }
            if (int32_t rc = store(l, consumed, produced)) return rc;
            return sqlubNextBuffer(bm);
        }
        if (!bm->boundCheck || l.take <= l.page) {
            if (consumed <= l.page) return step = kLeave, 0;
            // Offer the whole pages it managed; always less than before.
            const uint32_t next = consumed / l.page * l.page;
            l.take = next < l.take ? next : l.take - l.page;
            return step = kRetry, 0;
        }
        return twoLines(bm, kBoundBroken,
                        "GetMaxCompressedSize promised that this buffer would be big enough.\nSource size:\n", l.take,
                        "Target size:\n", l.room);
    case SQLUV_BUFFER_TOO_SMALL:
        if (partial || l.take <= l.page) return step = kLeave, 0;
        if (!bm->boundCheck) {
            bm->boundCheck = 1;
            step = kRetry;
            return offer(l);
        }
        return twoLines(bm, kTooSmallBroken,
                        "GetMaxCompressedSize promised that this buffer would be big enough.\nSource size:\n", l.take,
                        "Target size:\n", l.room);
    default:
        return failed(bm, kOtherResult, std::to_string(result));
    }
}

int32_t round(Loop& l) {
    SQLU_BUFMAN_CB* bm = l.bm;
    if (bm->compr.sizeFirstFlag) bm->boundCheck = 1;
    if (sqlubRoomLeft(bm) == 0)
        if (int32_t rc = sqlubNextBuffer(bm)) return rc;
    l.room = sqlubRoomLeft(bm);
    if (int32_t rc = sqlubReserveBytes(bm, l.room)) return rc;
    if (int32_t rc = offer(l)) return rc;
    const uint32_t exponent = sqlubPageExponent(l.page);
    for (;;) {
        uint32_t consumed = 0, produced = 0;
        bm->compr.checksum = 0;
        const int result = sqlubCompress(bm->compr.entry[SQLUB_COMPR_COMPRESS], bm->compr.handle,
                                         reinterpret_cast<const char*>(l.source), l.take, exponent,
                                         reinterpret_cast<char*>(bm->slotData), l.room, &consumed, &produced,
                                         bm->compr.checksumSlot);
        Step step;
        if (int32_t rc = judge(l, result, consumed, produced, step)) return rc;
        if (step == kStored) return 0;
        if (step == kLeave) return leaveRound(l);
    }
}

}  // namespace

uint32_t sqlubFitCompressed(SQLU_BUFMAN_CB* bm, uint32_t source, uint32_t room, uint32_t granule) {
    uint64_t d = source;
    const uint64_t c = granule ? granule : 1;
    for (;;) {
        const uint64_t bound = sqlubGetMaxCompressedSize(bm->compr.entry[SQLUB_COMPR_MAX_SIZE], bm->compr.handle,
                                                         uint32_t(d));
        if (sqlubComprPoisoned() || bound <= room) return uint32_t(std::min<uint64_t>(d, source));
        if (d <= c) return uint32_t(std::min<uint64_t>(c, source));
        // Shrink in proportion to what the bound says, in whole granules.
        uint64_t next = (d * room / bound + c - 1) / c * c;
        if (next >= d) next = d - c;
        d = next;
    }
}

int32_t sqlubCompressPiece(SQLU_BUFMAN_CB* bm, const uint8_t* source, uint32_t length, uint32_t start, uint32_t unit,
                           uint32_t pageSize) {
    if (length == 0) {
        if (int32_t rc = sqlubReserveBytes(bm, 0)) return rc;
        sqlubWriteObjectHeader(bm, 0, start);
        return 0;
    }
    Loop l{bm, source, length, start, unit ? unit : 1, pageSize ? pageSize : 4096};
    bm->boundCheck = 0;
    while (l.left > 0)
        if (int32_t rc = round(l)) return rc;
    bm->boundCheck = 0;
    return 0;
}
