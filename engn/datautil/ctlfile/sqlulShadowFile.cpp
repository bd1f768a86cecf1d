// The shadowed control file's two copies, its MIN file and the update
// protocol.
#include "sqlulShadowFile.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "ctlfilediag.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlofolder.h"
#include "sqluint.h"

namespace {

// Applies each update twice, first to the copy that is not current and, once that is committed, to
// the other one. An update is `beginUpdate`, then `applyJob` with `deferred` set for each job,
// then `commit`, or `abortUpdate` when a job fails. Deferred jobs write to the target and queue in
// `m_pending`; `commit` drains that queue onto the old copy and swaps the roles. The layout's
// image is shared with its owner: `writeAt` raises its high water mark, and `commit` moves its
// LSN, state bits and checksum. For existing files, `open` and then `read` settle which copy is
// current.
constexpr uint32_t kFixed = SQLUL_CTL_FIXED_SIZE;
constexpr const char* kSuffix[2] = {".CT1", ".CT2"};

// Splits the 64-bit offset into the halves the engine call takes: 0x100000010 goes as low 0x10 and
// high 1. Origin 0 counts from the start, 1 from the present position, 2 from the end.
int seekTo(SQLO_FHANDLE handle, uint64_t offset, int origin) {
    return sqlochgfileptr(handle, (uint32_t)offset, (int32_t)(offset >> 32), origin, nullptr);
}

// Writes all of `length`: false for a failed or short write.
bool writeAll(SQLO_FHANDLE handle, const void* buffer, size_t length, size_t* count) {
    // `count` is filled on failure too, so that `writeAt` can store the bytes transferred in the
    // job.
    size_t done = 0;
    const int rc = sqlowrite(handle, buffer, length, &done);
    if (count) *count = done;
    return rc == 0 && done == length;
}

// Gives the folder whose entries must be synced for a new file: "d/x" gives "d", "/x" gives "/",
// and a bare "x" gives ".".
std::string folderOf(const char* path) {
    const std::string p(path);
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : p.substr(0, cut);
}

}  // namespace

// Keeps only the pointer to `layout`, which must therefore outlive this object's use. A null name
// becomes an empty one.
int sqlulShadowFile::init(SQLO_MEM_POOL pool, const char* prefix, const char* minName, sqlulCtlLayout* layout) {
    m_pool = pool;
    m_layout = layout;
    m_handle[0] = m_handle[1] = m_minHandle = -1;
    m_open[0] = m_open[1] = m_minOpen = 0;
    // CREATED and READ are not cleared here; `closeAll` does that.
    m_flags &= ~(SQLUL_SHADOW_UPDATING | SQLUL_CTL_HEADER | SQLUL_CTL_DATA_KINDS);
    snprintf(m_prefix, sizeof m_prefix, "%s", prefix ? prefix : "");
    snprintf(m_minName, sizeof m_minName, "%s", minName ? minName : "");
    for (int i = 0; i < 4; ++i) m_buffers[i] = Buffer{.bytes = {}, .number = i, .inUse = 0, .stamp = 0};
    m_stamp = 0;
    m_mustReopen = false;
    m_initialised = 1;
    return 0;
}

int sqlulShadowFile::term() {
    const int rc = closeAll();
    m_pending.term();
    m_initialised = 0;
    return rc;
}

// Hands out the first free buffer of the four, zeroed, or null when all are in use. `createOne`
// relies on the zeros as the content it writes.
uint8_t* sqlulShadowFile::takeBuffer() {
    for (Buffer& b : m_buffers) {
        if (b.inUse) continue;
        b.inUse = 1;
        b.stamp = ++m_stamp;
        memset(b.bytes, 0, sizeof b.bytes);
        return b.bytes;
    }
    return nullptr;
}

void sqlulShadowFile::releaseBuffer(uint8_t* bytes) {
    for (Buffer& b : m_buffers)
        if (b.bytes == bytes) b.inUse = 0, b.stamp = 0;
}

