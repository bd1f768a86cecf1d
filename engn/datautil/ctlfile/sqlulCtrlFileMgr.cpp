// The load control file manager: creation, consistency points, saved
// allocation pages, flags and counters.
#include "sqlulCtrlFileMgr.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <vector>

#include "ctlfilediag.h"
#include "sqluhist.h"
#include "sqloedu.h"

namespace {

// Drives the load control file: it keeps the fixed part as an in-memory image, turns changes into
// jobs and hands the queued jobs to the file object as one update. Most writers follow one
// pattern: change the image, queue jobs in m_jobs, call runJobs, and leave the list empty whatever
// the result. The file object, job list and APg manager are built on first need. Consistency
// points and page saves run under the latch, with their work in separate Locked methods. At
// restart or terminate, loadCtrlSMPs comes first, and then nextSavedPage is called until it
// returns 1.
constexpr uint32_t kFixed = SQLUL_CTL_FIXED_SIZE;
constexpr uint32_t kPageTypeLongField = 2;
constexpr uint32_t kPageTypeLob = 4;

// The 14-digit local time stamp of now.
void formatStartTime(uint8_t* image) {
    // The zeroed buffer holds 14 digits and a terminator, and the length limit of 14 keeps
    // anything behind them out of the field.
    char text[16] = {};
    sqluh_gen_timestamp(text, 0);
    kvtPutText(image, kFixed, ctlfield::startTime, text, strnlen(text, 14));
}

// Constructs a T in a block of the pool.
template <class T>
T* newInPool(SQLO_MEM_POOL pool) {
    // The object sits in a raw pool block, so it has to be released with freeInPool and not with
    // delete. A null result means the pool gave no block.
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(T), 0, &block) != 0) return nullptr;
    return new (block) T();
}

template <class T>
int freeInPool(T* object) {
    // The destructor runs by hand, as freeing the block does not run it, and it must come before
    // the memory goes back.
    object->~T();
    return sqlofmblkEx(object) == 0 ? 0 : SQLUL_CTL_RC_MEMORY;
}

}  // namespace

// Keeps the first error and returns the code, so that callers can write return fail(...). With
// first = 0 the code itself is recorded: fail(SQLUL_CTL_RC_INVALID, 0) stores
// SQLUL_CTL_RC_INVALID. Later failures still dump and return their own code but do not replace the
// stored error.
int sqlulCtrlFileMgr::fail(int code, int32_t first) {
    if (m_firstError == 0) m_firstError = first ? first : code;
    sqloDumpEDU(0);
    return code;
}

// Touches no file; it resets the state and stores the names for later. The two object pointers are
// simply nulled, so a manager that is in use needs term before another init.
int sqlulCtrlFileMgr::init(SQLO_MEM_POOL pool, const sqlulCtlPageObjects* objects, const char* prefix,
                           int terminate, const char* minName) {
    m_pool = pool;
    m_firstError = 0;
    m_consistencyPoints = 0;
    // Stays at -1 until loadCtrlSMPs has read and checked all Ctrl SMPs, which sets it to 0; after
    // that it counts the images handed back.
    m_savedPagesRead = -1;
    m_objects = objects ? *objects : sqlulCtlPageObjects{};
    m_latch = SQLO_LATCH{};
    m_ctlFile = nullptr;
    m_apgMgr = nullptr;
    snprintf(m_prefix, sizeof m_prefix, "%s", prefix ? prefix : "");
    snprintf(m_minName, sizeof m_minName, "%s", minName ? minName : "");
    m_layout = sqlulCtlLayout{.pool = pool, .initialised = 1, .flags = 0, .image = {}};
    // This bit later steers the consistency points and the end of the hand-back: with it, Ctrl
    // SMPs are kept and written; without it, a resize job is queued instead.
    if (terminate) sqlulCtlSetBit(m_layout.image, SQLUL_CTL_BIT_TERMINATE_ENABLED);
    m_initialised = 1;
    return 0;
}

