// Test peers of the message transport over loopback: raw senders that write
// any bytes (fragmented, short, oversized, stalled frames), a raw receiver
// that shows what went over the wire, and the test's own services file,
// log folder and block of ports.
//
// The transport decides the port range and reads the local host name once
// per process; a TransportEnvironment makes both start afresh, so that the
// sockets made while it lives take them from its own services file and the
// environment as it then is.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ScratchFolder.h"

using Bytes = std::vector<unsigned char>;

// A frame: the length of the payload in network order, then the text as
// UTF-16 units with the high byte first.
Bytes wireFrame(const std::u16string& text);
// The first four bytes of a frame announcing length.
Bytes lengthField(std::uint32_t length);

// The transport's environment for one test: a services file (ZQS_SERVICES)
// with the given lines and a log folder (ZQS_LOGGING), both temporary, and
// the process's port range and host name forgotten.
class TransportEnvironment {
public:
    explicit TransportEnvironment(const std::string& servicesLines = "");
    ~TransportEnvironment();
    const zqtest::ScratchFolder& folder() const { return folder_; }

private:
    zqtest::ScratchFolder folder_{"zqtransport"};
};

// A block of consecutive loopback ports that no other test process uses at
// the same time (claimed through an abstract local socket name), free when
// claimed. The services lines make it the process's port range.
class PortBlock {
public:
    explicit PortBlock(unsigned count);
    ~PortBlock();
    unsigned low() const { return low_; }
    unsigned high() const { return low_ + count_ - 1; }
    std::string servicesLines() const;

private:
    unsigned low_ = 0;
    unsigned count_;
    int claim_ = -1;
};

// Holds a port bound (not listening) so that nobody else can bind it.
class PortHolder {
public:
    explicit PortHolder(unsigned port);
    ~PortHolder();
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// A port on which nothing listens: connections to it are refused.
unsigned refusedPort();

// Listens on loopback, port chosen by the system, with the given listen
// backlog; its connections take at most about receiveBuffer bytes before
// they are read, when it is given.
class RawReceiver {
public:
    explicit RawReceiver(int receiveBuffer = 0, int backlog = 16);
    ~RawReceiver();
    unsigned port() const { return port_; }
    // Accepts one connection and reads it to its end; peerPort is the
    // sender's local port.
    Bytes acceptAll(unsigned* peerPort = nullptr);
    // Accepts one connection and closes it unread.
    void acceptAndClose();

private:
    int fd_;
    unsigned port_ = 0;
};

// A raw sender on one connection to 127.0.0.1:port, from the loopback
// address from (another peer address than 127.0.0.1's senders) when given.
class RawSender {
public:
    explicit RawSender(unsigned port, const char* from = nullptr);
    ~RawSender();
    bool connected() const { return fd_ >= 0; }
    // Writes the bytes in pieces of at most piece bytes, pausing between
    // pieces so that they arrive as separate segments.
    void write(const Bytes& bytes, std::size_t piece = 0,
               std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    void close();

private:
    int fd_;
};

// Sets a variable of the transport's environment while it lives.
class TransportSetting {
public:
    TransportSetting(const char* name, const std::string& value);
    ~TransportSetting();
    TransportSetting(const TransportSetting&) = delete;
    TransportSetting& operator=(const TransportSetting&) = delete;

private:
    std::string name_;
};

// Number of open descriptors of this process.
int openDescriptors();
