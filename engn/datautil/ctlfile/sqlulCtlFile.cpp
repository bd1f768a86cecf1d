// The control file object: create, open, updates and the section stream.
#include "sqlulCtlFile.h"

#include <string.h>

#include <initializer_list>

#include "ctlfilediag.h"

namespace {

// Implements the control file object on top of the shadowed file, which does the real file work
// for it. Callers bring jobs, and a list of them is applied between one beginUpdate and one
// commit, so it reaches the file as a whole or is aborted. The fixed part lives in the layout's
// image, memory shared with the manager: create and open fill it, close and a failed create zero
// it. Behind the fixed part runs a byte stream for parameter sections, with m_position as its
// cursor. The order is init, then create or open, then jobs and transfers, then close and term.
constexpr uint32_t kFixed = SQLUL_CTL_FIXED_SIZE;

}  // namespace

// The layout is borrowed, not owned: it has to outlive this object, and changes made to its image
// by either side are seen by both.
int sqlulCtlFile::init(SQLO_MEM_POOL pool, const char* prefix, const char* minName, sqlulCtlLayout* layout) {
    m_pool = pool;
    m_layout = layout;
    m_firstError = 0;
    m_position = 0;
    m_initialised = 1;
    return m_shadow.init(pool, prefix, minName, layout);
}

// Open copies are closed before the shadow is torn down. The first failure decides the return
// code, but the shadow's term runs in either case.
int sqlulCtlFile::term() {
    int rc = 0;
    if (m_shadow.copiesOpen()) rc = close();
    if (m_shadow.term() != 0 && rc == 0) rc = SQLUL_CTL_RC_CLOSE;
    if (rc != 0) setFirstError(SQLUL_CTL_ERR_MEMORY);
    m_initialised = 0;
    return rc;
}

int sqlulCtlFile::create(uint32_t poolId, uint32_t objectId, char action,
                         const std::function<void(uint8_t* image)>& startState) {
    uint8_t* image = m_layout->image;
    const uint32_t s = ctlApgSize(image);
    const uint64_t dat = ctlGet32(image, ctlfield::datPageSize);
    // The page sizes and the LF and LOB bits must be in the image by now. With a DAT page of 4096,
    // an APg size of 8192 and both bits set, the copy size is kFixed + 4096 + 16384; with neither
    // bit it is kFixed + 4096.
    const uint64_t copySize = kFixed + dat + (sqlulCtlTestBit(image, SQLUL_CTL_BIT_LF) ? s : 0) +
                              (sqlulCtlTestBit(image, SQLUL_CTL_BIT_LOB) ? s : 0);
    int rc = m_shadow.create(copySize, kFixed + dat);
    if (rc == 0) {
        // The header replaces the fixed part's zeros but keeps what the
        // manager filled in before: page sizes, bits 2, 4, 5, source, time.
        uint8_t kept[kFixed];
        memcpy(kept, image, kFixed);
        ctlNewFileHeader(image, poolId, objectId, action);
        memcpy(image + 120, kept + 120, kFixed - 120);
        for (int bit : {SQLUL_CTL_BIT_TERMINATE_ENABLED, SQLUL_CTL_BIT_LF, SQLUL_CTL_BIT_LOB})
            if (sqlulCtlTestBit(kept, bit)) sqlulCtlSetBit(image, bit);
        ctlPut32(image, ctlfield::apgImagesNeeded, 0);
        ctlPut32(image, ctlfield::dataConsistencyPoints, 0);
        ctlPut32(image, ctlfield::smpCount, 0);
        // Nothing that is saved later may land on the fixed part.
        ctlPut64(image, ctlfield::highWaterMark, kFixed);
        // The callback runs before the checksum is stamped and before the first update starts. Set
        // any later, its changes would miss both.
        if (startState) startState(image);
        ctlStampChecksum(image);
        rc = m_shadow.beginUpdate();
    }
    // Once a step fails, rc makes the remaining ones fall through to the cleanup below.
    for (uint32_t kind : {SQLUL_CTL_PROGRESS, SQLUL_CTL_PHASE}) {
        sqlulCtlJob job{};
        if (rc == 0) rc = sqlulCtlMakeJob(m_layout, SQLUL_CTL_OP_WRITE, kind, nullptr, nullptr, &job, &m_firstError);
        if (rc == 0) rc = m_shadow.applyJob(&job, true);
    }
    if (rc == 0) rc = m_shadow.commit();
    if (rc != 0) {
        m_shadow.abortUpdate();
        m_shadow.closeAll();
        // A failed create leaves no half-filled header behind, so the page sizes and option bits
        // have to be set again before another attempt.
        memset(image, 0, kFixed);
        setFirstError(m_shadow.firstError());
    }
    return rc;
}

