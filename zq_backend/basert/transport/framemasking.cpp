/*
 * Keeps one process-wide masking function in an atomic pointer and applies it to frames.
 */
#include "framemasking.h"

#include <atomic>

namespace {

std::atomic<FrameMasker> gMasker{nullptr};

}  // namespace

void setFrameMasker(FrameMasker masker) { gMasker.store(masker, std::memory_order_release); }

std::optional<std::vector<unsigned char>> maskedFrame(const unsigned char* frame, std::size_t bytes) {
    // Loaded once, so a concurrent setFrameMasker cannot change the pointer between test and call.
    const FrameMasker masker = gMasker.load(std::memory_order_acquire);
    if (!masker) return std::nullopt;
    return masker(frame, bytes);
}