int sqlulCtrlFileMgr::term() {
    // A second term, or one without init, does nothing and reports success.
    if (!m_initialised) return 0;
    int rc = 0;
    if (m_ctlFile) {
        if (m_ctlFile->term() != 0 || freeInPool(m_ctlFile) != 0) rc = fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
        m_ctlFile = nullptr;
    }
    // The APg manager is torn down even when the file object failed, and rc keeps the failure.
    if (m_apgMgr) {
        if (m_apgMgr->term() != 0 || freeInPool(m_apgMgr) != 0) rc = fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
        m_apgMgr = nullptr;
    }
    m_jobs.term();
    m_initialised = 0;
    return rc;
}

// The prefix is used when ensureCtlFile builds the file object. One that already exists is not
// told of the change, so the path has to be set before first use or after close or remove.
int sqlulCtrlFileMgr::setPath(const char* prefix) {
    snprintf(m_prefix, sizeof m_prefix, "%s", prefix ? prefix : "");
    return 0;
}

// Builds the file object on first need. close and remove null the pointer, so the next call that
// needs the file gets a fresh object with the current prefix.
int sqlulCtrlFileMgr::ensureCtlFile() {
    if (m_ctlFile) return 0;
    m_ctlFile = newInPool<sqlulCtlFile>(m_pool);
    if (!m_ctlFile) return fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
    return m_ctlFile->init(m_pool, m_prefix, m_minName, &m_layout);
}

int sqlulCtrlFileMgr::ensureJobList() {
    if (m_jobs.ready()) return 0;
    if (m_jobs.init(m_pool) != 0) {
        CTL_REPORT("Ctrl File Mgr: error initializing Job List", SQLUL_CTL_RC_MEMORY);
        return fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_INTERNAL);
    }
    return 0;
}

int sqlulCtrlFileMgr::addJob(const sqlulCtlJob& job) {
    if (m_jobs.append(job) != 0) {
        CTL_REPORT("Ctrl File Mgr: error allocating Job List", SQLUL_CTL_RC_MEMORY);
        return fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
    }
    return 0;
}

// Makes the job from the layout and queues it. The image fields the job depends on have to be set
// before this call, and nothing reaches the file until runJobs.
int sqlulCtrlFileMgr::addJob(int operation, uint32_t kind, void* buffer) {
    sqlulCtlJob job{};
    if (const int rc = sqlulCtlMakeJob(&m_layout, operation, kind, buffer, nullptr, &job, &m_firstError)) return rc;
    return addJob(job);
}

// Applies everything queued as one update. The list is empty afterwards on success and on failure,
// so jobs of a failed update cannot slip into the next one.
int sqlulCtrlFileMgr::runJobs() {
    if (const int rc = ensureCtlFile()) return rc;
    const int rc = m_ctlFile->executeJobList(&m_jobs);
    m_jobs.clear();
    if (rc != 0) return fail(rc, m_ctlFile->shadow().firstError());
    return 0;
}

int sqlulCtrlFileMgr::checkPage(const uint8_t* page, const SQLB_OBJECT_DESC* object, uint32_t flags) {
    if (!object) return 0;  // no descriptor of that object: nothing to check against
    if (sqlbcres(reinterpret_cast<const SQLB_PAGE*>(page), object, flags, m_objects.globals) != 0)
        return fail(SQLUL_CTL_RC_BAD_JOB, SQLUL_CTL_RC_BAD_JOB);
    return 0;
}

