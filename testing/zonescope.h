// Test support: the process's time zone (TZ) set for a scope and put back
// afterwards. Not for tests that run threads at the same time.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zqtest {

class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* before = std::getenv("TZ")) before_ = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (before_)
            ::setenv("TZ", before_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace zqtest
