#include "processwide.h"

#include <atomic>
#include <clocale>
#include <mutex>
#include <string>

namespace {
std::atomic<int> g_connectRetryCount{-1};
}  // namespace

const char* mySetlocale(int category, const char* locale) {
    static std::mutex mutex;
    static std::string saved;  // a copy: setlocale's own text changes with later calls
    static std::atomic<bool> set{false};
    if (set.load(std::memory_order_acquire)) return saved.c_str();
    std::lock_guard<std::mutex> lock(mutex);
    if (!set.load(std::memory_order_relaxed)) {
        const char* result = std::setlocale(category, locale);
        if (!result) return nullptr;
        saved = result;
        set.store(true, std::memory_order_release);
    }
    return saved.c_str();
}

void setConnectRetryCount(int count) { g_connectRetryCount.store(count, std::memory_order_relaxed); }
int getConnectRetryCount() { return g_connectRetryCount.load(std::memory_order_relaxed); }