int sqlulCtrlFileMgr::create(int type, uint32_t poolId, uint32_t objectId, char action, uint32_t datPageSize,
                             uint32_t inxPageSize, const uint32_t* lfPageSize, const uint32_t* lobPageSize,
                             const char* sourceName, const std::function<void(uint8_t* image)>& startState) {
    if (const int rc = ensureCtlFile()) return rc;
    // Any type but SQLUL_CTL_CREATE_NEW opens an existing file, and the sizes, source name and
    // startState arguments are not used then.
    if (type != SQLUL_CTL_CREATE_NEW) {
        static constexpr int kModes[5] = {0, 0, 0, 3, 4};
        int mode = 0;
        // Type 3 opens with mode 3 and type 4 with mode 4, while type 2 maps to 0. A value outside
        // 2 to 4 is reported, but the open still goes ahead with mode 0.
        if (type >= 2 && type <= 4)
            mode = kModes[type];
        else
            CTL_REPORT("invalid open flag for ctrl file", type);
        if (const int rc = m_ctlFile->open(mode, &poolId, &objectId)) return fail(rc, m_ctlFile->firstError());
        return 0;
    }
    uint8_t* image = m_layout.image;
    ctlPut32(image, ctlfield::datPageSize, datPageSize);
    ctlPut32(image, ctlfield::inxPageSize, inxPageSize);
    // Long field and LOB objects share one APg size field, and the LOB size wins: 4096 for long
    // fields and 8192 for LOBs stores 8192. With neither object the field is 0.
    ctlPut32(image, ctlfield::apgPageSize, lobPageSize ? *lobPageSize : lfPageSize ? *lfPageSize : 0);
    if (lfPageSize) sqlulCtlSetBit(image, SQLUL_CTL_BIT_LF);
    if (lobPageSize) sqlulCtlSetBit(image, SQLUL_CTL_BIT_LOB);
    // The sizes are checked before the file is made, because the file object computes the size of
    // a copy from them.
    if (!ctlSizesSound(image)) return fail(SQLUL_CTL_RC_CREATE, SQLUL_CTL_ERR_INTERNAL);
    const char* source = sourceName ? sourceName : "";
    kvtPutText(image, kFixed, ctlfield::sourceName, source, strnlen(source, ctlfield::sourceName.width));
    formatStartTime(image);
    // The image has to be filled before this call: the file object carries these fields over into
    // the new header and commits them with it.
    if (const int rc = m_ctlFile->create(poolId, objectId, action, startState)) return fail(rc, m_ctlFile->firstError());
    return 0;
}

// Closes the copies and destroys the file object, also when closing failed, so the pointer is null
// on return. Without a file object there is nothing to do and the result is 0.
int sqlulCtrlFileMgr::close() {
    int rc = 0;
    if (m_ctlFile) {
        if (m_ctlFile->shadow().copiesOpen()) rc = m_ctlFile->close();
        if (m_ctlFile->term() != 0 && rc == 0) rc = SQLUL_CTL_RC_CLOSE;
        if (freeInPool(m_ctlFile) != 0) rc = fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
        m_ctlFile = nullptr;
    }
    return rc ? fail(rc, SQLUL_CTL_ERR_FILE) : 0;
}

int sqlulCtrlFileMgr::remove() {
    if (const int rc = ensureCtlFile()) return rc;
    // The result of the removal is the one returned; the object is then discarded in either case.
    int rc = m_ctlFile->remove();
    m_ctlFile->term();
    freeInPool(m_ctlFile);
    m_ctlFile = nullptr;
    return rc ? fail(rc, SQLUL_CTL_ERR_FILE) : 0;
}

void sqlulCtrlFileMgr::lock() {
    // The flag is read once, so that the wait and the get are either both tracked or both left
    // out, even if it changes while this thread waits.
    const bool tracking = g_sqlzUseLatchTracking != 0;
    if (tracking) sqlo_track_wait_latch(&m_latch);
    sqloxltcEx(&m_latch);
    if (tracking) sqlo_track_get_latch(0);
}

void sqlulCtrlFileMgr::unlock() {
    sqloxultEx(&m_latch);
    if (g_sqlzUseLatchTracking != 0) sqlo_track_drop_latch(&m_latch);
}

int sqlulCtrlFileMgr::writeConsistencyPoint(uint8_t* datPage0, uint8_t* lfPage0, uint8_t* lobPage0,
                                            uint32_t datPages, uint32_t phaseValue, const uint8_t* progress,
                                            int withData, int loadPhaseEnded) {
    // The work sits in a separate method so that its many early returns all come back through the
    // unlock here.
    lock();
    const int rc =
        consistencyPointLocked(datPage0, lfPage0, lobPage0, datPages, phaseValue, progress, withData, loadPhaseEnded);
    unlock();
    return rc;
}

