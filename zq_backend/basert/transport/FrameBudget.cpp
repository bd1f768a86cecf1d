/*
 * Counts held bytes against a bound under a mutex. A refused reserve or a check at the bound sets
 * a flag. The next release clears it and signals the eventfd, so other releases write nothing.
 */
#include "FrameBudget.h"

#include <malloc.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

FrameBudget::FrameBudget(std::size_t bound)
    : bound_(bound), event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

FrameBudget::~FrameBudget() {
    if (event_ >= 0) close(event_);
}

bool FrameBudget::reserve(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With nothing held, any size is granted, so a request above the bound can still pass: at
    // bound 100, 150 is granted when 0 is held, while 60 is refused when 50 is.
    if (held_ != 0 && held_ + bytes > bound_) {
        wanted_ = true;
        return false;
    }
    held_ += bytes;
    return true;
}

void FrameBudget::charge(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ += bytes;
}

void FrameBudget::release(std::size_t bytes) {
    bool signal = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stops at 0, since the unsigned count would wrap.
        held_ -= bytes < held_ ? bytes : held_;
        signal = wanted_;
        wanted_ = false;
    }
    const std::uint64_t one = 1;
    // A full counter is signalled already.
    if (signal && event_ >= 0) (void)!write(event_, &one, sizeof one);
}

bool FrameBudget::exhausted() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag stays set after a refused reserve, even below the bound, until the next release.
    if (held_ >= bound_) wanted_ = true;
    return wanted_;
}

std::size_t FrameBudget::held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

void FrameBudget::clearEvent() const {
    std::uint64_t count = 0;
    if (event_ >= 0) (void)!read(event_, &count, sizeof count);
}

void FrameBudget::freed(std::size_t bytes) {
    // Buffers of this size or more make the allocator keep pages that no
    // smaller request reuses soon.
    constexpr std::size_t kTrimBytes = std::size_t{1} << 20;
    if (bytes >= kTrimBytes) malloc_trim(0);
}
