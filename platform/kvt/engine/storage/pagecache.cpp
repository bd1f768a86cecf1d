#include "pagecache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

#include "kvtnumbers.h"
#include "pageformat.h"
#include "records.h"
#include "sqlomem.h"

namespace kvt::storage {

struct PageCache::Frame {
    PageCache* owner = nullptr;
    uint8_t* data = nullptr;
    PageKey key;
    SQLO_LATCH latch{};
    // Under the cache's mutex:
    uint32_t fixes = 0;           // fixes and pins (a write-back, a flush)
    uint32_t exclusiveFixes = 0;
    bool mapped = false;          // the map names this frame for its key
    bool loading = false;
    bool valid = false;
    int loadResult = 0;
    bool dirty = false;
    bool writing = false;         // a write-back is under way: the next waits, so the disk gets the newest last
    uint64_t generation = 0;      // counts the changes, so a write-back knows what it wrote
    uint64_t recoveryLsn = 0;     // the page's LSN when it became dirty
    uint64_t pageLsn = 0;
    bool inLru = false;
    // Set by a fixer that checked the page's structure, cleared whenever
    // the frame takes in a page from disk: the index manager checks a node
    // once per read rather than at every fix.
    std::atomic<bool> checked{false};
    Frame* newer = nullptr;
    Frame* older = nullptr;
};

namespace {

// A frame's load result when a prefetch did not bring its page: its fix
// reads the page itself (and reports what it finds).
constexpr int kNotPrefetched = 1;

// The bytes one write-back writes at most.
constexpr uint32_t kRunBytes = 256 * 1024;

// The changed pages (each with the run behind it) one eviction writes at most.
constexpr size_t kBatchHeads = 32;

// Misses in a row on the next page of an object before a fix reads ahead.
constexpr uint32_t kSequentialMisses = 3;

}  // namespace

uint8_t* threadScratch(Scratch which, size_t bytes) {
    struct Aligned {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(4096)); }
    };
    struct Buffer {
        std::unique_ptr<uint8_t, Aligned> bytes;
        size_t size = 0;
    };
    thread_local Buffer buffers[2];
    Buffer& b = buffers[which == Scratch::WriteBack ? 0 : 1];
    if (bytes > b.size) {
        b.bytes.reset(static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(4096))));
        b.size = bytes;
    }
    return b.bytes.get();
}

PageCache::PageCache(uint32_t pageSize, uint32_t frames, PageIO& io)
    : pageSize_(pageSize), frameCount_(frames), runPages_(std::max<uint32_t>(1, kRunBytes / pageSize)),
      readAheadPages_(std::min(runPages_, frames / 8)), io_(io), frames_(frames), map_(frames) {}

PageCache::~PageCache() {
    if (memory_) sqlofmblkEx(memory_);
}

int PageCache::init() {
    // One block for all frames, aligned for direct I/O.
    if (int rc = sqlogmblk(nullptr, size_t(frameCount_) * pageSize_ + 4096, SQLO_MEM_CLEAR, &memory_)) return rc;
    auto base = (reinterpret_cast<uintptr_t>(memory_) + 4095) & ~uintptr_t(4095);
    for (uint32_t i = 0; i < frameCount_; ++i) {
        frames_[i].owner = this;
        frames_[i].data = reinterpret_cast<uint8_t*>(base) + size_t(i) * pageSize_;
        free_.push_back(&frames_[i]);
    }
    return 0;
}

void PageCache::await(std::unique_lock<std::mutex>& lock) {
    ++waiters_;
    changed_.wait(lock);
    --waiters_;
}

void PageCache::wakeWaiters() {
    // Most releases find nobody waiting: they cost no wake-up then.
    if (waiters_.load(std::memory_order_acquire) > 0) changed_.notify_all();
}

PageCache* PageCache::ownerOf(void* frame) { return static_cast<Frame*>(frame)->owner; }

