// ZQConfiguration: the process-wide configuration object, one per process,
// made on first use and never destroyed. It holds the trace level of each
// component, which the configuration store sets from the rows named
// "TRACELVL"; until then every level is 0.
#pragma once

#include <atomic>

#include "ComponentEnum.h"

class ZQConfiguration {
public:
    // The one object of the process; made empty on the first call (thread-safe).
    static ZQConfiguration* getInstance();
    // The object once made, null before the first getInstance.
    static ZQConfiguration* Instance;

    // Trace levels indexed by ComponentEnum. Any thread reads them without a
    // lock; they change only while the configuration is loaded or set.
    std::atomic<int> traceLevel[kComponentCount] = {};

    ZQConfiguration(const ZQConfiguration&) = delete;
    ZQConfiguration& operator=(const ZQConfiguration&) = delete;

private:
    ZQConfiguration() = default;
};