// False when the name would be cut off: with 256 bytes and a suffix of four characters, a prefix
// of 251 characters fits and one of 252 does not.
bool sqlulShadowFile::copyName(int copy, char* name) const {
    const int n = snprintf(name, SQLUL_CTL_NAME_SIZE, "%s%s", m_prefix, kSuffix[copy]);
    return n > 0 && (size_t)n < SQLUL_CTL_NAME_SIZE;
}

// Hands `rc` back unchanged, so that a caller can report and return in one statement.
int sqlulShadowFile::failFile(int rc, const char* message, int engineCode) {
    CTL_REPORT(message, engineCode);
    setFirstError(engineCode ? engineCode : SQLUL_CTL_ERR_FILE);
    m_firstError = SQLUL_CTL_ERR_FILE;
    return rc;
}

// Opens with the utilities' file opener: mode 1 creates anew, 0 opens or
// creates keeping what the file holds, 3 and 4 open an existing file.
int sqlulShadowFile::openOne(const char* name, int mode, SQLO_FHANDLE* handle, int* open) {
    // The opener works on a copy of the flag; `*open` is set only after success, so a failed open
    // does not leave a file for `closeAll` to close.
    int32_t opened = *open;
    const int rc = sqlulOpenMsgfile(name, handle, &opened, mode);
    if (rc != 0) {
        *handle = -1;
        return rc;
    }
    *open = 1;
    return 0;
}

int sqlulShadowFile::syncHandle(SQLO_FHANDLE handle) { return sqlofsync(handle); }

int sqlulShadowFile::createOne(const char* name, uint64_t size, SQLO_FHANDLE* handle, int* open) {
    if (openOne(name, 1, handle, open) != 0) return failFile(SQLUL_CTL_RC_CREATE, "Error creating File", 0);
    uint8_t* zeros = takeBuffer();
    // Writes pieces of at most 4096 bytes, the size of a buffer: 10000 bytes go as 4096, 4096 and
    // 1808.
    for (uint64_t done = 0; done < size;) {
        const size_t piece = size - done < 4096 ? (size_t)(size - done) : 4096;
        if (!writeAll(*handle, zeros, piece, nullptr)) {
            releaseBuffer(zeros);
            return failFile(SQLUL_CTL_RC_WRITE, "Error pre-allocating disk space", 0);
        }
        done += piece;
    }
    releaseBuffer(zeros);
    // No sync of its own: the zeros go out with the first commit that has
    // the file as its target (the MIN file and the second copy in the
    // create's commit, the first copy in the next), whose sync fails as
    // this one would. A crash before that leaves a copy that fails its
    // checks, and the open takes the other.
    return 0;
}

int sqlulShadowFile::create(uint64_t copySize, uint64_t minSize) {
    char names[2][SQLUL_CTL_NAME_SIZE];
    int rc = 0;
    if (!copyName(0, names[0]) || !copyName(1, names[1])) rc = failFile(SQLUL_CTL_RC_CREATE, "Error creating File", 0);
    // After a failure the `rc == 0` tests skip the steps that are left, and `closeAll` below
    // closes whatever was opened until then.
    for (int i = 0; rc == 0 && i < 2; ++i) rc = createOne(names[i], copySize, &m_handle[i], &m_open[i]);
    if (rc == 0) rc = createOne(m_minName, minSize, &m_minHandle, &m_minOpen);
    // The new names must survive a crash as well as the files' bytes.
    if (rc == 0 && sqlofsyncFolder(folderOf(m_prefix).c_str()) != 0)
        rc = failFile(SQLUL_CTL_RC_CREATE, "Error creating File", 0);
    // The MIN file may lie in another folder, which then needs its own sync; for the same folder
    // the sync above is enough.
    if (rc == 0 && folderOf(m_minName) != folderOf(m_prefix) && sqlofsyncFolder(folderOf(m_minName).c_str()) != 0)
        rc = failFile(SQLUL_CTL_RC_CREATE, "Error creating File", 0);
    if (rc != 0) {
        closeAll();
        return rc;
    }
    // The first copy counts as current although it holds only zeros, so the first commit goes to
    // ".CT2". An image that starts at LSN 0 is committed there as 1, the odd number that copy must
    // hold.
    m_flags |= SQLUL_SHADOW_CREATED | SQLUL_SHADOW_CT1_CURRENT;
    m_current = 0;
    m_target = 1;
    m_mustReopen = false;
    return 0;
}

