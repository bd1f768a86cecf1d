// The client layer's transport of one connection: a connection of the
// communication harness (kvt::comm::Connection) over the TCP/IP driver,
// with the layer's send and receive buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "sqleuc.h"

struct sqleuc_comm {
    explicit sqleuc_comm(const kvt::comm::Protocol& protocol) : connection(protocol) {}
    kvt::comm::Connection connection;
    std::vector<char> sendBuffer;
    std::vector<char> receiveBuffer;
    std::atomic<bool> cancelled{false};
};

namespace kvt::client {

// The send buffer's size and the most one receive takes.
inline constexpr uint32_t kSendBufferSize = 32768;
inline constexpr uint32_t kReceiveBufferSize = 65535;

// The TCP/IP driver of the process, loaded once (install lib, then the system's path).
const comm::Protocol& driver();

// Opens a transport to host:service: 0, or the driver's code (the
// connection's error record in *comm).
int16_t openTransport(const std::string& host, const std::string& service, std::unique_ptr<sqleuc_comm>& comm);

// Sends a request chain and reads the whole reply chain into `reply`: 0, or
// the driver's code, or SQLCC_RC_BAD_LENGTH for a reply that is malformed
// or longer than a chain may be.
int16_t exchange(sqleuc_comm& comm, const std::string& request, std::string& reply);

}  // namespace kvt::client
