// The manager's life boat: the media header and the source and copy
// location lists, saved behind the file's data and read back in place.
#include <string.h>

#include "ctlfilediag.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kMediaHeader = SQLU_MEDIA_HEADER_SIZE;
constexpr uint32_t kListHead = 12;  // media type, 3 bytes, sessions, a 4-byte pointer slot

// The image size of a list (its 12-byte head and entries, by the load's
// one size table): 0 for none, false for a type the load does not know.
bool imageSize(const sqlu_media_list* list, uint64_t* size) {
    *size = 0;
    if (!list) return true;
    uint32_t bytes = 0;
    if (sqluvMediaListSize(list, &bytes) != 0) return false;
    *size = bytes;
    return true;
}

// The list image: its head with a zero pointer slot (an address means
// nothing in a file), then its entries.
void writeImage(uint8_t* at, const sqlu_media_list* list, uint64_t size) {
    memset(at, 0, kListHead);
    at[0] = (uint8_t)list->media_type;
    kvtPut32(at, kListHead, {.offset = 4, .width = 4}, (uint32_t)list->sessions);
    if (size > kListHead && list->target.other) memcpy(at + kListHead, list->target.other, size - kListHead);
}

// Reads a list image of `size` bytes back: the entries its head announces
// must fit the size.
bool readImage(const uint8_t* at, uint64_t size, sqlu_media_list* list, const uint8_t** queueData) {
    if (size < kListHead) return false;
    uint32_t sessions = 0;
    kvtGet32(at, kListHead, {.offset = 4, .width = 4}, &sessions);
    sqlu_media_list read{};
    read.media_type = (char)at[0];
    read.sessions = (int32_t)sessions;
    read.target.other = const_cast<uint8_t*>(at + kListHead);
    // A 'Q' list's size is in its data's first word, which must be there.
    if (read.media_type == 'Q' && size < kListHead + 8) return false;
    uint64_t need = 0;
    if (!imageSize(&read, &need) || need > size) return false;
    *list = read;
    if (list->media_type == 'Q') *queueData = at + kListHead + 8;  // behind the entry's own 8-byte head
    return true;
}

}  // namespace

int sqlulCtrlFileMgr::saveLifeBoat(uint8_t operation, const uint8_t* mediaHeader, const sqlu_media_list* source,
                                   const sqlu_media_list* copy) {
    if (const int rc = ensureJobList()) return rc;
    uint64_t sourceSize = 0, copySize = 0;
    if (!imageSize(source, &sourceSize) || !imageSize(copy, &copySize)) {
        CTL_REPORT("Ctrl File Mgr: unknown media list type", SQLUL_CTL_RC_BAD_JOB);
        return fail(SQLUL_CTL_RC_BAD_JOB, SQLUL_CTL_ERR_INTERNAL);
    }
    const uint64_t total = kMediaHeader + sourceSize + copySize;
    if (total > UINT32_MAX) return fail(SQLUL_CTL_RC_BAD_JOB, SQLUL_CTL_ERR_INTERNAL);
    void* block = nullptr;
    if (sqlogmblk(m_pool, (size_t)total, 0, &block) != 0) return fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
    uint8_t* data = static_cast<uint8_t*>(block);
    if (mediaHeader)
        memcpy(data, mediaHeader, kMediaHeader);
    else
        memset(data, 0, kMediaHeader);
    if (source) writeImage(data + kMediaHeader, source, sourceSize);
    if (copy) writeImage(data + kMediaHeader + sourceSize, copy, copySize);
    uint8_t* image = m_layout.image;
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_LIFE_BOAT);
    memset(image + ctlfield::lbOperation.offset, 0, 24);
    image[ctlfield::lbOperation.offset] = operation;
    ctlPut32(image, ctlfield::lbTotalSize, (uint32_t)total);
    ctlPut32(image, ctlfield::lbMediaSize, kMediaHeader);
    ctlPut32(image, ctlfield::lbSourceSize, (uint32_t)sourceSize);
    ctlPut64(image, ctlfield::lbOffset, ctlGet64(image, ctlfield::highWaterMark));
    int rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_LIFEBOAT, nullptr);
    if (rc == 0) rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_LIFEBOAT_DATA, data);
    if (rc == 0) rc = runJobs();
    m_jobs.clear();
    sqlofmblkEx(block);
    return rc;
}

int sqlulCtrlFileMgr::readLifeBoat(uint8_t* buffer, uint32_t size, sqlulLifeBoatView* view) {
    const uint8_t* image = m_layout.image;
    if (!sqlulCtlTestBit(image, SQLUL_CTL_BIT_LIFE_BOAT)) return 0;
    if (const int rc = ensureCtlFile()) return rc;
    const uint32_t total = ctlGet32(image, ctlfield::lbTotalSize), media = ctlGet32(image, ctlfield::lbMediaSize);
    const uint32_t sourceSize = ctlGet32(image, ctlfield::lbSourceSize);
    // The sizes are the file's: bounded before anything is read.
    if (total > size || media != kMediaHeader || (uint64_t)media + sourceSize > total)
        return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
    sqlulCtlJob job{};
    if (const int rc = sqlulCtlMakeJob(&m_layout, SQLUL_CTL_OP_READ, SQLUL_CTL_LIFEBOAT_DATA, buffer, nullptr, &job,
                                       &m_firstError))
        return fail(rc, 0);
    if (const int rc = m_ctlFile->readJob(&job)) return fail(rc, m_ctlFile->shadow().firstError());
    sqlulLifeBoatView v{};
    v.operation = image[ctlfield::lbOperation.offset];
    v.copy = sqlulCtlTestBit(image, SQLUL_CTL_BIT_COPY_YES);
    v.mediaHeader = buffer;
    const uint8_t* ignored = nullptr;
    if (sourceSize != 0) {
        if (!readImage(buffer + media, sourceSize, &v.sourceList, &v.queueData)) return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
        v.hasSource = 1;
    }
    const uint32_t copySize = total - media - sourceSize;
    if (copySize != 0) {
        if (!readImage(buffer + media + sourceSize, copySize, &v.copyList, &ignored)) return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
        v.hasCopy = 1;
    }
    *view = v;
    return 0;
}