int sqlulCtlFile::open(int mode, const uint32_t* poolId, const uint32_t* objectId) {
    int rc = m_shadow.open(mode);
    if (rc == 0) rc = m_shadow.read(poolId, objectId, m_layout->image);
    // The shadow's own first error is preferred; the general file error stands in when it recorded
    // none.
    if (rc != 0) setFirstError(m_shadow.firstError() ? m_shadow.firstError() : SQLUL_CTL_ERR_FILE);
    return rc;
}

int sqlulCtlFile::close() {
    const int rc = m_shadow.closeAll();
    // The image is kept when closing fails, so its fields can still be read then.
    if (rc == 0) memset(m_layout->image, 0, kFixed);
    return rc;
}

int sqlulCtlFile::remove() { return m_shadow.remove(); }

int sqlulCtlFile::executeJobList(CtlJobList* jobs) {
    int rc = m_shadow.beginUpdate();
    // takeFirst removes each job as it goes, so after a commit the list is empty. A null list
    // still begins and commits an update, just without jobs.
    for (sqlulCtlJob job; rc == 0 && jobs && jobs->takeFirst(&job);) rc = m_shadow.applyJob(&job, true);
    if (rc == 0) return m_shadow.commit();
    // An update that failed before its commit leaves the current copy as
    // it was; its jobs are dropped, so that the next update starts clean.
    if (jobs) jobs->clear();
    m_shadow.abortUpdate();
    setFirstError(m_shadow.firstError());
    return rc;
}

// Reads at the job's offset directly, without beginning or committing an update.
int sqlulCtlFile::readJob(sqlulCtlJob* job) { return m_shadow.readAt(job); }

int sqlulCtlFile::singleUpdate(sqlulCtlJob* job) {
    int rc = m_shadow.beginUpdate();
    if (rc == 0) rc = m_shadow.applyJob(job, job->operation != SQLUL_CTL_OP_READ);
    if (rc == 0) return m_shadow.commit();
    m_shadow.abortUpdate();
    return rc;
}

int sqlulCtlFile::transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) {
    uint8_t* image = m_layout->image;
    if (flags & SQLU_CHANNEL_BEGIN) {
        // A send starts right behind the fixed part, while a receive starts where the image says
        // the stream was stored.
        if (flags & SQLU_CHANNEL_SEND) m_position = kFixed;
        if (flags & SQLU_CHANNEL_RECEIVE) m_position = ctlGet64(image, ctlfield::streamOffset);
        return 0;
    }
    if ((flags & SQLU_CHANNEL_END) && (flags & SQLU_CHANNEL_SEND)) {
        ctlPut64(image, ctlfield::streamOffset, kFixed);
        // Sends of 100, 200 and 50 bytes leave m_position at kFixed + 350, so 350 is recorded.
        // This changes the image in memory; no job is made for it here.
        ctlPut32(image, ctlfield::streamLength, (uint32_t)(m_position - kFixed));
        return 0;
    }
    const uint64_t size = sqlusSumLengths(list);
    if (size == 0 || !(flags & (SQLU_CHANNEL_SEND | SQLU_CHANNEL_RECEIVE))) return 0;
    // A read stays within the stream the file holds.
    if ((flags & SQLU_CHANNEL_RECEIVE) &&
        m_position + size > ctlGet64(image, ctlfield::streamOffset) + ctlGet32(image, ctlfield::streamLength))
        return SQLUL_CTL_RC_READ;
    // The job's length field has 32 bits, so a larger message is refused rather than cut.
    if (size > UINT32_MAX) return SQLUL_CTL_RC_WRITE;
    void* block = nullptr;
    if (!blocks || blocks->get((size_t)size, &block) != 0 || !block) {
        setFirstError(SQLUL_CTL_ERR_MEMORY);
        return SQLUL_CTL_RC_MEMORY;
    }
    memset(block, 0, (size_t)size);
    const bool writing = (flags & SQLU_CHANNEL_SEND) != 0;
    int rc = writing ? sqlusCopyOut(list, size, block) : 0;
    sqlulCtlJob job{.operation = writing ? SQLUL_CTL_OP_WRITE : SQLUL_CTL_OP_READ, .kind = SQLUL_CTL_SECTIONS,
                    .origin = 0, .offset = m_position, .buffer = block, .length = (uint32_t)size, .transferred = 0};
    if (rc == 0) rc = singleUpdate(&job);
    // The cursor moves after the update has succeeded, so a failed write or read leaves it at the
    // start of that message. The received bytes are spread to the list's entries after that.
    if (rc == 0) m_position += size;
    if (rc == 0 && !writing) rc = sqlusCopyIn(list, size, block);
    // The block serves the next message of the transfer.
    (void)blocks->put(block);
    return rc;
}
