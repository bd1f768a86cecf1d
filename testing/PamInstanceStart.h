// The start of the current instance's nodes (kvtInstanceStart) under a PAM
// service of the test's own: only the nodes get the wrappers, whose
// variables are taken back after the start, and a start whose node lost
// pam_wrapper's race for its folder is stopped and made again
// (PamWrapperFolder.h).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PamTestService.h"
#include "PamWrapperFolder.h"
#include "sqle.h"

namespace zqtest {

// The start's answer (its return code, else its SQL code); 1 when every
// round lost the race. logFolder holds the nodes' service logs.
inline int32_t startInstanceUnderPam(const PamTestService& pam, const std::string& logFolder) {
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const auto& [name, value] : pam.environment()) {
        const char* had = std::getenv(name.c_str());
        before.emplace_back(name, had ? std::optional<std::string>(had) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    int32_t started = 0;
    const bool held = startUntilPamWrapperHeld(
        logFolder,
        [&] {
            kvtStartRequest request{};
            sqlca ca{};
            const int rc = kvtInstanceStart(SQLE_API_VERSION, &request, &ca);
            started = rc != 0 ? rc : ca.sqlcode;
        },
        [] {
            kvtStopRequest request{};
            sqlca ca{};
            kvtInstanceStop(SQLE_API_VERSION, &request, &ca);
        });
    for (const auto& [name, value] : before) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    return held ? started : 1;
}

}  // namespace zqtest
