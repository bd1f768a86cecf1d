// OSSHFile: a file opened through the layer's file calls, with the lock of
// sqloflock; and ossFileDelete.
#include <sys/stat.h>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oss.h"
#include "sqlofile.h"

namespace {

// The sqloopenp options of an open parameter's mode and option; 0 for a
// value the table does not name.
uint32_t openOptions(const OSSFileOpenParam& param) {
    uint32_t options = 0;
    if (param.mode == OSS_FILE_MODE_READ) options = SQLO_OPEN_READ;
    else if (param.mode == OSS_FILE_MODE_READWRITE) options = SQLO_OPEN_READ | SQLO_OPEN_WRITE;
    else return 0;
    if (param.option == OSS_FILE_OPEN_ALWAYS) return options | SQLO_OPEN_CREATE | SQLO_OPEN_KEEP;
    return param.option == OSS_FILE_OPEN_EXISTING ? options : 0;
}

}  // namespace

KVT_EXPORT OSSHFile::OSSHFile() : m_fd(-1) {}

KVT_EXPORT OSSHFile::~OSSHFile() { (void)close(); }

KVT_EXPORT int OSSHFile::open(const OSSFileOpenParam* param) {
    if (!param || param->version != static_cast<uint32_t>(OSS_VERSION_STAMP)) return OSS_VERSION_NOT_VALID;
    uint32_t options = openOptions(*param);
    if (m_fd >= 0 || options == 0 || (param->permission & ~0777u) != 0) return SQLO_CALL_FAILED;
    SQLO_FHANDLE fd = -1;
    int rc = sqloopenp(param->path, options, param->permission ? param->permission : 0600, &fd);
    if (rc != 0 && rc != SQLO_FILE_EXISTED) return rc;
    m_fd = fd;
    return 0;
}

KVT_EXPORT int OSSHFile::close() {
    if (m_fd < 0) return SQLO_BAD_HANDLE;
    int rc = sqloclose(m_fd);  // also gives back a lock still held
    m_fd = -1;
    return rc;
}

KVT_EXPORT int OSSHFile::lock(uint32_t kind, uint32_t wait) {
    if (m_fd < 0) return SQLO_BAD_HANDLE;
    if (kind != static_cast<uint32_t>(OSS_LOCK_EXCLUSIVE) || wait != static_cast<uint32_t>(OSS_LOCK_IMMEDIATE))
        return SQLO_CALL_FAILED;
    return sqloflock(m_fd, 1, 0);
}

KVT_EXPORT int OSSHFile::ownerId(uint32_t* uid) const {
    struct stat st;
    if (m_fd < 0 || !uid) return SQLO_BAD_HANDLE;
    if (fstat(m_fd, &st) != 0) return SQLO_CALL_FAILED;
    *uid = st.st_uid;
    return 0;
}

KVT_EXPORT int OSSHFile::unlock() { return m_fd < 0 ? SQLO_BAD_HANDLE : sqloflock(m_fd, 3, 0); }

extern "C" KVT_EXPORT int ossFileDelete(const char* path) { return sqlodelete(path, 0); }