// Updates the image, queues its records, the changed Ctrl SMPs and the page 0 images, and runs
// them as one update. The caller must hold the latch. The image and the counter are changed before
// the jobs run, so they keep the new values when the update fails.
int sqlulCtrlFileMgr::consistencyPointLocked(uint8_t* datPage0, uint8_t* lfPage0, uint8_t* lobPage0,
                                             uint32_t datPages, uint32_t phaseValue, const uint8_t* progress,
                                             int withData, int loadPhaseEnded) {
    if (const int rc = ensureJobList()) return rc;
    uint8_t* image = m_layout.image;
    ctlPut32(image, ctlfield::datPages, datPages);
    ctlPut32(image, ctlfield::phaseValue, phaseValue);
    // Offsets for the page 0 images are handed out at the first consistency point of this manager,
    // according to which pages are given then. Later points reuse those places.
    if (m_consistencyPoints == 0) ctlPlacePage0(image, datPage0 != nullptr, lfPage0 != nullptr, lobPage0 != nullptr);
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_CPT_DONE);
    if (loadPhaseEnded) sqlulCtlSetBit(image, SQLUL_CTL_BIT_LOAD_PHASE_E);
    // Without progress data the image keeps its earlier counters, which are written again.
    if (progress) memcpy(image + ctlfield::progress.offset, progress, ctlfield::progress.width);
    if (withData) ctlPut32(image, ctlfield::dataConsistencyPoints, ctlGet32(image, ctlfield::dataConsistencyPoints) + 1);
    ++m_consistencyPoints;
    const bool tracking = sqlulCtlTestBit(image, SQLUL_CTL_BIT_TERMINATE_ENABLED) != 0;
    int rc = 0;
    if (rc == 0) rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_PROGRESS, nullptr);
    if (rc == 0) rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_PHASE, nullptr);
    if (m_apgMgr && tracking) {
        // Starts the walk over the holders, so it has to come before the first nextChangedSMP.
        m_apgMgr->startConsistencyPoint();
        // rc is tested first: when a job cannot be queued, no further holder is asked for. The
        // loop ends normally when nextChangedSMP returns 1.
        for (sqlulCtlJob job; rc == 0 && m_apgMgr->nextChangedSMP(&job) == 0;) rc = addJob(job);
    }
    const uint32_t s = ctlApgSize(image), datSize = ctlGet32(image, ctlfield::datPageSize);
    // A page 0 goes to the file only where its offset was placed.
    struct Page0 {
        uint8_t* page;
        uint32_t kind;
        kvtRecordField offset;
        uint32_t size;
    };
    const Page0 pages[3] = {
        {.page = datPage0, .kind = SQLUL_CTL_DAT_PAGE0, .offset = ctlfield::datPage0, .size = datSize},
        {.page = lfPage0, .kind = SQLUL_CTL_LF_PAGE0, .offset = ctlfield::lfPage0, .size = s},
        {.page = lobPage0, .kind = SQLUL_CTL_LOB_PAGE0, .offset = ctlfield::lobPage0, .size = s},
    };
    for (const Page0& p : pages) {
        // A page that was not given, or whose offset is 0, is skipped. A LOB page 0 that gets no
        // offset at the first point is therefore not written by later ones either.
        if (!p.page || !ctlGet64(image, p.offset)) continue;
        // The checksum is put into the caller's own page, and before the update runs, so that the
        // image in the file carries it.
        sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(p.page), p.size);
        if (rc == 0) rc = addJob(SQLUL_CTL_OP_WRITE, p.kind, p.page);
    }
    // Without terminate support the update ends with the resize job that discardSavedPages also
    // uses.
    if (rc == 0 && !tracking) rc = addJob(SQLUL_CTL_OP_RESIZE, 0, nullptr);
    if (rc == 0) rc = runJobs();
    m_jobs.clear();
    if (rc != 0) return rc;
    // The order must match that of pages above, as both are walked with the same index. The checks
    // run after the commit, so an error from here does not mean that the consistency point is
    // missing from the file.
    const SQLB_OBJECT_DESC* objects[3] = {m_objects.dat, m_objects.lf, m_objects.lob};
    for (int i = 0; i < 3; ++i)
        if (pages[i].page && ctlGet64(image, pages[i].offset))
            if (const int check = checkPage(pages[i].page, objects[i], 0)) return check;
    return 0;
}