bool PageCache::checked(void* frame) { return static_cast<Frame*>(frame)->checked.load(std::memory_order_acquire); }

bool PageCache::dirty(void* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<Frame*>(frame)->dirty;
}

void PageCache::markChecked(void* frame) { static_cast<Frame*>(frame)->checked.store(true, std::memory_order_release); }

void PageCache::lruRemove(Frame& f) {
    if (!f.inLru) return;
    (f.newer ? f.newer->older : lruNewest_) = f.older;
    (f.older ? f.older->newer : lruOldest_) = f.newer;
    f.newer = f.older = nullptr;
    f.inLru = false;
}

void PageCache::lruPush(Frame& f, bool oldest) {
    if (oldest) {
        f.older = nullptr;
        f.newer = lruOldest_;
        (lruOldest_ ? lruOldest_->older : lruNewest_) = &f;
        lruOldest_ = &f;
    } else {
        f.newer = nullptr;
        f.older = lruNewest_;
        (lruNewest_ ? lruNewest_->newer : lruOldest_) = &f;
        lruNewest_ = &f;
    }
    f.inLru = true;
}

void PageCache::pin(Frame& f) {
    if (f.fixes++ == 0) lruRemove(f);
}

void PageCache::unpin(Frame& f, bool oldest) {
    if (--f.fixes > 0) return;
    if (f.mapped && f.valid)
        lruPush(f, oldest);
    else
        free_.push_back(&f);  // a failed load, or a page a direct write or purge left behind
}

void PageCache::unmap(Frame& f) {
    if (!f.mapped) return;
    map_.erase(f.key, &f);
    f.mapped = false;
}

void PageCache::drop(Frame& f) {
    lruRemove(f);
    unmap(f);
    f.valid = false;
    f.dirty = false;
    if (f.fixes == 0) free_.push_back(&f);
}

PageCache::Frame* PageCache::victim() {
    if (!free_.empty()) {
        Frame* f = free_.back();
        free_.pop_back();
        return f;
    }
    return lruOldest_;  // unfixed, least recently used; may be dirty
}

bool PageCache::announced(const PageKey& key) const {
    return std::any_of(directWrites_.begin(), directWrites_.end(), [&](const auto& w) { return w.second.covers(key); });
}

uint32_t PageCache::sequentialMiss(const PageKey& key, Stream*& found) {
    // An object may be read in page order in more than one place at once
    // (the old pages of a tree and the new ones at its end): each place is
    // a stream of its own.
    Stream* stream = nullptr;
    for (Stream& s : streams_)
        if (s.used && s.pool == key.pool && s.object == key.object && s.kind == key.kind && s.next == key.page)
            stream = &s;
    if (!stream) {
        streams_[nextStream_++ % streams_.size()] = Stream{key.pool, key.object, key.kind, true, false, key.page + 1, 1};
        return 0;
    }
    found = stream;
    if (++stream->run < kSequentialMisses || stream->barren) {
        stream->next = key.page + 1;
        return 0;
    }
    stream->next = key.page + readAheadPages_;  // its next miss lies past what is read now
    return readAheadPages_;
}

