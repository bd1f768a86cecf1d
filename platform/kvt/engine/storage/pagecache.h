// A buffer pool: page-size frames that hold pages of the pools whose page
// size it has. A fixed page stays in its frame, latched shared or
// exclusively (the layer's latch) until its release; an unfixed page waits
// in least-recently-used order and its frame is the next to be reused, a
// changed (dirty) page written back first. The cache's mutex is never held
// while a page latch is awaited or a page read or written, so a slow disk
// holds up only the pages it moves. Direct writes announce the pages they
// write: a changed page is refused, a clean one dropped, and a fix of one
// of them waits until the write is done. A write-back takes along the
// changed pages that follow its page, and a read-ahead brings a range, so
// that sequential pages move in large transfers; a fix that misses the
// next page of an object for the third time in a row reads the pages after
// it with it. An eviction of a changed page writes the changed pages next
// to it in replacement order with it, in one batch that the write-ahead
// hook agrees to before any page goes: the log's flush and the journal's
// sync are paid once for the batch.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "frametable.h"
#include "sqlb.h"
#include "sqlolatch.h"

namespace kvt::storage {

struct PageKey {
    uint16_t pool = 0;
    uint16_t object = 0;
    uint8_t kind = 0;
    uint32_t page = 0;  // object-relative

    bool operator==(const PageKey&) const = default;
};

struct PageKeyHash {
    size_t operator()(const PageKey& k) const noexcept {
        uint64_t v = (uint64_t(k.pool) << 48) ^ (uint64_t(k.object) << 32) ^ (uint64_t(k.kind) << 24) ^ k.page;
        v ^= v >> 29;
        v *= 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(v ^ (v >> 32));
    }
};

// Pages of the cache: a pool, and within it an object (or any) and a range
// of its pages, up to an LSN.
struct PageSelection {
    uint16_t pool = 0;
    bool anyObject = true;
    uint16_t object = 0;
    uint8_t kind = 0;
    uint32_t first = 0;
    uint32_t last = UINT32_MAX;
    uint64_t maxLsn = UINT64_MAX;

    bool covers(const PageKey& key) const {
        return key.pool == pool && (anyObject || (key.object == object && key.kind == kind)) && key.page >= first &&
               key.page <= last;
    }
};

// A buffer of the calling thread, aligned for direct I/O and at least
// `bytes` long, kept for its next use; each user has its own, so that a
// write-back and a read-ahead never share one.
enum class Scratch { WriteBack, ReadAhead };
uint8_t* threadScratch(Scratch which, size_t bytes);

// Pages of an object written back together: `count` from `first` on.
struct WriteRun {
    PageKey first;
    uint32_t count = 0;
};

// How the cache reads and writes a page: the database's part.
class PageIO {
public:
    virtual ~PageIO() = default;
    // Fills `data` with the page (read, or formatted new as the option
    // allows): 0, or the code that refuses it.
    virtual int readPage(const PageKey& key, uint32_t option, uint32_t poolPage, uint8_t* data) = 0;
    // Writes `count` pages back from `data` (copies the call may change),
    // the first of them `first`, in as few writes as the store allows;
    // `written` counts those that went, from the first on (a refusal of the
    // write-ahead hook, or a failure, stops there and is the answer).
    virtual int writePages(const PageKey& first, uint32_t count, uint8_t* data, uint32_t& written) = 0;
    // Writes several runs back as one batch, their pages back to back in
    // `data`: the hook agrees to every page of every run before any page
    // goes, so that one flush of the log and one sync of a unit's journal
    // serve the batch. The runs' pages are `pageSize` bytes (the cache's).
    // A refusal cuts its run there; written[r] counts the pages of run r
    // that went; the answer is the first failure.
    virtual int writeBatch(const WriteRun* runs, uint32_t count, uint32_t pageSize, uint8_t* data, uint32_t* written) = 0;
    // Reads the pages from `first` on into data[i] (null: not wanted);
    // sound[i] says whether page i came whole and passed its checks. Quiet:
    // a page that did not is read again by its fix, which reports it.
    virtual void readPages(const PageKey& first, uint32_t count, uint8_t* const* data, bool* sound) = 0;
};

class PageCache {
public:
    PageCache(uint32_t pageSize, uint32_t frames, PageIO& io);
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;
    // Takes the frames' memory: 0 or SQLO_NO_MEMORY.
    int init();
    uint32_t pageSize() const { return pageSize_; }
    uint32_t frames() const { return frameCount_; }

