/*
 * Takes the start and stop waits from the environment, giving a default and an upper bound for
 * each value, and keeps nothing here between calls.
 */
#include "kernelsettings.h"

#include "envsetting.h"

namespace {

constexpr long long kMostTries = 1000000;
constexpr long long kMostPauseMs = 3600000;
constexpr long long kMostStopWaitSeconds = 24 * 3600;

KernelWait wait(const char* tries, long long defaultTries, const char* pause, long long defaultPauseMs) {
    return {.tries = static_cast<int>(positiveSetting(tries, defaultTries, kMostTries)),
            .pauseMs = static_cast<unsigned>(positiveSetting(pause, defaultPauseMs, kMostPauseMs))};
}

}  // namespace

KernelWait configurationWait() { return wait("ZQS_CONFIG_TRIES", 60, "ZQS_CONFIG_TRY_MS", 1000); }

KernelWait loggerWait() { return wait("ZQS_LOGGER_TRIES", 120, "ZQS_LOGGER_TRY_MS", 1000); }

std::uint32_t stopWaitMs() {
    // The bound applies to the seconds, before the multiplication: a full day gives 86,400,000 ms,
    // which fits the 32-bit result.
    return static_cast<std::uint32_t>(positiveSetting("ZQS_STOP_WAIT_SECONDS", 300, kMostStopWaitSeconds) * 1000);
}
