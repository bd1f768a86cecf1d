// The client media list over the client-data reader's queues.
#include "sqluRemote.h"

#include "kvtnumbers.h"
#include "sqluCSerializableMedia.h"
#include "sqluMediaSection.h"
#include "sqluint.h"

namespace {

// Presents the files that arrive through a client-data reader's queue as a media list for reading.
// setUp opens the queue, iSwitchMedia moves to the next file, iReceiveBuffer takes its bytes and
// iTerm closes the queue. A null m_reader means that no queue is open, and opening or receiving
// then gives SQLU_MEDIA_RC_NONE_OPEN.
const char* const kModule = "sqluRemote";

}  // namespace

int sqluCRemoteMediaListIO::setUp(const sqluMediaSection* sources, SQLU_REMLD_CB* reader, SQLO_MEM_POOL pool) {
    m_pool = pool;
    m_initialised = 1;
    m_index = -1;
    m_reader = reader;
    // A failed open puts m_reader back to null, so a later iTerm does not close a queue that never
    // opened.
    if (const int rc = sqlulRemOpenQueue(reader)) {
        m_reader = nullptr;
        m_initialised = 0;
        return rc;
    }
    m_sources = sources;
    return 0;
}

int sqluCRemoteMediaListIO::iOpenMedia(int32_t, uint32_t, int32_t) {
    return m_reader ? sqlulRemNextFile(m_reader) : SQLU_MEDIA_RC_NONE_OPEN;
}

int sqluCRemoteMediaListIO::iSendBuffer(const void*, uint32_t, uint32_t* written) {
    if (written) *written = 0;
    (void)sqluReportErrToDiag("invalid method called : iSendBuffer", 0, 0, __LINE__, kModule);
    return 0;
}

int sqluCRemoteMediaListIO::iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t) {
    *got = 0;
    if (!m_reader) return SQLU_MEDIA_RC_NONE_OPEN;
    const int rc = sqlulRemGetData(m_reader, length, buffer, got);
    return rc == SQLO_END_OF_FILE ? SQLU_MEDIA_END_OF_DATA : rc;
}

int sqluCRemoteMediaListIO::iSwitchMedia(int32_t, int32_t) {
    // The index starts at -1: with two sources the first two calls open 0 and 1, the third ends
    // the list.
    ++m_index;
    const int32_t count = m_sources ? m_sources->count : 0;
    if (m_index >= count) return SQLU_MEDIA_NO_MORE;
    return iOpenMedia(m_index, 0, -1);
}

int sqluCRemoteMediaListIO::iTerm() {
    if (m_initialised && m_reader) (void)sqlulRemCloseQueue(m_reader);
    m_initialised = 0;
    m_reader = nullptr;
    return 0;
}
