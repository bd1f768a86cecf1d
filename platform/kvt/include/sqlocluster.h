// The operating-system layer's calls for the cluster resource library
// (kvt_inst, beside the node file they read): the stop of a node's service
// and the end of an instance's other nodes on this computer, both through
// the service manager ($KVT_INSTALL_PATH/bin/zqservice, run from an
// argument vector). This computer is the one sqloGetComputerName names
// (sqloinst.h); the service manager reaches the services of this computer
// only.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_SERVICE_WORK_SIZE 512  // the work buffer of sqloStopKVTService
#define SQLO_ERROR_NOT_SUPPORTED 50 // the system's answer for a call it cannot carry out

// Stops the service `service` of the computer `computer` with the service
// control `control` (such as 151, a node's forced stop) and waits for its
// end as the service manager does. `work` (SQLO_SERVICE_WORK_SIZE bytes, may
// be null) is not used. `result` gets the service manager's answer (0, or
// its Windows error number). Answers 0 when the manager was asked; for
// another computer than this one it asks nothing, writes a diagnostic entry,
// sets `result` to SQLO_ERROR_NOT_SUPPORTED and answers SQLO_NOT_SUPPORTED;
// SQLO_CALL_FAILED for a missing argument; the reason code when the manager
// cannot be run.
int sqloStopKVTService(const char* service, char* work, const char* computer, uint32_t control, int32_t* result);

// Ends at once (service control 131) the node services of the instance
// `instance` that its node file places on this computer, all but node
// `node`'s, without waiting for them. Answers 0, or the node file's or the
// service manager's reason code.
int sqloClusterKillOtherMLNNodes(const char* instance, int node);

#ifdef __cplusplus
}  // extern "C"
#endif
