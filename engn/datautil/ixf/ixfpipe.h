// What the IXF readers use of the load pipeline's blocks, in one place: the
// transfer buffer's bytes and input, the buffer get and put of the
// formatter, the load's code pages, options, interrupt and input count.
#pragma once

#include "sqluFileTMod.h"
#include "sqluiiwa.h"

namespace ixf {

inline uint8_t* bufferStart(const SQLU_TBUF* b) { return b->ptrBuffer; }
inline size_t bufferLength(const SQLU_TBUF* b) { return b->usedSize > 0 ? size_t(b->usedSize) : 0; }
inline uint32_t bufferInput(const SQLU_TBUF* b) { return uint32_t(b->inputNumber); }

// The formatter's next buffer: 0, SQLU_GET_END_OF_DATA (no further buffer, whether the
// queue said end of data or end of buffers), or a negative code.
inline int getBuffer(Uiiwa* wa, SQLU_TBUF** buffer) {
    const int rc = sqlulGetBuff(wa->loadCommon, buffer, wa->formatter->inputQueue, wa->sqlca);
    return rc == SQLU_GET_END_OF_DATA || rc == SQLU_GET_END_OF_BUFFERS ? SQLU_GET_END_OF_DATA : rc;
}
inline int putBuffer(Uiiwa* wa, SQLU_TBUF* buffer) {
    return sqlulPutBuff(wa->loadCommon, buffer, wa->formatter->returnQueue, nullptr);
}

inline sqluCodePageBlock* codePages(const Uiiwa* wa) { return wa->loadCommon->codePages; }
// The bound on the growth of single-byte text in conversion: the product
// of the load's two factors, or the pair's own when the load derived none.
int64_t expansion(const sqluCodePageBlock* cp);
inline bool interrupted(const Uiiwa* wa) { return __atomic_load_n(&wa->loadCommon->interrupted, __ATOMIC_ACQUIRE) == 1; }
inline bool forceIn(const sqlucacb* cb) { return cb->fileTypeMods && cb->fileTypeMods->forceIn; }
inline int32_t tableColumns(const sqlucacb* cb) { return cb->tableColumnCount; }

// The load-wide flag of an 'S' application record of length 111.
inline void setAppRecordFlag(Uiiwa* wa) {
    if (wa->loadCommon && wa->loadCommon->pLoadACB) wa->loadCommon->pLoadACB->appRecordFlag = 1;
}
// The load is told, under its latch, that one of its inputs ended (once
// for the input, whichever reader saw its end).
inline void inputEnded(Uiiwa* wa) {
    sqlulacb* agent = wa->loadCommon ? wa->loadCommon->pLoadACB : nullptr;
    if (!agent || wa->endCounted) return;
    wa->endCounted = 1;
    (void)sqloxltcEx(&agent->inputsLatch);
    if (agent->inputsNotEnded > 0) --agent->inputsNotEnded;
    (void)sqloxultEx(&agent->inputsLatch);
}

}  // namespace ixf
