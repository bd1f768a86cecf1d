// The cluster resource library of the engine's instances: the cluster
// service loads libclusterres.so for its resources of the type "KVT" and
// drives them through the table that Startup hands out (clusterapi.h).
//
// A resource is the service that runs an instance ("INST") or one node of
// a partitioned instance ("INST-<node>"): its name is the service's name,
// at most 63 characters, of an instance name that the layer takes. Online
// starts the service and Offline stops it, each on a thread of its own that
// reports to the cluster service, with the instance's batch files around
// the work (batchfiles.h); a node that comes online here first gets its
// node file line (nodefilerewrite.h). LooksAlive and IsAlive answer whether
// the service runs; Terminate asks the instance's engine to end and waits
// for the service to stop.
#pragma once

#include <cstdint>

#include "clusterapi.h"

namespace clusterres {

uint32_t Startup(const char16_t* resourceType, uint32_t minVersion, uint32_t maxVersion,
                 PSET_RESOURCE_STATUS_ROUTINE setResourceStatus, PLOG_EVENT_ROUTINE logEvent,
                 CLRES_FUNCTION_TABLE** functionTable);
RESID Open(const char16_t* resourceName, HKEY resourceKey, RESOURCE_HANDLE resource);
void Close(RESID id);
uint32_t Online(RESID id, void** eventHandle);
uint32_t Offline(RESID id);
void Terminate(RESID id);
int LooksAlive(RESID id);
int IsAlive(RESID id);

}  // namespace clusterres
