// A file of the page store (an SMS object's file, a DMS container): one
// descriptor through the system's cache and, where the file system has
// direct I/O, one past it, used for transfers whose buffer, offset and
// length are aligned to 4096 bytes. Transfers are positional, so threads
// share the file. A failed sync is remembered: every later sync answers it,
// as what was written before it may be lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqlofile.h"
#include "syncturn.h"

namespace kvt::storage {

inline constexpr uint32_t kDirectAlignment = 4096;

class DataFile {
public:
    // Opens an existing file (SQLO_NOT_FOUND when missing).
    static int open(const std::string& path, std::shared_ptr<DataFile>& file);
    // Makes a new file, 0640, never through a link: SQLO_FILE_EXISTED (the
    // file left as it is) when there is one.
    static int create(const std::string& path, std::shared_ptr<DataFile>& file);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Reads up to `length` bytes at `offset` (`count` the bytes read: fewer
    // at the end of the file).
    int read(void* buffer, size_t length, uint64_t offset, size_t& count) const;
    // The same for a scan's large sequential read (a backup's slot, an
    // unload's run): through the system's cache, so that its read-ahead
    // keeps the device busy between the reader's calls. A stream (one
    // thread's calls at consecutive offsets) that reads only what the cache
    // holds leaves it there for whoever uses it; from the first range the
    // cache lacks on, the pages the stream read are dropped behind it, so
    // that a scan of a whole table space does not displace what the cache
    // holds for others.
    int readStreaming(void* buffer, size_t length, uint64_t offset, size_t& count) const;
    // Writes `length` bytes at `offset`: past the system's cache when
    // `allowDirect` and the transfer is aligned (`direct` says which).
    int write(const void* buffer, size_t length, uint64_t offset, bool allowDirect, bool& direct);
    // The same for pieces written one after another from `offset` on, in
    // one system write: past the cache when every piece is aligned.
    int writeGather(const struct iovec* pieces, int count, uint64_t offset, bool allowDirect, bool& direct);
    // Syncs what was written since the last sync (nothing to do: 0).
    int sync();
    // Starts the write-back of what was written, without waiting.
    void startWriteBack();
    int size(uint64_t& bytes) const;
    // Sets the size: cut, or made (allocated) up to `bytes`; synced
    // (allocate without `synced`: by the file's next sync).
    int resize(uint64_t bytes);
    int allocate(uint64_t bytes, bool synced = true);
    // Sparse files: gives the blocks of [offset, offset + length) back to
    // the file system (they read as zeros; false in `punched` where the
    // file system cannot), and finds the next data (or hole) at or after
    // `offset` (`at` the file's size when none follows).
    int punchHole(uint64_t offset, uint64_t length, bool& punched);
    int seekRegion(uint64_t offset, bool data, uint64_t& at) const;

    // Whether a sync has anything to do (a write no completed sync covers,
    // or a failure to answer).
    bool syncDue() const { return turn_.due() || turn_.failure() != 0; }
    bool hasDirect() const { return direct_ >= 0; }
    const std::string& path() const { return path_; }
    void rename(const std::string& path) { path_ = path; }

private:
    DataFile(std::string path, SQLO_FHANDLE cached, SQLO_FHANDLE direct)
        : path_(std::move(path)), cached_(cached), direct_(direct) {}
    static void openDirect(const std::string& path, SQLO_FHANDLE& direct);

    std::string path_;
    SQLO_FHANDLE cached_;
    SQLO_FHANDLE direct_;
    SyncTurn turn_;
};

// Syncs the files together: those with something to sync from up to
// kSyncThreads threads at once (each sync its own metadata write and device
// flush, which overlap in the device's queue), one alone on the calling
// thread. Answers the first failure met; every file is synced in any case.
inline constexpr size_t kSyncThreads = 8;
int syncFiles(const std::vector<std::shared_ptr<DataFile>>& files);

// Whether a transfer may go past the system's cache.
inline bool alignedTransfer(const void* buffer, size_t length, uint64_t offset) {
    return (reinterpret_cast<uintptr_t>(buffer) | length | offset) % kDirectAlignment == 0;
}

}  // namespace kvt::storage
