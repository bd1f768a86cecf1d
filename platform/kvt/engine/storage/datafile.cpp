#include "datafile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "kvtnumbers.h"

namespace kvt::storage {

namespace {

constexpr uint32_t kOpenExisting = SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_NO_LINK;

}  // namespace

void DataFile::openDirect(const std::string& path, SQLO_FHANDLE& direct) {
    // A file system without direct I/O (tmpfs) refuses the open: the file
    // is then used through the cache alone.
    if (sqloopenp(path.c_str(), kOpenExisting | SQLO_OPEN_DIRECT, 0, &direct) != 0) direct = -1;
}

int DataFile::open(const std::string& path, std::shared_ptr<DataFile>& file) {
    SQLO_FHANDLE cached = -1, direct = -1;
    if (int rc = sqloopenp(path.c_str(), kOpenExisting, 0, &cached)) return rc;
    openDirect(path, direct);
    file.reset(new DataFile(path, cached, direct));
    return 0;
}

int DataFile::create(const std::string& path, std::shared_ptr<DataFile>& file) {
    SQLO_FHANDLE cached = -1, direct = -1;
    int rc = sqloopenp(path.c_str(), kOpenExisting | SQLO_OPEN_CREATE, 0640, &cached);
    if (rc == SQLO_FILE_EXISTED) sqloclose(cached);
    if (rc) return rc;
    openDirect(path, direct);
    file.reset(new DataFile(path, cached, direct));
    return 0;
}

DataFile::~DataFile() {
    if (direct_ >= 0) sqloclose(direct_);
    sqloclose(cached_);
}

int DataFile::read(void* buffer, size_t length, uint64_t offset, size_t& count) const {
    count = 0;
    const SQLO_FHANDLE fd = direct_ >= 0 && alignedTransfer(buffer, length, offset) ? direct_ : cached_;
    int rc = kvtReadAt(fd, buffer, length, offset, &count);
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

int DataFile::readStreaming(void* buffer, size_t length, uint64_t offset, size_t& count) const {
    count = 0;
    const int rc = kvtReadAt(cached_, buffer, length, offset, &count);
    // The scan's next slot is asked for now, so that the device works on it
    // while the caller handles this one; what was read goes from the cache.
    if (count == length)
        (void)posix_fadvise(cached_, off_t(offset + length), off_t(length), POSIX_FADV_WILLNEED);
    if (count > 0) (void)posix_fadvise(cached_, off_t(offset), off_t(count), POSIX_FADV_DONTNEED);
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

int DataFile::write(const void* buffer, size_t length, uint64_t offset, bool allowDirect, bool& direct) {
    direct = allowDirect && direct_ >= 0 && alignedTransfer(buffer, length, offset);
    size_t written = 0;
    int rc = kvtWriteAt(direct ? direct_ : cached_, buffer, length, offset, &written);
    // A direct write cut short (a transfer that stopped misaligned) is
    // completed through the cache; a failure that moved nothing stands.
    if (rc != 0 && direct && (written > 0 || rc == SQLO_CALL_FAILED)) {
        size_t rest = 0;
        rc = kvtWriteAt(cached_, static_cast<const char*>(buffer) + written, length - written, offset + written, &rest);
    }
    // Marked after the write, so that a sync that counts the mark began
    // after the write.
    turn_.mark();
    return rc;
}

int DataFile::sync() {
    return turn_.sync([this] { return sqlofsync(cached_); });
}

int syncFiles(const std::vector<std::shared_ptr<DataFile>>& files) {
    std::vector<DataFile*> due;
    for (const auto& file : files)
        if (file && file->syncDue()) due.push_back(file.get());
    if (due.size() <= 1) return due.empty() ? 0 : due[0]->sync();
    std::atomic<size_t> next{0};
    std::atomic<int> first{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < due.size(); i = next.fetch_add(1))
            if (int rc = due[i]->sync()) {
                int none = 0;
                first.compare_exchange_strong(none, rc);
            }
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < std::min(kSyncThreads, due.size()); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the calling one does the rest
        }
    }
    work();
    for (std::thread& t : helpers) t.join();
    return first.load();
}

void DataFile::startWriteBack() { sync_file_range(cached_, 0, 0, SYNC_FILE_RANGE_WRITE); }

int DataFile::size(uint64_t& bytes) const {
    uint32_t high = 0, low = 0;
    int rc = sqloFileStats(cached_, &high, &low, nullptr, nullptr);
    bytes = (uint64_t(high) << 32) | low;
    return rc;
}

int DataFile::resize(uint64_t bytes) {
    if (int rc = sqlonewsize(cached_, static_cast<uint32_t>(bytes), static_cast<uint32_t>(bytes >> 32))) return rc;
    turn_.mark();
    return sync();
}

int DataFile::allocate(uint64_t bytes, bool synced) {
    // The blocks are taken now, so that a full disk shows here and not at a
    // later page write; where the file system cannot, the size alone is set.
    int error = posix_fallocate(cached_, 0, static_cast<off_t>(bytes));
    if (error == EOPNOTSUPP || error == EINVAL) return resize(bytes);
    if (error == ENOSPC || error == EDQUOT) return SQLO_DEVICE_FULL;
    if (error != 0) return SQLO_NOT_OPENABLE;
    turn_.mark();
    return synced ? sync() : 0;
}

int DataFile::punchHole(uint64_t offset, uint64_t length, bool& punched) {
    punched = false;
    if (length == 0) return 0;
    if (fallocate(cached_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) == 0) {
        punched = true;
        turn_.mark();
        return 0;
    }
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : SQLO_CALL_FAILED;
}

int DataFile::seekRegion(uint64_t offset, bool data, uint64_t& at) const {
    const off_t found = lseek(cached_, static_cast<off_t>(offset), data ? SEEK_DATA : SEEK_HOLE);
    if (found >= 0) {
        at = static_cast<uint64_t>(found);
        return 0;
    }
    if (errno != ENXIO) return SQLO_CALL_FAILED;
    return size(at);  // no data at or after the offset
}

}  // namespace kvt::storage