// One of the two copies is enough for true, since `read` can rebuild the other from it.
bool sqlulShadowFile::filesExist(const char* prefix) {
    for (const char* suffix : kSuffix) {
        const std::string name = std::string(prefix) + suffix;
        SQLO_FIND_HANDLE find = nullptr;
        SQLO_FIND_ENTRY entry{};
        uint32_t count = 1;
        const int rc = sqlofindf2(name.c_str(), 0, &find, &entry, &count);
        if (find) sqlofindclose(find);
        if (rc == 0 && count > 0) return true;
    }
    return false;
}

int sqlulShadowFile::open(int mode) {
    // Must come before the opens: mode 0 creates what is missing, so without this test a wrong
    // prefix would yield two empty copies instead of an error.
    if (!filesExist(m_prefix)) return failFile(SQLUL_CTL_RC_OPEN, "Ctrl File: Files do not exist.", 0);
    static constexpr const char* kCannot[2] = {"Ctrl File: cannot open Ctrl File1", "Ctrl File: cannot open Ctrl File2"};
    for (int i = 0; i < 2; ++i) {
        char name[SQLUL_CTL_NAME_SIZE];
        if (!copyName(i, name)) return failFile(SQLUL_CTL_RC_OPEN, kCannot[i], 0);
        if (const int rc = openOne(name, mode, &m_handle[i], &m_open[i])) return failFile(SQLUL_CTL_RC_OPEN, kCannot[i], rc);
    }
    if (mode != 4)
        if (const int rc = openOne(m_minName, mode, &m_minHandle, &m_minOpen))
            return failFile(SQLUL_CTL_RC_OPEN, "Ctrl File: cannot open MIN File", rc);
    // Lifts the bar that a failed commit put on `beginUpdate`.
    m_mustReopen = false;
    return 0;
}

// Reports a failure but records no first error, because `read` can still succeed with the other
// copy. The buffer must have room for the whole fixed part.
int sqlulShadowFile::readFixed(int copy, uint8_t* buffer) {
    if (seekTo(m_handle[copy], 0, 0) != 0) {
        CTL_REPORT("Ctrl File: Cannot seek to the beginning", SQLUL_CTL_RC_SEEK);
        return SQLUL_CTL_RC_SEEK;
    }
    size_t count = 0;
    if (sqloread(m_handle[copy], buffer, kFixed, &count) != 0 || count != kFixed) {
        CTL_REPORT("Ctrl File: Cannot read the fix-part", SQLUL_CTL_RC_READ);
        return SQLUL_CTL_RC_READ;
    }
    return 0;
}

