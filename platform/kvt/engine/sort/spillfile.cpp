// Spill files of the engine sort: created exclusive (an existing name is
// never reused: a planted file or link makes the next number be tried),
// written and read through one buffer, removed by their destructor.
#include "spillfile.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"

namespace kvt::sort {

namespace {

// A run is gathered in one memory buffer and goes to disk a full buffer at a time; the same buffer
// then serves to read it back. The order of calls is create, append, finish or rewind, and read
// after a rewind. g_sequence is shared by the sorts of a process and, with the process id, keeps
// their file names apart. The listing at the end takes those names apart again, so that files left
// by ended processes can be removed.
std::atomic<uint64_t> g_sequence{0};
constexpr const char* kPrefix = "sort";
constexpr const char* kSuffix = ".run";
constexpr int kCreateTries = 64;

}  // namespace

// path_ is set only once create has succeeded, so an object whose create failed deletes nothing,
// in particular no file that was there before.
SpillFile::~SpillFile() {
    if (handle_ >= 0) sqloclose(handle_);
    if (!path_.empty()) sqlodelete(path_.c_str(), 0);
}

int SpillFile::create(const std::string& folder) {
    int rc = SQLO_ACCESS_DENIED;
    for (int i = 0; i < kCreateTries; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%ld_%llu%s", kPrefix, long(getpid()),
                      static_cast<unsigned long long>(g_sequence.fetch_add(1)), kSuffix);
        const std::string path = folder + name;
        rc = sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_NO_LINK, 0600,
                       &handle_);
        if (rc == SQLO_FILE_EXISTED) {  // someone else's: leave it and take the next name
            sqloclose(handle_);
            // Reset so that the destructor does not close the handle a second time when the tries
            // run out.
            handle_ = -1;
            continue;
        }
        if (rc != 0) return rc;
        path_ = path;
        buffer_.reserve(SQLS_RUN_BUFFER);
        return 0;
    }
    return rc;
}

int SpillFile::flush() {
    if (buffer_.empty()) return 0;
    size_t done = 0;
    const int rc = sqlowrite(handle_, buffer_.data(), buffer_.size(), &done);
    buffer_.clear();
    return rc;
}

int SpillFile::append(const uint8_t* bytes, size_t length) {
    written_ += length;
    while (length > 0) {
        // Room is at least 1 here, since a full buffer is flushed at once. With a buffer of 10
        // holding 8, 5 more bytes go in as 2, a flush, then 3.
        const size_t room = SQLS_RUN_BUFFER - buffer_.size();
        const size_t n = length < room ? length : room;
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        bytes += n;
        length -= n;
        if (buffer_.size() == SQLS_RUN_BUFFER)
            if (int rc = flush()) return rc;
    }
    return 0;
}

int SpillFile::finish() {
    const int rc = flush();
    std::vector<uint8_t>().swap(buffer_);
    return rc;
}

int SpillFile::rewind() {
    if (int rc = flush()) return rc;
    // read asks for buffer_.size() bytes at a time, so the buffer needs its full size again, also
    // after finish has freed it.
    buffer_.resize(SQLS_RUN_BUFFER);
    readAt_ = readEnd_ = 0;
    return sqlochgfileptr(handle_, 0, 0, 0, nullptr);
}

int SpillFile::read(uint8_t* out, size_t length) {
    bool any = false;
    while (length > 0) {
        if (readAt_ == readEnd_) {
            size_t count = 0;
            const int rc = sqloread(handle_, buffer_.data(), buffer_.size(), &count);
            // The end is clean only before the first byte: with 2 bytes left, a read of 4 copies
            // them and then answers SQLS_REQUEST_NOT_VALID.
            if (rc == SQLO_END_OF_FILE || (rc == 0 && count == 0)) return any ? SQLS_REQUEST_NOT_VALID : SQLO_END_OF_FILE;
            if (rc) return rc;
            readAt_ = 0;
            readEnd_ = count;
        }
        const size_t n = length < readEnd_ - readAt_ ? length : readEnd_ - readAt_;
        std::memcpy(out, buffer_.data() + readAt_, n);
        readAt_ += n;
        out += n;
        length -= n;
        any = true;
    }
    return 0;
}

std::vector<SpillName> listSpillFiles(const std::string& folder) {
    std::vector<SpillName> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        const size_t len = std::strlen(n), prefix = std::strlen(kPrefix), suffix = std::strlen(kSuffix);
        if (len <= prefix + suffix || std::strncmp(n, kPrefix, prefix) != 0 ||
            std::strcmp(n + len - suffix, kSuffix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(n + prefix, &end, 10);
        if (end == n + prefix || *end != '_') continue;
        out.push_back({folder + "/" + n, pid});
    }
    closedir(dir);
    return out;
}

}  // namespace kvt::sort

// A spill file whose process is gone belongs to no sort: the start of the
// database removes it. A live process's files stay (another program may
// sort in the same database).
extern "C" KVT_EXPORT int kvtSortRemoveSpillFiles(const char* databaseFolder, int all) {
    if (!databaseFolder) return 0;
    int removed = 0;
    for (const kvt::sort::SpillName& f : kvt::sort::listSpillFiles(std::string(databaseFolder) + "/tmp")) {
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means gone;
        // a process of another user gives EPERM and keeps its files. Ids of 0 or less never reach
        // kill, where they would address process groups.
        const bool gone = f.pid <= 0 || (kill(pid_t(f.pid), 0) != 0 && errno == ESRCH);
        if ((all || gone) && sqlodelete(f.path.c_str(), 0) == 0) ++removed;
    }
    return removed;
}