int sqlulCtrlFileMgr::enableAPgTracking() {
    if (!m_apgMgr) {
        m_apgMgr = newInPool<sqlulAPgMgr>(m_pool);
        if (!m_apgMgr) {
            CTL_REPORT("Ctrl File Mgr: error allocating Var-Part Mgr", SQLUL_CTL_RC_MEMORY);
            return fail(SQLUL_CTL_RC_MEMORY, SQLUL_CTL_ERR_MEMORY);
        }
        m_apgMgr->init(m_pool, &m_layout);
    }
    const uint8_t* image = m_layout.image;
    // The limits are taken from the image on each call, not just when the manager is made, so
    // changes to these fields since the last call are picked up.
    m_apgMgr->setLimits(ctlGet32(image, ctlfield::lfLimit), ctlGet32(image, ctlfield::lobLimit),
                        ctlGet32(image, ctlfield::lobValue));
    return 0;
}

int sqlulCtrlFileMgr::saveAPg(uint8_t* page) { return saveAPgs(&page, 1); }

// All pages of one call share one latch hold and one file update, which makes a batch cheaper than
// saving its pages one by one.
int sqlulCtrlFileMgr::saveAPgs(uint8_t* const* pages, uint32_t count) {
    lock();
    const int rc = saveAPgsLocked(pages, count);
    unlock();
    return rc;
}

int sqlulCtrlFileMgr::saveAPgsLocked(uint8_t* const* pages, uint32_t count) {
    if (const int rc = ensureJobList()) return rc;
    if (const int rc = enableAPgTracking()) return rc;
    int rc = 0;
    std::vector<uint8_t*> saved;  // the pages recorded now (one saved before keeps its first image)
    for (uint32_t i = 0; i < count && rc == 0; ++i) {
        // The jobs are the page image, its Ctrl SMP and the phase record, in that order. They need
        // no clearing, since recordPage sets operation to 0 in those it does not make.
        sqlulCtlJob jobs[3];
        if ((rc = m_apgMgr->recordPage(pages[i], &jobs[0], &jobs[1], &jobs[2])) != 0) {
            rc = fail(rc, m_apgMgr->firstError());
            break;
        }
        // No image job means that the page needs no new image; it gets no checksum and no check
        // either.
        if (jobs[0].operation == 0) continue;
        saved.push_back(pages[i]);
        // Must happen before runJobs, or the saved image would carry an outdated checksum.
        sqlbSetChkSum(reinterpret_cast<SQLB_PAGE*>(pages[i]), ctlApgSize(m_layout.image));
        for (const sqlulCtlJob& job : jobs)
            if (rc == 0 && job.operation != 0) rc = addJob(job);
    }
    // When none of the pages is new, the file is not touched at all.
    if (rc == 0 && !saved.empty()) rc = runJobs();
    m_jobs.clear();
    if (rc != 0) return rc;
    for (const uint8_t* page : saved)
        if (const int check = checkPage(page, (page[22] & 0xfu) == kPageTypeLongField ? m_objects.lf : m_objects.lob, 0))
            return check;
    return 0;
}

// Reads the Ctrl SMPs one after another into the APg manager's holders, which nextSavedPage then
// works from. It stops at the first one that cannot be read or fails its check.
int sqlulCtrlFileMgr::loadCtrlSMPs() {
    if (const int rc = enableAPgTracking()) return rc;
    if (const int rc = ensureCtlFile()) return rc;
    for (;;) {
        sqlulCtlJob job{};
        const int next = m_apgMgr->nextSMPToRead(&job);
        if (next == 1) break;
        if (next != 0) return fail(next, m_apgMgr->firstError());
        if (const int rc = m_ctlFile->readJob(&job)) return fail(rc, m_ctlFile->shadow().firstError());
        // A torn or misplaced Ctrl SMP would give back the wrong pages.
        const uint8_t* smp = static_cast<const uint8_t*>(job.buffer);
        // The checksum catches damaged content. Comparing the offset stored in the SMP with the
        // one it was read from catches an intact SMP that belongs elsewhere.
        if (!ctlSmpChecksumHolds(smp) || ctlSmpOwnOffset(smp) != job.offset) {
            CTL_REPORT("Ctrl File Mgr: Ctrl SMP fails its check", SQLUL_CTL_RC_INVALID);
            return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
        }
    }
    m_savedPagesRead = 0;
    return 0;
}