int sqlulShadowFile::read(const uint32_t* poolId, const uint32_t* objectId, uint8_t* image) {
    uint8_t* copies[2] = {takeBuffer(), takeBuffer()};
    bool valid[2];
    for (int i = 0; i < 2; ++i) {
        uint32_t sizeHigh = 0, sizeLow = 0, modified = 0, permissions = 0;
        const bool stats = sqloFileStats(m_handle[i], &sizeHigh, &sizeLow, &modified, &permissions) == 0;
        const uint64_t fileSize = (uint64_t)sizeHigh << 32 | sizeLow;
        // A copy counts only if its fixed part can be read, passes the checks for its own LSN
        // parity and describes nothing beyond the file's real size. The ids are passed on to the
        // check as given.
        valid[i] = stats && readFixed(i, copies[i]) == 0 && sqlulCtlValidate(i == 0, poolId, objectId, copies[i]) == 0 &&
                   ctlBoundsHold(copies[i], fileSize);
    }
    int current = -1;
    // Both are valid when a crash came after the target's header was committed and before the old
    // one was marked INVALID. With LSN 4 in ".CT1" and 5 in ".CT2", the second wins. Equal numbers
    // cannot meet here, as one copy must be even and the other odd.
    if (valid[0] && valid[1])
        current = ctlGet64(copies[0], ctlfield::lsn) > ctlGet64(copies[1], ctlfield::lsn) ? 0 : 1;
    else if (valid[0] || valid[1])
        current = valid[0] ? 0 : 1;
    // Comes before `synchronise`, which ends by building the MIN file from the layout's image.
    // When neither copy is valid the caller's image stays as it was.
    if (current >= 0) memcpy(image, copies[current], kFixed);
    releaseBuffer(copies[0]);
    releaseBuffer(copies[1]);
    if (current < 0) return SQLUL_CTL_RC_INVALID;
    m_current = current;
    m_target = 1 - current;
    if (const int rc = synchronise(m_current, m_target)) return rc;
    m_flags |= SQLUL_SHADOW_READ;
    // `beginUpdate` derives both roles from this flag, so it has to agree with the copy chosen
    // here.
    if (current == 0)
        m_flags |= SQLUL_SHADOW_CT1_CURRENT;
    else
        m_flags &= ~SQLUL_SHADOW_CT1_CURRENT;
    return 0;
}

// Copies the whole file, header included. The destination then carries the source's LSN, which has
// the wrong parity for it, so a further open before the next commit still chooses the source.
int sqlulShadowFile::synchronise(int from, int to) {
    if (seekTo(m_handle[from], 0, 0) != 0)
        return failFile(SQLUL_CTL_RC_SEEK, "Cannot seek to the beginning for read", 0);
    if (seekTo(m_handle[to], 0, 0) != 0)
        return failFile(SQLUL_CTL_RC_SEEK, "Cannot seek to the beginning for write", 0);
    uint8_t* piece = takeBuffer();
    uint64_t total = 0;
    int rc = 0;
    for (;;) {
        size_t count = 0;
        const int read = sqloread(m_handle[from], piece, 4096, &count);
        if (read == SQLO_END_OF_FILE || (read == 0 && count == 0)) break;
        if (read != 0) {
            rc = failFile(SQLUL_CTL_RC_READ, "Cannot read from valid Ctrl File for synup", read);
            break;
        }
        if (!writeAll(m_handle[to], piece, count, nullptr)) {
            rc = failFile(SQLUL_CTL_RC_WRITE, "Cannot write to invalid Ctrl File for synup", 0);
            break;
        }
        total += count;
        // A short piece is the last one: 9000 bytes come as 4096, 4096 and 808, and the file is
        // then cut at 9000.
        if (count < 4096) break;
    }
    releaseBuffer(piece);
    // A longer old copy keeps no bytes behind the current one's end.
    if (rc == 0 && sqlonewsize(m_handle[to], (uint32_t)total, (uint32_t)(total >> 32)) != 0)
        rc = failFile(SQLUL_CTL_RC_RESIZE, "Cannot write to invalid Ctrl File for synup", 0);
    return rc ? rc : refreshMin();
}

int sqlulShadowFile::closeAll() {
    int rc = 0;
    SQLO_FHANDLE* handles[3] = {&m_handle[0], &m_handle[1], &m_minHandle};
    int* opens[3] = {&m_open[0], &m_open[1], &m_minOpen};
    for (int i = 0; i < 3; ++i) {
        // Goes on after a failed close so that the remaining files are closed too. The failed one
        // is also marked closed and is not closed a second time.
        if (!*opens[i]) continue;
        if (sqloclose(*handles[i]) != 0) rc = failFile(SQLUL_CTL_RC_CLOSE, "Error closing File.", 0);
        *handles[i] = -1;
        *opens[i] = 0;
    }
    if (rc == 0) m_flags &= ~(SQLUL_SHADOW_CREATED | SQLUL_SHADOW_READ);
    return rc;
}

