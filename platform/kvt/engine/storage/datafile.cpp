#include "datafile.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "kvtnumbers.h"

namespace kvt::storage {

namespace {

constexpr uint32_t kOpenExisting = SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_NO_LINK;

// The system's count of a file range's pages in its cache (Linux 6.5 on;
// the call's number is the same on every architecture).
constexpr long kCacheStatCall = 451;
struct CacheStatRange {
    uint64_t offset, length;
};
struct CacheStat {
    uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};
std::atomic<bool> g_noCacheStat{false};

// A streaming read's range in pieces of at least 64 KB, at most 64 of
// them: the unit in which it tells the pages the cache held before the
// read from those it did not.
constexpr size_t kMinPiece = 64 * 1024;
constexpr size_t kMaxPieces = 64;
constexpr size_t kCachePage = 4096;

size_t pieceBytes(size_t length) {
    const size_t pieces = std::clamp<size_t>((length + kMinPiece - 1) / kMinPiece, 1, kMaxPieces);
    const size_t bytes = (length + pieces - 1) / pieces;
    return (bytes + kCachePage - 1) / kCachePage * kCachePage;
}

// How many of [offset, offset + length)'s pages the cache holds; false
// when the system cannot tell.
bool cachedPages(SQLO_FHANDLE fd, uint64_t offset, uint64_t length, uint64_t& cached) {
    if (g_noCacheStat.load(std::memory_order_relaxed)) return false;
    CacheStatRange range{offset, length};
    CacheStat stat{};
    if (syscall(kCacheStatCall, fd, &range, &stat, 0) != 0) {
        if (errno == ENOSYS || errno == EOPNOTSUPP) g_noCacheStat.store(true, std::memory_order_relaxed);
        return false;
    }
    cached = stat.cached;
    return true;
}

// The pieces of [offset, offset + length) of which the cache holds no page
// (bit i: piece i): all of them where the system cannot tell.
uint64_t coldPieces(SQLO_FHANDLE fd, uint64_t offset, size_t length) {
    if (length == 0) return 0;
    const size_t piece = pieceBytes(length);
    const size_t pieces = (length + piece - 1) / piece;
    const uint64_t all = pieces >= 64 ? ~uint64_t(0) : (uint64_t(1) << pieces) - 1;
    const uint64_t firstPage = offset / kCachePage, endPage = (offset + length + kCachePage - 1) / kCachePage;
    uint64_t cached = 0;
    if (!cachedPages(fd, offset, length, cached) || cached == 0) return all;
    if (cached >= endPage - firstPage) return 0;
    // Partly held (another reader's pages among them): piece by piece.
    uint64_t cold = 0;
    for (size_t i = 0; i < pieces; ++i) {
        const uint64_t at = offset + i * piece;
        const uint64_t bytes = std::min<uint64_t>(piece, offset + length - at);
        if (cachedPages(fd, at, bytes, cached) && cached == 0) cold |= uint64_t(1) << i;
    }
    return cold;
}

// A thread's stream of streaming reads of one file: the file, where its
// next read would start, and whether it has met a range the cache did not
// hold. From there on the system's own read-ahead fills the cache ahead of
// the reads, so what the cache holds no longer tells what others use:
// everything read goes behind. A thread keeps a few, as a scan of a pool
// with several containers reads them in turns. A stale match (another file
// at the same address) only misjudges which pages go.
struct Stream {
    const void* file = nullptr;
    uint64_t next = 0;
    bool cold = false;
};
constexpr size_t kStreams = 8;
thread_local Stream t_streams[kStreams];
thread_local size_t t_nextStream = 0;

Stream& streamOf(const void* file) {
    for (Stream& s : t_streams)
        if (s.file == file) return s;
    Stream& s = t_streams[t_nextStream++ % kStreams];
    s = {file, ~uint64_t(0), false};
    return s;
}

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
    // Until the stream meets a range the cache lacks, it reads what the
    // cache holds and leaves it there; the first such range drops the
    // pieces it brought in, every later one all it read.
    Stream& stream = streamOf(this);
    bool cold = stream.next == offset && stream.cold;
    uint64_t coldMask = ~uint64_t(0);
    if (!cold) {
        coldMask = coldPieces(cached_, offset, length);
        cold = coldMask != 0;
    }
    const int rc = kvtReadAt(cached_, buffer, length, offset, &count);
    stream.next = offset + count;
    stream.cold = cold;
    if (!cold) return rc == SQLO_END_OF_FILE ? 0 : rc;
    // The stream's next range is asked for now, so that the device works on
    // it while the caller handles this one.
    if (count == length)
        (void)posix_fadvise(cached_, off_t(offset + length), off_t(length), POSIX_FADV_WILLNEED);
    const size_t piece = pieceBytes(length);
    for (size_t from = 0; from < count;) {
        if (!(coldMask >> (from / piece) & 1)) {
            from += piece;
            continue;
        }
        size_t to = from;
        while (to < count && (coldMask >> (to / piece) & 1)) to += piece;
        to = std::min(to, count);
        (void)posix_fadvise(cached_, off_t(offset + from), off_t(to - from), POSIX_FADV_DONTNEED);
        from = to;
    }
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

int DataFile::writeGather(const struct iovec* pieces, int count, uint64_t offset, bool allowDirect, bool& direct) {
    direct = allowDirect && direct_ >= 0 && offset % kDirectAlignment == 0;
    for (int i = 0; i < count && direct; ++i) direct = alignedTransfer(pieces[i].iov_base, pieces[i].iov_len, 0);
    size_t written = 0;
    int rc = kvtWriteGatherAt(direct ? direct_ : cached_, pieces, count, offset, &written);
    // As write: what a direct write left (cut short) goes through the cache.
    if (rc != 0 && direct && (written > 0 || rc == SQLO_CALL_FAILED)) {
        std::vector<struct iovec> rest;
        size_t skip = written;
        for (int i = 0; i < count; ++i) {
            if (skip >= pieces[i].iov_len) {
                skip -= pieces[i].iov_len;
                continue;
            }
            rest.push_back({static_cast<char*>(pieces[i].iov_base) + skip, pieces[i].iov_len - skip});
            skip = 0;
        }
        size_t more = 0;
        rc = kvtWriteGatherAt(cached_, rest.data(), int(rest.size()), offset + written, &more);
    }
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