int PageCache::fix(const PageKey& key, bool exclusive, uint32_t option, uint32_t poolPage, uint8_t*& data,
                   void*& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool readAhead = false;  // this fix read its page with those after it (once)
    for (;;) {
        if (!directWrites_.empty() && announced(key)) {
            await(lock);  // a direct write of the page: its end is what the fix reads
            continue;
        }
        Frame* f = nullptr;
        if (Frame* mapped = map_.find(key)) {
            f = mapped;
            pin(*f);
            while (f->loading) await(lock);
            if (!f->valid) {
                const int rc = f->loadResult;
                unpin(*f);
                if (rc == kNotPrefetched) continue;
                return rc;
            }
            if (exclusive) ++f->exclusiveFixes;
        } else {
            if (!readAhead && (option & SQLB_FIX_READ) && readAheadPages_ > 1) {
                readAhead = true;
                Stream* stream = nullptr;
                if (const uint32_t ahead = sequentialMiss(key, stream)) {
                    // The third miss in a row on the next page of an object:
                    // the pages from here on come in one read, into frames
                    // that an eviction cleaned first when the next to reuse
                    // is changed (a read-ahead takes only clean ones).
                    Frame* next = free_.empty() ? lruOldest_ : nullptr;
                    if (next && next->dirty) {
                        pin(*next);
                        lock.unlock();
                        const int rc = evict(*next);
                        lock.lock();
                        unpin(*next, true);
                        if (rc) return rc;
                    }
                    lock.unlock();
                    const uint32_t read = prefetch(key, ahead);
                    lock.lock();
                    // Pages past the object's end, new ones the fixes format
                    // (a tree growing at its end): not read ahead again.
                    if (read == 0 && stream->used && stream->object == key.object && stream->next == key.page + ahead) {
                        stream->barren = true;
                        stream->next = key.page + 1;
                    }
                    continue;
                }
            }
            f = victim();
            if (!f) return SQLB_POOL_FULL;
            if (f->dirty) {
                // The oldest page is changed: it goes to disk first, then
                // the search starts again (its frame may be wanted meanwhile).
                pin(*f);
                lock.unlock();
                const int rc = evict(*f);
                lock.lock();
                unpin(*f, true);
                if (rc) return rc;
                continue;
            }
            if (int rc = loadInto(*f, key, exclusive, option, poolPage, lock)) return rc;
        }
        lock.unlock();
        sqloltchInternal(&f->latch, exclusive ? SQLO_LATCH_EXCLUSIVE : SQLO_LATCH_SHARED);
        data = f->data;
        frame = f;
        return 0;
    }
}

int PageCache::loadInto(Frame& f, const PageKey& key, bool exclusive, uint32_t option, uint32_t poolPage,
                        std::unique_lock<std::mutex>& lock) {
    lruRemove(f);
    if (f.mapped) {
        unmap(f);
        evictions.fetch_add(1, std::memory_order_relaxed);
    }
    f.key = key;
    f.valid = false;
    f.checked.store(false, std::memory_order_relaxed);
    f.loading = true;
    f.fixes = 1;
    f.exclusiveFixes = exclusive ? 1 : 0;
    map_.put(key, &f);
    f.mapped = true;
    lock.unlock();
    const int rc = io_.readPage(key, option, poolPage, f.data);
    const uint64_t lsn = rc == 0 ? lsnValue(pageLsn(f.data)) : 0;
    lock.lock();
    f.loading = false;
    f.valid = rc == 0;
    f.loadResult = rc;
    f.pageLsn = lsn;
    wakeWaiters();
    if (rc == 0) {
        reads.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    unmap(f);  // never cached: the waiters see the failure and let go
    f.exclusiveFixes = 0;
    unpin(f);
    return rc;
}

uint64_t PageCache::purges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return purges_;
}

