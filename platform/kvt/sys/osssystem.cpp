// The process-wide services: the one-time set-up and the processor counts.
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oss.h"
#include "sqloinst.h"
#include "sqlopdb.h"

namespace {

// Pairs a count with its status: 0 for a known count, 1 for none, so the -1 of a failed sysconf
// becomes {0, 1}.
OSSSysInfoSint counter(long value) {
    return value > 0 ? OSSSysInfoSint{value, 0} : OSSSysInfoSint{0, 1};
}

// The hardware threads of the first processor's core: the entries of its
// sibling list ("0,4" or "0-1").
OSSSysInfoSint threadsPerCore() {
    std::ifstream list("/sys/devices/system/cpu/cpu0/topology/thread_siblings_list");
    std::string text;
    // Without a list one thread is assumed, and status 1 makes ossGetCPUInfo answer
    // OSS_INFO_PARTIAL.
    if (!std::getline(list, text) || text.empty()) return {1, 1};
    long threads = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        std::string range = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t dash = range.find('-');
        try {
            // stol stops at the dash, so "0-3" adds 3 - 0 + 1 = 4, while "0,4" adds 1 twice.
            threads += dash == std::string::npos ? 1 : std::stol(range.substr(dash + 1)) - std::stol(range) + 1;
        } catch (const std::exception&) {
            return {1, 1};
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return counter(threads);
}

// The answer a test set, while `set` holds.
struct CpuInfoSetting {
    std::mutex mutex;
    bool set = false;
    OSSCPUInfo info{};
    int result = 0;
};
CpuInfoSetting& cpuInfoSetting() {
    static CpuInfoSetting setting;
    return setting;
}

}  // namespace

extern "C" KVT_EXPORT void kvtOssSetCPUInfo(const OSSCPUInfo* info, int result) {
    CpuInfoSetting& s = cpuInfoSetting();
    std::lock_guard lock(s.mutex);
    // A null info withdraws the setting, and ossGetCPUInfo asks the system again.
    s.set = info != nullptr;
    if (info) s.info = *info;
    s.result = result;
}

extern "C" KVT_EXPORT int ossGetCPUInfo(OSSCPUInfo* info) {
    if (!info) return SQLO_CALL_FAILED;
    {
        CpuInfoSetting& s = cpuInfoSetting();
        std::lock_guard lock(s.mutex);
        if (s.set) {
            *info = s.info;
            return s.result;
        }
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    info->configured = counter(sysconf(_SC_NPROCESSORS_CONF));
    info->online = counter(sysconf(_SC_NPROCESSORS_ONLN));
    // The affinity mask holds just the processors the calling thread may run on, so this count can
    // be below the online one. A failed call gives 0 and thereby status 1.
    info->available = counter(sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0);
    info->ticksPerSecond = counter(sysconf(_SC_CLK_TCK));
    info->threadsPerCore = threadsPerCore();
    for (const OSSSysInfoSint* c : {&info->configured, &info->online, &info->available, &info->ticksPerSecond,
                                    &info->threadsPerCore})
        if (c->status != 0) return OSS_INFO_PARTIAL;
    return 0;
}

extern "C" KVT_EXPORT int ossOneTimeOnly(void) {
    static std::once_flag once;
    static int result = 0;
    // Callers that come during the first run wait for it, so they read a finished result. A
    // failure code is kept too: later calls answer it without a new attempt.
    std::call_once(once, [] {
        result = sqlo_create_init_app_data(0);
        if (result == 0) result = sqloPdbCommFncInit();
    });
    return result;
}