int sqlulShadowFile::remove() {
    if (copiesOpen())
        if (const int rc = closeAll()) return rc;
    return deleteFiles(m_prefix);
}

// Removes the two copies under any prefix given; the MIN file is left alone.
int sqlulShadowFile::deleteFiles(const char* prefix) {
    int rc = 0;
    for (const char* suffix : kSuffix) {
        const std::string name = std::string(prefix) + suffix;
        const int del = sqlodelete(name.c_str(), 0);
        // A copy that is already gone counts as deleted, so a repeated delete succeeds. A real
        // failure does not keep the second copy from being tried.
        if (del != 0 && del != SQLO_NOT_FOUND) rc = SQLUL_CTL_RC_DELETE;
    }
    if (rc) failFile(rc, "Error deleting Load CTRL", 0);
    return rc;
}

int sqlulShadowFile::beginUpdate() {
    if (m_mustReopen) return failFile(SQLUL_CTL_RC_WRITE, "Ctrl File: a failed commit left the copies to the next open", 0);
    if (!m_pending.ready() && m_pending.init(m_pool) != 0) {
        setFirstError(SQLUL_CTL_ERR_MEMORY);
        return SQLUL_CTL_RC_MEMORY;
    }
    m_flags |= SQLUL_SHADOW_UPDATING;
    // The roles are derived anew from the flag for each update, and the target is simply the other
    // index.
    m_current = (m_flags & SQLUL_SHADOW_CT1_CURRENT) ? 0 : 1;
    m_target = 1 - m_current;
    return 0;
}

// `commit` calls this on its own failures as well; a job left in the queue would otherwise be
// replayed by the next update's commit.
void sqlulShadowFile::abortUpdate() {
    m_pending.clear();
    m_flags &= ~(SQLUL_SHADOW_UPDATING | SQLUL_CTL_HEADER | SQLUL_CTL_DATA_KINDS);
}

int sqlulShadowFile::applyJob(sqlulCtlJob* job, bool deferred) {
    int rc = 0;
    switch (job->operation) {
    case SQLUL_CTL_OP_WRITE:
        // Without `deferred` the job goes to the current copy and is not queued. This is the path
        // `commit` takes for its replay, where queueing again would keep the loop from ending.
        if (!deferred) return writeAt(currentHandle(), job);
        // A kind is either exactly the header or made up of data kind bits only.
        if (job->kind != SQLUL_CTL_HEADER && (job->kind & ~SQLUL_CTL_DATA_KINDS) != 0) {
            CTL_REPORT("Invalid data type to write to File", SQLUL_CTL_RC_BAD_JOB);
            setFirstError(SQLUL_CTL_ERR_INTERNAL);
            return SQLUL_CTL_RC_BAD_JOB;
        }
        // DAT page 0 reaches the MIN file before the target copy.
        if (job->kind == SQLUL_CTL_DAT_PAGE0 && m_minOpen) rc = writeAt(m_minHandle, job);
        if (rc == 0) rc = writeAt(targetHandle(), job);
        break;
    case SQLUL_CTL_OP_READ:
        return readAt(job);
    case SQLUL_CTL_OP_RESIZE:
        if (!deferred) return resize(job, false);
        rc = resize(job, true);
        break;
    default:
        setFirstError(SQLUL_CTL_ERR_INTERNAL);
        return SQLUL_CTL_RC_BAD_JOB;
    }
    if (rc != 0) return rc;
    m_flags |= job->kind;
    // Queued only after the write: by now `writeAt` has turned an append into an absolute offset,
    // which the replay depends on.
    if (m_pending.append(*job) != 0) {
        setFirstError(SQLUL_CTL_ERR_MEMORY);
        return SQLUL_CTL_RC_MEMORY;
    }
    return 0;
}