uint32_t PageCache::prefetch(const PageKey& first, uint32_t count, uint64_t purgesBefore) {
    count = std::min(count, frameCount_ / 4);
    uint32_t read = 0;
    std::vector<Frame*> claimed(count, nullptr);
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (purgesBefore != kAnyPurges && purgesBefore != purges_) return 0;
        for (uint32_t i = 0; i < count; ++i) {
            PageKey key = first;
            key.page += i;
            if (map_.contains(key) || (!directWrites_.empty() && announced(key))) continue;
            Frame* f = victim();
            if (!f) break;
            if (f->dirty) break;  // lruOldest_: it stays where it is
            lruRemove(*f);
            if (f->mapped) {
                unmap(*f);
                evictions.fetch_add(1, std::memory_order_relaxed);
            }
            // Pinned and loading, as a fix's load: a fix of the page waits for it.
            f->key = key;
            f->valid = false;
            f->loading = true;
            f->fixes = 1;
            f->exclusiveFixes = 0;
            map_.put(key, f);
            f->mapped = true;
            claimed[i] = f;
            any = true;
        }
    }
    if (!any) return 0;
    while (!claimed[count - 1]) --count;  // read no further than the last frame taken
    std::vector<uint8_t*> data(count, nullptr);
    std::unique_ptr<bool[]> sound(new bool[count]());
    for (uint32_t i = 0; i < count; ++i)
        if (claimed[i]) {
            data[i] = claimed[i]->data;
            claimed[i]->checked.store(false, std::memory_order_relaxed);
        }
    io_.readPages(first, count, data.data(), sound.get());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (uint32_t i = 0; i < count; ++i) {
            Frame* f = claimed[i];
            if (!f) continue;
            f->loading = false;
            // A purge or direct write may have dropped it meanwhile: then its
            // bytes may be older than the disk's.
            f->valid = sound[i] && f->mapped;
            f->loadResult = f->valid ? 0 : kNotPrefetched;
            if (f->valid) {
                f->pageLsn = lsnValue(pageLsn(f->data));
                reads.fetch_add(1, std::memory_order_relaxed);
                ++read;
            } else {
                unmap(*f);
            }
            unpin(*f);
        }
    }
    wakeWaiters();
    return read;
}

void PageCache::unfix(void* frame, bool exclusive, bool dirty) {
    Frame& f = *static_cast<Frame*>(frame);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dirty) {
            // Marked while the latch is held: a write-back waiting for the
            // latch sees the change counted before it copies the page.
            const uint64_t lsn = lsnValue(pageLsn(f.data));
            if (!f.dirty) f.recoveryLsn = lsn;
            f.dirty = true;
            f.pageLsn = lsn;
            ++f.generation;
        }
        if (exclusive && f.exclusiveFixes > 0) --f.exclusiveFixes;
        unpin(f);
    }
    sqloulatInternal(&f.latch);
    wakeWaiters();
}

int PageCache::writeBack(Frame& f, const PageSelection* selection) {
    std::vector<Frame*> heads{&f};
    return writeHeads(heads, selection);
}

int PageCache::evict(Frame& victim) {
    // The victim and the changed pages nearest to it on the way to the
    // newest, within a quarter of the frames: they would be written one
    // eviction at a time, each paying the log's flush and the journal's
    // sync; in one batch they pay once.
    std::vector<Frame*> heads{&victim};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t looked = 0;
        for (Frame* g = lruOldest_; g && looked < frameCount_ / 4 && heads.size() < kBatchHeads; ++looked) {
            Frame* newer = g->newer;
            if (g != &victim && g->dirty && g->valid && !g->writing && !g->loading) {
                pin(*g);
                g->writing = true;
                heads.push_back(g);
            }
            g = newer;
        }
    }
    const int rc = writeHeads(heads, nullptr);
    {
        // Back where they were, now clean: the next victims, newest of them
        // last, so that the oldest goes first.
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = heads.size(); i-- > 1;) unpin(*heads[i], true);
    }
    wakeWaiters();
    return rc;
}

