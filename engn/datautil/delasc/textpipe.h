// What the text readers use of the load pipeline: the formatter's buffer
// get (end of data and end of buffers both mean that no buffer will come)
// and put, and the load options they read.
#pragma once

#include "sqluFileTMod.h"
#include "sqluiiwa.h"

namespace delasc {

inline int getBuffer(sqlucacb* cb, sqluFormatterCB* formatter, SQLU_TBUF** buffer, sqlca* ca) {
    const int rc = sqlulGetBuff(cb, buffer, formatter->inputQueue, ca);
    return rc == SQLU_GET_END_OF_DATA || rc == SQLU_GET_END_OF_BUFFERS ? SQLU_GET_END_OF_DATA : rc;
}
inline int putBuffer(sqlucacb* cb, sqluFormatterCB* formatter, SQLU_TBUF* buffer) {
    return sqlulPutBuff(cb, buffer, formatter->returnQueue, nullptr);
}
inline uint8_t* dataStart(const SQLU_TBUF* b) { return b->ptrBuffer; }
inline size_t dataLength(const SQLU_TBUF* b) { return b && b->usedSize > 0 ? size_t(b->usedSize) : 0; }

// The first transfer buffer of a reader's state: 0 with the state's
// buffer and position set, or with `ended` set when the input holds none;
// else the get's negative code.
template <class State, class Flag>
int firstBuffer(State* s, Flag& ended) {
    SQLU_TBUF* b = nullptr;
    const int rc = getBuffer(s->common.loadCommon, s->common.formatter, &b, s->common.sqlca);
    if (rc < 0) {
        s->buffer = b;
        if (b) s->bufferPos = dataStart(b);
        return rc;
    }
    if (rc == SQLU_GET_END_OF_DATA || !b || dataLength(b) == 0) {
        if (b) (void)putBuffer(s->common.loadCommon, s->common.formatter, b);
        ended = 1;
        return 0;
    }
    s->buffer = b;
    s->bufferPos = dataStart(b);
    return 0;
}

// A cleared block of the reader's pool: 0, or -3011.
inline int allocate(SQLO_MEM_POOL pool, size_t size, void** block) {
    *block = nullptr;
    return sqlogmblk(pool, size, SQLO_MEM_CLEAR, block) == 0 && *block ? 0 : -3011;
}

inline const sqluFileTModOptions* mods(const sqlucacb* cb) { return cb ? cb->fileTypeMods : nullptr; }
// A line feed inside a character string does not end the record.
inline bool stringsHoldRecordDelimiters(const sqlucacb* cb) { return mods(cb) && mods(cb)->delPriorityChar; }
inline bool keepRecordText(const sqlucacb* cb) { return cb && cb->keepRecordText; }
inline bool interrupted(const sqlucacb* cb) { return cb && __atomic_load_n(&cb->interrupted, __ATOMIC_ACQUIRE) == 1; }

}  // namespace delasc