    // Fixes a page; `frame` names the fix for the release.
    int fix(const PageKey& key, bool exclusive, uint32_t option, uint32_t poolPage, uint8_t*& data, void*& frame);
    void unfix(void* frame, bool exclusive, bool dirty);
    // Reads the pages first to first + count - 1 that the cache lacks, in
    // as few reads as the store allows, into frames no fix holds and no
    // change waits in (it never writes a page back; it stops when the next
    // frame to reuse is changed), at most a quarter of the frames. A page
    // that does not come sound is left for its fix to read. A read-ahead
    // asked for before a purge (`purgesBefore`: purges() when it was asked)
    // reads nothing: the purge may have been the object's deletion or cut,
    // whose file still holds the pages a moment longer.
    static constexpr uint64_t kAnyPurges = UINT64_MAX;
    // Answers how many pages it read.
    uint32_t prefetch(const PageKey& first, uint32_t count, uint64_t purgesBefore = kAnyPurges);
    // How many purges have begun.
    uint64_t purges();
    // The cache a fix's frame belongs to.
    static PageCache* ownerOf(void* frame);
    // A fixed frame's mark that its page passed a structural check since
    // it was read: set by the fixer that checked it.
    static bool checked(void* frame);
    // The fixed frame's page is changed and not yet written back.
    bool dirty(void* frame);
    static void markChecked(void* frame);
    // Writes the selected dirty pages back: the first failure, after trying all.
    int flush(const PageSelection& selection);
    // Drops the selected pages, dirty ones written first unless `discard`;
    // waits for fixed ones to be released.
    int purge(const PageSelection& selection, bool discard);
    // Announces a direct write of the selected pages: SQLB_DIRTY_PAGE_CACHED
    // (and the first such page in `dirty`) when one is changed or fixed
    // exclusively; else the clean copies go, and `ticket` ends the write.
    int beginDirectWrite(const PageSelection& selection, PageKey& dirty, uint64_t& ticket);
    void endDirectWrite(uint64_t ticket);
    // The oldest recovery LSN of the dirty pages (UINT64_MAX: none).
    uint64_t oldestDirtyLsn();

    std::atomic<uint64_t> reads{0}, writes{0}, evictions{0};

private:
    struct Frame;

    // Waits for a change under the mutex; counts the waiters, so that a
    // change wakes them only when there are any.
    void await(std::unique_lock<std::mutex>& lock);
    void wakeWaiters();
    void pin(Frame& f);
    void unpin(Frame& f, bool oldest = false);
    void unmap(Frame& f);
    void drop(Frame& f);
    Frame* victim();
    bool announced(const PageKey& key) const;
    // The mapped frames of the selection.
    std::vector<Frame*> cachedOf(const PageSelection& selection);
    // Writes the frame (pinned) back, and with it the changed pages that
    // follow it in its object (within `selection`, when given) and can be
    // latched at once, in one go.
    int writeBack(Frame& f, const PageSelection* selection = nullptr);
    // The eviction of a changed frame (pinned): written back in one batch
    // with the changed frames nearest it in least-recently-used order.
    int evict(Frame& victim);
    // Writes heads[0] (pinned) and the other heads (pinned and marked
    // writing), each with its run, in one batch; answers for heads[0].
    int writeHeads(std::vector<Frame*>& heads, const PageSelection* selection);
    // The next page of a write-back's run: pinned and marked writing, or null.
    Frame* follower(const PageKey& key, const PageSelection* selection);
    struct Stream;
    // A miss of a fix that reads its page (under the mutex): how many pages
    // from it on to read at once, when the misses of its object have come
    // in page order (0: the page alone); `stream` gets the order's stream.
    uint32_t sequentialMiss(const PageKey& key, Stream*& stream);
    int loadInto(Frame& f, const PageKey& key, bool exclusive, uint32_t option, uint32_t poolPage,
                 std::unique_lock<std::mutex>& lock);
    void lruRemove(Frame& f);
    void lruPush(Frame& f, bool oldest);

    uint32_t pageSize_;
    uint32_t frameCount_;
    uint32_t runPages_;  // the most pages one write-back writes
    uint32_t readAheadPages_;  // the pages a fix reads at once in a run of misses in page order
    PageIO& io_;
    void* memory_ = nullptr;
    std::vector<Frame> frames_;

    std::mutex mutex_;
    std::condition_variable changed_;  // a load ended, a fix was released, a direct write ended
    std::atomic<int> waiters_{0};      // changed under the mutex
    FrameTable<PageKey, Frame, PageKeyHash> map_;
    Frame* lruNewest_ = nullptr;
    Frame* lruOldest_ = nullptr;
    std::vector<Frame*> free_;
    std::vector<std::pair<uint64_t, PageSelection>> directWrites_;
    uint64_t nextTicket_ = 1;
    uint64_t purges_ = 0;
    // The last objects whose pages were missed, each with the page its next
    // miss in page order would be and how many came in that order.
    struct Stream {
        uint16_t pool = 0;
        uint16_t object = 0;
        uint8_t kind = 0;
        bool used = false;
        bool barren = false;  // a read-ahead of it found nothing on disk
        uint32_t next = 0;
        uint32_t run = 0;
    };
    std::array<Stream, 8> streams_{};
    size_t nextStream_ = 0;
};

}  // namespace kvt::storage