int PageCache::writeHeads(std::vector<Frame*>& heads, const PageSelection* selection) {
    // heads[0] is pinned by the caller: it stays this page while the latch
    // is awaited. One write-back of a frame at a time: two at once could
    // reach the disk in the other order than they copied the page, the
    // older last. The other heads come pinned and marked writing.
    Frame& f = *heads[0];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (f.writing) await(lock);
        f.writing = true;
    }
    // The pages as they were under their latches: the write's checksums
    // and numbers change the copies while others read the frames.
    const uint32_t budget = heads.size() > 1 ? 2 * runPages_ : runPages_;
    uint8_t* staging = threadScratch(Scratch::WriteBack, size_t(budget) * pageSize_);
    std::vector<WriteRun> runs;
    std::vector<Frame*> frames;  // the runs' frames in order; followers are pinned here
    std::vector<bool> follows;
    std::vector<uint64_t> generations;
    uint32_t staged = 0;
    bool firstRun = false;  // heads[0] has a run (it was still changed)
    std::vector<bool> taken(heads.size(), false);  // a head that went in an earlier head's run
    // A head not yet staged that holds `key`: it goes in the run that reaches it.
    auto headAt = [&](const PageKey& key, size_t after) -> size_t {
        for (size_t j = after + 1; j < heads.size(); ++j)
            if (!taken[j] && heads[j]->key == key) return j;
        return 0;
    };
    for (size_t h = 0; h < heads.size(); ++h) {
        Frame& head = *heads[h];
        if (staged == budget) break;
        if (taken[h]) continue;
        // The first head's latch is awaited; the others' are taken only when free.
        if (h > 0 && sqloltchInternal(&head.latch, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL) != 0) continue;
        if (h == 0) sqloltchInternal(&head.latch, SQLO_LATCH_SHARED);
        PageKey key;
        bool dirty = false;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation = head.generation;
            key = head.key;
            dirty = head.dirty && head.valid;
        }
        if (dirty) std::memcpy(staging + size_t(staged) * pageSize_, head.data, pageSize_);
        sqloulatInternal(&head.latch);
        if (!dirty) continue;
        if (h == 0) firstRun = true;
        runs.push_back({key, 1});
        frames.push_back(&head);
        follows.push_back(false);
        generations.push_back(generation);
        ++staged;
        // The pages behind it, as long as they are changed and their latches
        // free at once: nothing is awaited while the run's marks are held.
        for (uint32_t i = 1; i < runPages_ && staged < budget; ++i) {
            PageKey next = key;
            next.page += i;
            if (next.page <= key.page) break;
            const size_t j = headAt(next, h);
            Frame* g = j ? heads[j] : follower(next, selection);
            if (!g) break;
            bool still = false;
            uint64_t followerGeneration = 0;
            if (sqloltchInternal(&g->latch, SQLO_LATCH_SHARED | SQLO_LATCH_CONDITIONAL) == 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    followerGeneration = g->generation;
                    still = g->dirty && g->valid;
                }
                if (still) std::memcpy(staging + size_t(staged) * pageSize_, g->data, pageSize_);
                sqloulatInternal(&g->latch);
            }
            if (!still) {
                if (j) break;  // a head: it stays one
                std::lock_guard<std::mutex> lock(mutex_);
                g->writing = false;
                unpin(*g);
                break;
            }
            if (j) taken[j] = true;
            ++runs.back().count;
            frames.push_back(g);
            follows.push_back(j == 0);  // a follower's pin is the run's; a head's its caller's
            generations.push_back(followerGeneration);
            ++staged;
        }
    }
    std::vector<uint32_t> written(runs.size(), 0);
    int rc = 0;
    if (runs.size() == 1)
        rc = io_.writePages(runs[0].first, runs[0].count, staging, written[0]);
    else if (!runs.empty())
        rc = io_.writeBatch(runs.data(), uint32_t(runs.size()), pageSize_, staging, written.data());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t at = 0;
        for (size_t r = 0; r < runs.size(); ++r)
            for (uint32_t i = 0; i < runs[r].count; ++i, ++at) {
                Frame& g = *frames[at];
                if (i < written[r]) {
                    writes.fetch_add(1, std::memory_order_relaxed);
                    if (g.generation == generations[at]) g.dirty = false;  // no change came after the copy
                }
                if (follows[at]) {
                    g.writing = false;
                    unpin(g);
                }
            }
        for (Frame* head : heads) head->writing = false;
    }
    wakeWaiters();
    // A page that did not go stays changed: its own write-back reports it.
    return !firstRun || written[0] > 0 ? 0 : rc;
}

