// PRUNE LOGFILE: the log files that come before a named one and that the
// log no longer needs are removed. The head of the log (the oldest record
// a unit of work or a restart still needs) and the current file bound what
// may go; each file is a plain file of the log folder, looked at and
// removed relative to the folder opened without following a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "logwriter.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlo.h"
#include "sqlp.h"
#include "txnlog.h"

namespace kvt::log {

int Log::pruneFilesBefore(uint32_t number, uint32_t* removed) {
    *removed = 0;
    uint32_t head = 0, current = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        head = uint32_t(headLocked() / kPageData / fileSize_);
        current = uint32_t(pageNumber_ / fileSize_);
    }
    if (number >= current) return SQLO_CALL_FAILED;
    const uint32_t before = std::min(number, head);
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return SQLO_PATH_NOT_FOUND;
    int rc = 0;
    std::lock_guard<std::mutex> g(filesMutex_);
    for (uint32_t n : logFileNumbers(folder_)) {
        if (n >= before) break;
        char name[16];
        std::snprintf(name, sizeof name, "S%07u.LOG", n);
        struct stat st {};
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        files_.erase(n);
        oldFiles_.erase(n);
        if (::unlinkat(dir, name, 0) != 0) {
            rc = SQLO_ACCESS_DENIED;
            break;
        }
        ++*removed;
    }
    if (rc == 0 && *removed) rc = sqlofsyncFolder(folder_.c_str());
    ::close(dir);
    return rc;
}

}  // namespace kvt::log

namespace {

void setCode(sqlca* ca, int32_t code, const char* token) {
    if (!ca) return;
    sqloinca(ca);
    ca->sqlcode = code;
    const size_t n = token ? std::min(std::strlen(token), sizeof ca->sqlerrmc) : 0;
    std::memcpy(ca->sqlerrmc, token, n);
    ca->sqlerrml = int16_t(n);
    std::memcpy(ca->sqlerrp, "sqlpprnl", 8);
}

// The file number of a name "S%07u.LOG" exactly.
bool fileNumber(const char* name, uint32_t* number) {
    if (!name || std::strlen(name) != 12 || name[0] != 'S' || std::strcmp(name + 8, ".LOG") != 0) return false;
    uint32_t n = 0;
    for (int i = 1; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        n = n * 10 + uint32_t(name[i] - '0');
    }
    *number = n;
    return true;
}

}  // namespace

extern "C" KVT_EXPORT int sqlpprnl(struct sqle_dbcb* db, const char* name, uint32_t /*options*/, struct sqlca* ca) {
    uint32_t number = 0;
    if (!fileNumber(name, &number)) {
        setCode(ca, -2032, "logfile");
        return -2032;
    }
    kvt::txn::LogDatabase* ldb = db ? kvt::txn::logOf(db->dm) : nullptr;
    if (!ldb || !ldb->log) {
        setCode(ca, -1024, nullptr);
        return -1024;
    }
    uint32_t removed = 0;
    const int rc = ldb->log->pruneFilesBefore(number, &removed);
    if (rc == SQLO_CALL_FAILED) {
        setCode(ca, -2032, "logfile");
        return -2032;
    }
    if (rc) {
        setCode(ca, -2038, nullptr);
        return -2038;
    }
    if (ca) sqloinca(ca);
    return 0;
}
