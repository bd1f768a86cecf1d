// The server's waits at start and stop, as settings of the environment whose
// defaults are the system's own: a test of a failure path sets them short.
//
//   ZQS_CONFIG_TRIES      tries to load the configuration at start (60)
//   ZQS_CONFIG_TRY_MS     pause after a failed try, in milliseconds (1000)
//   ZQS_LOGGER_TRIES      tries of the start event until the logger takes it (120)
//   ZQS_LOGGER_TRY_MS     pause after a try the logger did not take (1000)
//   ZQS_STOP_WAIT_SECONDS how long a service stop waits for the kernel's
//                         answer before it stops the service all the same (300)
//   ZQS_SERVER_LOG_MAX    the size in bytes past which the server's log file
//                         (the service form) starts again empty; none when
//                         unset
#pragma once

#include <cstdint>

struct KernelWait {
    int tries;
    unsigned pauseMs;
};

KernelWait configurationWait();
KernelWait loggerWait();
std::uint32_t stopWaitMs();