PageCache::Frame* PageCache::follower(const PageKey& key, const PageSelection* selection) {
    if (selection && !selection->covers(key)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    Frame* g = map_.find(key);
    if (!g) return nullptr;
    if (!g->valid || !g->dirty || g->writing || g->loading || g->exclusiveFixes > 0) return nullptr;
    if (selection && g->pageLsn > selection->maxLsn) return nullptr;
    pin(*g);
    g->writing = true;
    return g;
}

int PageCache::flush(const PageSelection& selection) {
    std::vector<Frame*> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Frame& f : frames_)
            if (f.mapped && f.valid && f.dirty && selection.covers(f.key) && f.pageLsn <= selection.maxLsn) {
                pin(f);
                work.push_back(&f);
            }
    }
    // In file order, so that the writes run forwards through each file.
    std::sort(work.begin(), work.end(), [](const Frame* a, const Frame* b) {
        return std::tie(a->key.object, a->key.kind, a->key.page) < std::tie(b->key.object, b->key.kind, b->key.page);
    });
    int first = 0;
    for (Frame* f : work)
        if (int rc = writeBack(*f, &selection); rc && !first) first = rc;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Frame* f : work) unpin(*f);
    }
    wakeWaiters();
    return first;
}

int PageCache::purge(const PageSelection& selection, bool discard) {
    {
        // Read-aheads asked for until now read nothing; those under way
        // hold their frames fixed, which the purge waits for.
        std::lock_guard<std::mutex> lock(mutex_);
        ++purges_;
        streams_.fill(Stream{});  // the orders of reads until now lead nowhere known
    }
    if (!discard)
        if (int rc = flush(selection)) return rc;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Frame* busy = nullptr;
        for (Frame& f : frames_) {
            if (!f.mapped || !selection.covers(f.key)) continue;
            if (f.fixes > 0 || (f.dirty && !discard)) {
                busy = &f;
                break;
            }
            drop(f);
        }
        if (!busy) return 0;
        if (busy->fixes > 0) {
            await(lock);  // its holder's release
            continue;
        }
        // Changed again since the flush: written once more.
        pin(*busy);
        lock.unlock();
        const int rc = writeBack(*busy, &selection);
        lock.lock();
        unpin(*busy);
        if (rc) return rc;
    }
}

std::vector<PageCache::Frame*> PageCache::cachedOf(const PageSelection& selection) {
    std::vector<Frame*> found;
    const uint64_t pages = uint64_t(selection.last) - selection.first + 1;
    if (!selection.anyObject && pages <= frameCount_) {
        // A few pages: each looked up by its key.
        for (uint64_t p = selection.first; p <= selection.last; ++p)
            if (Frame* g = map_.find({selection.pool, selection.object, selection.kind, static_cast<uint32_t>(p)}))
                found.push_back(g);
        return found;
    }
    for (Frame& f : frames_)
        if (f.mapped && selection.covers(f.key)) found.push_back(&f);
    return found;
}

int PageCache::beginDirectWrite(const PageSelection& selection, PageKey& dirty, uint64_t& ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<Frame*> cached = cachedOf(selection);
    for (Frame* f : cached)
        if (f->dirty || f->exclusiveFixes > 0) {
            dirty = f->key;
            return SQLB_DIRTY_PAGE_CACHED;
        }
    // Clean copies go; one fixed shared stays its reader's until the
    // release, out of the map, so that the next fix reads the disk.
    for (Frame* f : cached) drop(*f);
    ticket = nextTicket_++;
    directWrites_.emplace_back(ticket, selection);
    return 0;
}

void PageCache::endDirectWrite(uint64_t ticket) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(directWrites_, [ticket](const auto& w) { return w.first == ticket; });
    }
    wakeWaiters();
}

uint64_t PageCache::oldestDirtyLsn() {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t oldest = UINT64_MAX;
    for (const Frame& f : frames_)
        if (f.mapped && f.dirty) oldest = std::min(oldest, f.recoveryLsn);
    return oldest;
}

}  // namespace kvt::storage