// Gives back one saved image per call: 0 with the page filled, 1 when none is left, anything else
// is an error. The call that finds none left also does the closing work on the file, so callers
// should go on until they get it.
int sqlulCtrlFileMgr::nextSavedPage(uint8_t* page, uint32_t size, int* terminate, int* restart) {
    if (const int rc = enableAPgTracking()) return rc;
    if (const int rc = ensureCtlFile()) return rc;
    uint8_t* image = m_layout.image;
    sqlulCtlJob job{};
    // Set before the manager completes the job, so that the image is read straight into the
    // caller's page.
    job.buffer = page;
    const int next = m_apgMgr->nextSavedPage(&job, terminate, restart);
    if (next == 0) {
        // The upper bound protects the caller's buffer. The lower one makes sure the header fields
        // used below are there: the number at offset 28 ends at byte 32.
        if (job.length > size || job.length < 32) return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
        if (const int rc = m_ctlFile->readJob(&job)) return fail(rc, m_ctlFile->shadow().firstError());
        ++m_savedPagesRead;
        const uint32_t type = page[22] & 0xfu;
        if (type != kPageTypeLongField && type != kPageTypeLob) return fail(SQLUL_CTL_RC_INVALID, 4);
        if (const int rc = checkPage(page, type == kPageTypeLongField ? m_objects.lf : m_objects.lob,
                                     SQLUL_PAGE_CHECK_READ))
            return rc;
        // The page is recorded again in memory. With null job pointers nothing is queued, as its
        // image is already in the file.
        return m_apgMgr->recordPage(page, nullptr, nullptr, nullptr);
    }
    if (!sqlulCtlTestBit(image, SQLUL_CTL_BIT_TERMINATE_ENABLED)) {
        // Without terminate support the images have no further use once restart has them all, so
        // they are dropped.
        if (const int rc = discardSavedPages()) return rc;
        return 1;
    }
    // Every saved page is back: the restart bits of the SMPs are cleared.
    if (const int rc = ensureJobList()) return rc;
    m_apgMgr->startConsistencyPoint();
    int rc = 0;
    for (sqlulCtlJob smp; rc == 0 && m_apgMgr->nextChangedSMP(&smp) == 0;) rc = addJob(smp);
    // The phase record goes into the same update as the SMPs, so the file holds both changes or
    // neither.
    if (rc == 0) rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_PHASE, nullptr);
    if (rc == 0) rc = runJobs();
    m_jobs.clear();
    // Success becomes 1 here, the sign that no page is left; 0 would tell the caller that a page
    // was delivered.
    return rc ? rc : 1;
}

int sqlulCtrlFileMgr::discardSavedPages() {
    if (const int rc = ensureJobList()) return rc;
    uint8_t* image = m_layout.image;
    int rc = addJob(SQLUL_CTL_OP_RESIZE, 0, nullptr);
    if (rc == 0) rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_PHASE, nullptr);
    // A life boat still marked in the image is dropped too: its bit and 24 bytes from lbOperation
    // on are cleared, and its record joins the same update as the resize.
    if (rc == 0 && sqlulCtlTestBit(image, SQLUL_CTL_BIT_LIFE_BOAT)) {
        sqlulCtlClearBit(image, SQLUL_CTL_BIT_LIFE_BOAT);
        memset(image + ctlfield::lbOperation.offset, 0, 24);
        rc = addJob(SQLUL_CTL_OP_WRITE, SQLUL_CTL_LIFEBOAT, nullptr);
    }
    if (rc == 0) rc = runJobs();
    m_jobs.clear();
    return rc;
}

// Writes one record of the image as an update of its own. The caller changes the image first.
int sqlulCtrlFileMgr::writeRecord(uint32_t kind) {
    if (const int rc = ensureJobList()) return rc;
    int rc = addJob(SQLUL_CTL_OP_WRITE, kind, nullptr);
    if (rc == 0) rc = runJobs();
    m_jobs.clear();
    return rc;
}

