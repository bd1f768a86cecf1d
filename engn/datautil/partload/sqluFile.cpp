// The file member of the media family. Input files are opened for reading
// with the server's rights; a name that is a folder or a link is refused,
// and a FIFO's open waits for its writer only as long as the load lets it.
#include "sqluFile.h"

#include "kvtnumbers.h"
#include "sqluMediaSection.h"
#include "sqluSocket.h"
#include "sqluint.h"

namespace {

const char* const kModule = "sqluFile";

// A FIFO's reader waits for its writer in steps of this length, looking at
// the load's interrupt between them.
constexpr int32_t kWriterStepMs = 250;

// Reading never follows a link; writing makes the file when it is missing
// and starts an existing one empty, so that no old bytes trail the new.
constexpr uint32_t kReadOptions = SQLO_OPEN_READ | SQLO_OPEN_NO_LINK;
constexpr uint32_t kWriteOptions = SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_FRESH | SQLO_OPEN_NO_LINK;

}  // namespace

void sqluCSerializableFile::report(const char* text, int32_t number, int32_t line) const {
    (void)sqluReportErrToDiag(text, number, 0, line, kModule);
}

int sqluCSerializableFile::setUp(const sqluMediaSection* sources, uint32_t openMode, SQLO_MEM_POOL pool) {
    void* array = nullptr;
    if (const int rc = setUpList(sources, openMode, pool, sizeof(sqluFileDesc), &array); rc != 0) {
        report("Failed to allocate array of file desc", sources ? sources->count : 0, __LINE__);
        return rc;
    }
    m_desc = static_cast<sqluFileDesc*>(array);
    for (int32_t i = 0; i < m_count; ++i) m_desc[i].handle = -1;
    return 0;
}

int sqluCSerializableFile::openOne(int32_t index, uint32_t openFlags, int32_t timeout) {
    sqluFileDesc& d = m_desc[index];
    const char* name = nameOf(index);
    SQLO_FHANDLE handle = -1;
    if (openFlags & SQLU_OPEN_READ) {
        uint32_t attributes = 0;
        if (sqloFileAttrib(name, &attributes) != 0 || (attributes & SQLO_ATTR_FOLDER)) {
            report("Failed to validate file", index, __LINE__);
            return SQLU_MEDIA_RC_NONE_OPEN;
        }
        const bool fifo = (attributes & SQLO_ATTR_FIFO) != 0;
        if (const int rc = sqloopenp(name, kReadOptions | (fifo ? SQLO_OPEN_NO_WAIT : 0), 0, &handle); rc != 0) {
            m_lastCode = rc;
            d.flags |= SQLU_MEDIUM_OPEN_FAILED;
            report("Failed to open file", index, __LINE__);
            return SQLU_MEDIA_RC_NONE_OPEN;
        }
        if (fifo) {
            if (const int rc = awaitWriter(index, handle, timeout); rc != 0) {
                (void)sqloclose(handle);
                return rc;
            }
        }
        d.flags |= SQLU_MEDIUM_OPEN | SQLU_MEDIUM_READING;
    } else if (openFlags & SQLU_OPEN_WRITE) {
        const int rc = sqloopenp(name, kWriteOptions, 0, &handle);
        if (rc != 0 && rc != SQLO_FILE_EXISTED) {
            m_lastCode = rc;
            d.flags |= SQLU_MEDIUM_OPEN_FAILED;
            report("Failed to open file", index, __LINE__);
            return SQLU_MEDIA_RC_NONE_OPEN;
        }
        d.flags |= SQLU_MEDIUM_OPEN | SQLU_MEDIUM_WRITING;
    } else {
        return SQLU_MEDIA_RC_NONE_OPEN;
    }
    d.handle = handle;
    m_current = index;
    return 0;
}

