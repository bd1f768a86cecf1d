#include "processwide.h"

#include <atomic>
#include <clocale>
#include <mutex>
#include <string>

namespace {

std::atomic<int> g_connectRetryCount{-1};

struct LocaleSetting {
    std::mutex mutex;
    std::string saved;  // a copy: setlocale's own text changes with later calls
    std::atomic<bool> set{false};
};

LocaleSetting& localeSetting() {
    static LocaleSetting s;
    return s;
}

}  // namespace

const char* mySetlocale(int category, const char* locale) {
    LocaleSetting& s = localeSetting();
    if (s.set.load(std::memory_order_acquire)) return s.saved.c_str();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.set.load(std::memory_order_relaxed)) {
        const char* result = std::setlocale(category, locale);
        if (!result) return nullptr;
        s.saved = result;
        s.set.store(true, std::memory_order_release);
    }
    return s.saved.c_str();
}

void resetLocaleForTests() {
    LocaleSetting& s = localeSetting();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.set.store(false, std::memory_order_release);
}

void setConnectRetryCount(int count) { g_connectRetryCount.store(count, std::memory_order_relaxed); }
int getConnectRetryCount() { return g_connectRetryCount.load(std::memory_order_relaxed); }