int sqlulCtrlFileMgr::setFlag(int bit, int write, int set) {
    if (set)
        sqlulCtlSetBit(m_layout.image, bit);
    else
        sqlulCtlClearBit(m_layout.image, bit);
    // With write = 0 the bit changes in memory and reaches the file with the next phase record,
    // for instance that of a consistency point. This lets several flags share one write.
    return write ? writeRecord(SQLUL_CTL_PHASE) : 0;
}

// progress must not be null here, unlike at a consistency point, and must hold the full width of
// the progress field.
int sqlulCtrlFileMgr::setCounters(const uint8_t* progress, int write) {
    memcpy(m_layout.image + ctlfield::progress.offset, progress, ctlfield::progress.width);
    return write ? writeRecord(SQLUL_CTL_PROGRESS) : 0;
}

int sqlulCtrlFileMgr::readDatPage0(uint8_t* page, uint32_t size) {
    if (const int rc = ensureCtlFile()) return rc;
    sqlulCtlJob job{};
    if (const int rc = sqlulCtlMakeJob(&m_layout, SQLUL_CTL_OP_READ, SQLUL_CTL_DAT_PAGE0, page, nullptr, &job,
                                       &m_firstError))
        return fail(rc, 0);
    // Checked before the read, because the job would otherwise write past the end of the caller's
    // buffer.
    if (job.length > size) return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
    if (const int rc = m_ctlFile->readJob(&job)) return fail(rc, m_ctlFile->shadow().firstError());
    return checkPage(page, m_objects.dat, SQLUL_PAGE_CHECK_READ);
}

// Returns 0 with the page filled, 1 when the file holds no such page, and an error otherwise.
int sqlulCtrlFileMgr::readSavedPage0(uint32_t kind, uint8_t* page, uint32_t size) {
    if (kind != SQLUL_CTL_LF_PAGE0 && kind != SQLUL_CTL_LOB_PAGE0) return fail(SQLUL_CTL_RC_INVALID, 0);
    if (const int rc = ensureCtlFile()) return rc;
    // An offset of 0 means that no place was assigned, which is normal for a table without that
    // object, so it is not recorded as an error.
    if (!ctlGet64(m_layout.image, kind == SQLUL_CTL_LF_PAGE0 ? ctlfield::lfPage0 : ctlfield::lobPage0)) return 1;
    sqlulCtlJob job{};
    if (const int rc = sqlulCtlMakeJob(&m_layout, SQLUL_CTL_OP_READ, kind, page, nullptr, &job, &m_firstError))
        return fail(rc, 0);
    if (job.length > size || job.length == 0) return fail(SQLUL_CTL_RC_INVALID, SQLUL_CTL_ERR_FILE);
    if (const int rc = m_ctlFile->readJob(&job)) return fail(rc, m_ctlFile->shadow().firstError());
    return checkPage(page, kind == SQLUL_CTL_LF_PAGE0 ? m_objects.lf : m_objects.lob, SQLUL_PAGE_CHECK_READ);
}

// The file object serves as the channel: the container calls its transfer, which puts the sections
// behind the fixed part. Each message is an update of its own, so the sections as a whole are not
// one update.
int sqlulCtrlFileMgr::saveSections(sqlulSectionContainer* container) {
    if (const int rc = ensureCtlFile()) return rc;
    return container->transfer(m_ctlFile, 5) == 0 ? 0 : fail(SQLUL_CTL_RC_WRITE, m_ctlFile->firstError());
}

// The start and length of the stream come from the image, so the file has to be open and its image
// read before this call.
int sqlulCtrlFileMgr::loadSections(sqlulSectionContainer* container) {
    if (const int rc = ensureCtlFile()) return rc;
    return container->transfer(m_ctlFile, 6) == 0 ? 0 : fail(SQLUL_CTL_RC_READ, m_ctlFile->firstError());
}

// Checks the image in memory and reads nothing from the file. A failure is not passed through
// fail, so it causes no dump.
int sqlulCtrlFileMgr::validateImage(int expectEven, const uint32_t* poolId, const uint32_t* objectId) {
    return sqlulCtlValidate(expectEven, poolId, objectId, nullptr, &m_layout, &m_firstError);
}
