// The node's TCP/IP listener: when dbm.cfg sets SVCENAME, the library
// TCPLISTEN ("tcplisten.dll": libtcplisten.so of the install's lib) is
// loaded by name and started on that service, so that the connections it
// accepts reach the node's agents; it is stopped before the agents end.
// With KVT_DRDA_PEER naming the DRDA peer's library, the agents run its
// entry for each accepted connection.
#pragma once

#include <cstdint>
#include <string>

#include "sqlcc.h"
#include "sqlomod.h"

namespace kvtinstd {

class NodeListener {
public:
    NodeListener() = default;
    ~NodeListener() { stop(); }
    NodeListener(const NodeListener&) = delete;
    NodeListener& operator=(const NodeListener&) = delete;

    // Starts the listener when the instance's dbm.cfg names a service: 0
    // (also without one), or the loader's or the listener's code.
    int32_t start(const std::string& dbmCfg);
    // Stops the managers and waits (bounded) for their end.
    void stop();

private:
    void installPeer(const char* install);

    SQLO_MODULE m_module{};
    SQLO_MODULE m_peer{};  // the DRDA peer of KVT_DRDA_PEER, kept loaded
    sqlcc_listen_config m_config{};
    sqlcc_listen_table m_table{};
    bool m_running = false;
};

}  // namespace kvtinstd
