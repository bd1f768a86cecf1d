// The peers whose requests may change what the server does. The requests
// that start, cancel, promote, demote, purge or change anything name no
// user that the server could check, so they are taken only from the peers
// of the allow-list: the server's own host (the loopback network and the
// kernel's host, from which its scheduler, its jobs and the service stop
// send their requests), and the peers of the configuration row
// PEERALLOWLIST of component RTK, host names or dotted IPv4 addresses
// separated by blanks or commas; without that row, the hosts of the agent
// sites.
#pragma once

#include "ZQAddress.h"
#include "ZQSTRING.h"

// Whether requests of the kernel command need an allowed peer: the job
// commands, cancel, shutdown, the schedule mode and configuration updates.
bool changesServerState(int command);
// Whether the peer at the dotted address sender is on the allow-list; the
// kernel's address names its own host.
bool peerAllowed(const ZQSTRING& sender, const ZQAddress& kernel);
