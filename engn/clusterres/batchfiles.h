// The instance's batch files around the online and offline work, in the
// instance's folder under its root folder (the cluster-level profile value):
// "KVTCPRE.BAT" before the start and "KVTCPOST.BAT" after it, "KVTAPRE.BAT"
// before the stop and "KVTAPOST.BAT" after it. A file is run by the shell
// as "/bin/sh <path>" from an argument vector (never a command line), with
// KVTINSTANCE and, for a node, KVTNODE set in its own environment only.
#pragma once

#include <cstdint>
#include <string>

#include "clusterapi.h"
#include "resourcetable.h"

namespace clusterres {

enum class BatchKind { PreOnline = 0, PostOnline = 1, PreOffline = 2, PostOffline = 3 };

inline constexpr int kWaitTimeout = 258;  // the process still ran when the wait ended
inline constexpr uint32_t kBatchWaitSeconds = 600;

const char* batchFileName(BatchKind kind);

// Looks for the kind's file and runs it when it is there; the pre files are
// waited for (600 seconds, with progress reports when a resource handle and
// a status record are given), the post files are not. The result of the
// search or the run; a missing file is no failure of the resource.
int RunInstanceBatchFile(BatchKind kind, const std::string& instance, int node, RESOURCE_HANDLE resource,
                         RESOURCE_STATUS* status, WorkerRun* run);

// Runs the file and waits up to `waitSeconds` for its end (0: not at all):
// 0 when it ended in time or was not waited for, 258 when it still ran, the
// layer's code when it could not be started. A process that outlives the
// wait runs on and is collected when it ends.
int RunBatchProcess(const std::string& instance, int node, const std::string& path, RESOURCE_HANDLE resource,
                    RESOURCE_STATUS* status, uint32_t waitSeconds, WorkerRun* run);

}  // namespace clusterres