int sqlulShadowFile::writeAt(SQLO_FHANDLE handle, sqlulCtlJob* job) {
    if (seekTo(handle, job->offset, job->origin) != 0)
        return failFile(SQLUL_CTL_RC_SEEK, "Ctrl File: cannot seek to write data to offset", 0);
    int64_t position = 0;
    // A move by 0 from the present position changes nothing and only yields where the write will
    // start. For an append to a file of 7088 bytes that is 7088, and the job becomes origin 0,
    // offset 7088.
    sqlochgfileptr(handle, 0, 0, 1, &position);
    size_t count = 0;
    const bool whole = writeAll(handle, job->buffer, job->length, &count);
    job->transferred = (uint32_t)count;
    if (!whole) return failFile(SQLUL_CTL_RC_WRITE, "Ctrl File: cannot write data to offset", 0);
    // A write at the end lands where the end was: the replay writes there too.
    if (job->origin == 2) {
        job->origin = 0;
        job->offset = (uint64_t)position;
    }
    // Uses the offset as absolute, so the append must be rewritten first. The mark only grows:
    // 4096 bytes at 7088 raise it to 11184, and the replay of the same job leaves it there.
    const uint64_t end = job->offset + job->length;
    if (end > ctlGet64(m_layout->image, ctlfield::highWaterMark)) ctlPut64(m_layout->image, ctlfield::highWaterMark, end);
    return 0;
}

int sqlulShadowFile::readAt(sqlulCtlJob* job) {
    // Reads come from the current copy, so a read during an update does not see that update's
    // deferred writes.
    const SQLO_FHANDLE handle = currentHandle();
    if (seekTo(handle, job->offset, job->origin) != 0)
        return failFile(SQLUL_CTL_RC_SEEK, "Ctrl File: cannot seek to read data from offset", 0);
    size_t count = 0;
    const int rc = sqloread(handle, job->buffer, job->length, &count);
    job->transferred = (uint32_t)count;
    // End of file is accepted only for a job of length 0; any shorter read than asked for is a
    // failure.
    if ((rc != 0 && !(rc == SQLO_END_OF_FILE && job->length == 0)) || count != job->length)
        return failFile(SQLUL_CTL_RC_READ, "Ctrl File: cannot read from offset", rc);
    return 0;
}

// The job's `offset` carries the new file size here, not a position. In an update the target is
// resized first and the current copy in the replay.
int sqlulShadowFile::resize(sqlulCtlJob* job, bool deferred) {
    const SQLO_FHANDLE handle = deferred ? targetHandle() : currentHandle();
    if (sqlonewsize(handle, (uint32_t)job->offset, (uint32_t)(job->offset >> 32)) != 0 || seekTo(handle, 0, 0) != 0)
        return failFile(SQLUL_CTL_RC_RESIZE, "Ctrl File: cannot resize the file", 0);
    return 0;
}

int sqlulShadowFile::writeHeader(int copy) {
    // The checksum has to be stamped last, after the caller has changed the LSN and the state
    // bits. Only the first 48 bytes are written; changes elsewhere in the fixed part reach the
    // copies as jobs.
    ctlStampChecksum(m_layout->image);
    sqlulCtlJob job{.operation = SQLUL_CTL_OP_WRITE, .kind = SQLUL_CTL_HEADER, .origin = 0, .offset = 0,
                    .buffer = m_layout->image, .length = 48, .transferred = 0};
    return writeAt(m_handle[copy], &job);
}

// Rewrites only the fixed part, so a DAT page 0 stored behind it stays. It does not sync; `commit`
// does that itself.
int sqlulShadowFile::refreshMin() {
    if (!m_minOpen) return 0;  // opened without its MIN file (mode 4)
    uint8_t* min = takeBuffer();
    ctlMinImage(m_layout->image, min);
    int rc = 0;
    if (seekTo(m_minHandle, 0, 0) != 0)
        rc = failFile(SQLUL_CTL_RC_SEEK, "Cant seek to the beginning of MIN file for writing", 0);
    else if (!writeAll(m_minHandle, min, kFixed, nullptr))
        rc = failFile(SQLUL_CTL_RC_WRITE, "Cannot refresh MIN File", 0);
    releaseBuffer(min);
    return rc;
}

