// Instance control: starting, stopping and asking after the node services
// of an instance on this host. Each node of the instance that the node file
// places on this machine (its full host name, its short name or "localhost")
// runs as a service of the service manager: "<INSTANCE>" when the node file
// has one line, else "<INSTANCE>-<node>" per node. A missing service is
// installed at its start, to run $KVT_INSTALL_PATH/bin/kvtinstd with
// "--root <instance root> --instance <name> --node <n>" on demand.
//
// The services are started, stopped and queried by running
// $KVT_INSTALL_PATH/bin/zqservice from an argument vector (never a shell,
// never PATH); its full code comes from its last standard-error line, and
// its waits are bounded by the service manager.
//
// Results go into the sqlca, as the instance start and stop commands and
// the administration API report them:
//   start: 0 when every node runs afterwards, -1026 when every node ran
//          already, else the first failing node's -1042 with the service
//          manager's error as token;
//   stop:  0, -1032 when no node runs, -1025 when a node refuses a normal
//          stop because attachments are open, else -1042 as above.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instlayout.h"
#include "sqlca.h"

namespace kvt::inst {

inline constexpr int kAllNodes = -1;

// The SQL codes of the instance control.
inline constexpr int32_t kSqlStopRefused = -1025;
inline constexpr int32_t kSqlAlreadyStarted = -1026;
inline constexpr int32_t kSqlNotStarted = -1032;
inline constexpr int32_t kSqlServiceFailed = -1042;

// The service controls the instance's services take: the stop control,
// the forced stops of a single-partition instance and of a node, and the
// immediate end that follows a forced stop that did not end the service.
inline constexpr uint32_t kControlForcedStop = 145;
inline constexpr uint32_t kControlForcedNodeStop = 151;
inline constexpr uint32_t kControlEndNow = 131;

struct NodeService {
    int node = 0;
    std::string name;  // the service's name
};

// The node services of this host, in node-file order; the node file's
// reason code when it cannot be read.
int32_t nodeServices(const InstanceLayout& layout, std::vector<NodeService>& services);

// The service name of a node: "<INSTANCE>" for an instance whose node file
// has one line, else "<INSTANCE>-<node>" (the instance name upper-cased).
std::string serviceNameOf(const std::string& instance, int node, bool singleLine);

// Whether the host name names this machine.
bool isThisHost(const std::string& host);

// Whether a computer name names this computer (sqloGetComputerName): their
// first 15 characters without regard to case.
bool isThisComputer(const std::string& computer);

struct InstanceOptions {
    int partition = kAllNodes;  // one node alone, or every node of this host
    bool force = false;         // stop: forced, attachments are ended
};

// Starts the node services; the result in `ca`.
void startInstance(const InstanceLayout& layout, const InstanceOptions& options, struct sqlca& ca);
// Stops the node services; the result in `ca`.
void stopInstance(const InstanceLayout& layout, const InstanceOptions& options, struct sqlca& ca);

// The state of the instance's node services, as the service manager numbers
// states (1 stopped, 2 start pending, 3 stop pending, 4 running), and
// kInstancePartlyRunning when some run and others are stopped.
inline constexpr uint32_t kInstancePartlyRunning = 5;
int32_t instanceState(const InstanceLayout& layout, uint32_t& state);

}  // namespace kvt::inst
