// The resource's service as the service manager keeps it: its state, its
// start and its stop, with the progress reports the threads make while they
// wait. The manager is reached through its command line (servicetool.h); a
// start or a stop goes on in a run of its own while the state is polled,
// as the system's service calls return before the service has done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clusterapi.h"
#include "resourcetable.h"

namespace clusterres {

// The system's numbers that the service calls answer.
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceRunning = 4;
inline constexpr int kErrorAccessDenied = 5;               // a standard stop left the service running
inline constexpr int kErrorServiceRequestTimeout = 1053;
inline constexpr int kErrorServiceAlreadyRunning = 1056;
inline constexpr int kErrorServiceNeverStarted = 1058;   // it stopped while starting
inline constexpr int kErrorServiceDoesNotExist = 1060;
inline constexpr int kErrorServiceNotActive = 1062;

// The controls the stop sends.
inline constexpr uint32_t kControlStop = 1;
inline constexpr uint32_t kControlEndNow = 131;
inline constexpr uint32_t kControlForcedStop = 145;
inline constexpr uint32_t kControlForcedNodeStop = 151;

// The service's state (1 stopped ... 4 running), or the error of the query
// in its place (1060 when it is not installed).
uint32_t QueryServiceState(const std::string& service);

// Starts the service with the arguments and waits until it runs: 0; 1058
// when it stopped while starting; 1053 when it was still starting after 600
// seconds; else the error. Reports progress while it waits; a cancelled run
// ends the wait with 1053 and reports nothing more.
int StartInstanceService(const std::string& service, const std::vector<std::string>& arguments,
                         RESOURCE_HANDLE resource, RESOURCE_STATUS& status, WorkerRun& run);

// Stops the entry's service with the control and waits until it stopped:
// 0; 5 when a standard stop left it running; else the error.
int StopInstanceService(const ResourceEntry& entry, RESOURCE_STATUS& status, uint32_t control, WorkerRun& run);

}  // namespace clusterres