// A FIFO's open waits for its writer in steps: the load's interrupt ends
// the wait with -3005, the time-out (-1: none) with an open failure, so a
// FIFO that never gets a writer cannot hold the reading thread.
int sqluCSerializableFile::awaitWriter(int32_t index, SQLO_FHANDLE handle, int32_t timeout) {
    for (int32_t waited = 0;; waited += kWriterStepMs) {
        const int rc = sqloAwaitWriter(handle, kWriterStepMs);
        if (rc == 0) return 0;
        m_lastCode = rc;
        if (rc != SQLO_PIPE_NO_DATA) {
            m_desc[index].flags |= SQLU_MEDIUM_OPEN_FAILED;
            report("Failed to wait for the writer of FIFO", index, __LINE__);
            return SQLU_MEDIA_RC_NONE_OPEN;
        }
        if (sqluCheckInterrupt(nullptr)) {
            report("Interrupted while waiting for the writer of FIFO", index, __LINE__);
            return SQLU_MEDIA_RC_INTERRUPTED;
        }
        if (timeout >= 0 && waited >= timeout) {
            m_desc[index].flags |= SQLU_MEDIUM_OPEN_FAILED;
            report("No writer came to FIFO", index, __LINE__);
            return SQLU_MEDIA_RC_OPEN_FAILED;
        }
    }
}

int sqluCSerializableFile::closeOne(int32_t index) {
    sqluFileDesc& d = m_desc[index];
    if (!(d.flags & SQLU_MEDIUM_OPEN)) return 0;
    const int rc = sqloclose(d.handle);
    d.handle = -1;
    d.flags &= ~(SQLU_MEDIUM_OPEN | SQLU_MEDIUM_READING | SQLU_MEDIUM_WRITING);
    if (rc != 0 && !(d.flags & SQLU_MEDIUM_FAILED)) report("Failed to close file", rc, __LINE__);
    return rc;
}

int sqluCSerializableFile::iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) {
    *written = 0;
    if (m_current < 0 || !usable(m_current)) return SQLU_MEDIA_RC_NOT_READY;
    sqluFileDesc& d = m_desc[m_current];
    size_t count = 0;
    const int rc = sqlowrite(d.handle, buffer, length, &count);
    m_lastCode = rc;
    *written = uint32_t(count);
    if (rc == 0 && count < length) {
        // The layer's write is whole; a short one is a full disk's.
        d.flags |= SQLU_MEDIUM_FAILED;
        report("Failed to write to file", int32_t(count), __LINE__);
        return SQLO_DEVICE_FULL;
    }
    if (rc != 0) {
        d.flags |= SQLU_MEDIUM_FAILED;
        report("Failed to write to file", rc, __LINE__);
    }
    return rc;
}

int sqluCSerializableFile::iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t) {
    *got = 0;
    if (m_current < 0 || !usable(m_current)) return SQLU_MEDIA_RC_NOT_READY;
    sqluFileDesc& d = m_desc[m_current];
    size_t count = 0;
    const int rc = length ? sqloread(d.handle, buffer, length, &count) : 0;
    m_lastCode = rc;
    *got = uint32_t(count);
    if (rc == 0 && length && count == 0) return SQLU_MEDIA_END_OF_DATA;
    if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA) {
        d.flags |= SQLU_MEDIUM_FAILED;
        report("Failed to read from file", rc, __LINE__);
    }
    return rc;
}

int sqluCSerializableFile::iTerm() {
    if (!m_initialised) return 0;
    const int rc = iCloseMedia(SQLU_MEDIA_ALL);
    endList(m_desc);
    m_desc = nullptr;
    return rc;
}

int sqluCSerializableFile::syncOpen() {
    int first = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        const sqluFileDesc& d = m_desc[i];
        if (!(d.flags & SQLU_MEDIUM_OPEN) || !(d.flags & SQLU_MEDIUM_WRITING) || d.handle < 0) continue;
        if (const int rc = sqlofsync(d.handle); rc != 0) {
            report("Failed to sync file", i, __LINE__);
            if (!first) first = rc;
        }
    }
    return first;
}