int sqlulShadowFile::commit() {
    uint8_t* image = m_layout->image;
    // The target's data must be on disk before the header that commits it.
    if (syncHandle(targetHandle()) != 0) {
        abortUpdate();
        return failFile(SQLUL_CTL_RC_WRITE, "Ctrl File: cannot sync the target copy", 0);
    }
    KVT_KILLPOINT("ctlfile.target");
    // 1. The target's header: from here the new state survives a crash. From
    // the first byte of it on, a failure leaves the choice to the next open.
    m_mustReopen = true;
    m_layout->flags |= 0x1;
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_VALID);
    // If ".CT1" is current with LSN 4, ".CT2" now gets 5. Until this header is on disk, the next
    // open still finds 4 as the highest valid number.
    ctlPut64(image, ctlfield::lsn, ctlGet64(image, ctlfield::lsn) + 1);
    int rc = writeHeader(m_target);
    if (rc == 0 && syncHandle(targetHandle()) != 0)
        rc = failFile(SQLUL_CTL_RC_WRITE, "Ctrl File: cannot sync the target copy", 0);
    m_layout->flags &= ~0x1u;
    if (rc != 0) {
        abortUpdate();
        return rc;
    }
    KVT_KILLPOINT("ctlfile.header");
    // 2. The MIN file, durable before the old copy changes.
    rc = refreshMin();
    if (rc == 0 && m_minOpen && syncHandle(m_minHandle) != 0)
        rc = failFile(SQLUL_CTL_RC_WRITE, "Cannot refresh MIN File", 0);
    if (rc != 0) {
        abortUpdate();
        return rc;
    }
    KVT_KILLPOINT("ctlfile.min");
    // 3. The same jobs on the old copy.
    for (sqlulCtlJob job; m_pending.takeFirst(&job);) {
        // The new state is already durable in the target at this point. The caller gets an error,
        // yet the next open selects the new state and copies it over the half-replayed file.
        if (applyJob(&job, false) != 0) {
            abortUpdate();
            m_firstError = SQLUL_CTL_ERR_INTERNAL;
            return SQLUL_CTL_RC_BAD_JOB;
        }
        KVT_KILLPOINT("ctlfile.replay");
    }
    // 4. The old copy: the same bytes as the target but for its header.
    m_layout->flags |= 0x2;
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_INVALID);
    // Puts the old copy back to its own number, 4 in the example above, which keeps its parity.
    ctlPut64(image, ctlfield::lsn, ctlGet64(image, ctlfield::lsn) - 1);
    // Not synced here: this copy is the next target, and the next commit begins by syncing it.
    // Until then the new current copy is the one that counts.
    rc = writeHeader(m_current);
    m_layout->flags &= ~0x2u;
    // 5. The image as the new current copy holds it.
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_VALID);
    // Done before `rc` is tested, so that the image in memory matches the new current copy even
    // when the old header could not be written.
    ctlPut64(image, ctlfield::lsn, ctlGet64(image, ctlfield::lsn) + 1);
    ctlStampChecksum(image);
    if (rc != 0) {
        abortUpdate();
        return rc;
    }
    KVT_KILLPOINT("ctlfile.invalidate");
    // The roles swap only here, after all steps have succeeded.
    m_flags ^= SQLUL_SHADOW_CT1_CURRENT;
    m_current = (m_flags & SQLUL_SHADOW_CT1_CURRENT) ? 0 : 1;
    m_target = 1 - m_current;
    m_flags &= ~(SQLUL_SHADOW_UPDATING | SQLUL_CTL_HEADER | SQLUL_CTL_DATA_KINDS);
    m_mustReopen = false;
    return 0;
}
