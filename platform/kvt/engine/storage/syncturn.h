// The sync rule of one file that several threads write and sync: a sync
// returns only when every write marked before it began is durable. Writes
// are counted as they are marked (after they complete); the file's syncs
// take turns, and a sync that finds, on its turn, that a sync which began
// after its own last mark has already completed returns without one of its
// own, so concurrent callers share one flush. A failed sync is remembered
// and answered to every later caller, since what it was to make durable
// may be lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kvt::storage {

class SyncTurn {
public:
    // A write (or a change of the file's size or blocks) has completed.
    void mark() { marked_.fetch_add(1, std::memory_order_acq_rel); }
    // Whether something was marked since the last completed sync.
    bool due() const {
        return marked_.load(std::memory_order_acquire) != synced_.load(std::memory_order_acquire);
    }
    int failure() const { return failure_.load(std::memory_order_acquire); }

    // Runs `flush` (0 or a failure code) when a write marked before this
    // call is not yet known durable.
    template <class Flush>
    int sync(Flush&& flush) {
        if (int failed = failure()) return failed;
        const uint64_t wanted = marked_.load(std::memory_order_acquire);
        if (synced_.load(std::memory_order_acquire) >= wanted) return 0;
        std::lock_guard turn(turn_);
        if (int failed = failure()) return failed;
        if (synced_.load(std::memory_order_acquire) >= wanted) return 0;  // a later flush covered it
        // Every mark counted here belongs to a write that has completed, so
        // the flush makes it durable.
        const uint64_t covered = marked_.load(std::memory_order_acquire);
        if (int rc = flush()) {
            failure_.store(rc, std::memory_order_release);
            return rc;
        }
        synced_.store(covered, std::memory_order_release);
        return 0;
    }

private:
    std::atomic<uint64_t> marked_{0};
    std::atomic<uint64_t> synced_{0};
    std::atomic<int> failure_{0};
    std::mutex turn_;
};

}  // namespace kvt::storage
