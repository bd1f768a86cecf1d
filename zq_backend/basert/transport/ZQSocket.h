// ZQSocket: the TCP endpoint of the message transport. Every message travels
// as one frame on a TCP connection of its own: a 4-byte payload length in
// network byte order, then the payload, UTF-16 units with the high byte
// first. In memory, before Send and after Receive, the payload holds the
// units in host byte order.
//
// A sender constructs an object, reserves the frame with InitializeSend,
// writes the payload at the pointer it hands back, calls Send once and
// destroys the object. A receiver (a message queue) calls InitializeReceive,
// then Receive from one thread, WakeReceive from another to end a waiting
// Receive, and HaltReceive once the receiving thread has ended.
//
// While the services file holds both "TKL_MIN" and "TKL_MAX", every
// listening socket opened on port 0 and every sending socket of the process
// binds a port of that range, walking through it one port after the other.
//
// Listeners bind the process's listen address, the loopback address unless
// the program names another (listenaddress.h).
//
// Failures are ZQRC values with codes 6001-6005 and 6100-6116; their secondary
// code is the Windows Sockets number of the error (socketerror.h), and their
// domain follows it: 0 server, below 10000 Windows, else sockets.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"

class FrameBudget;
class FrameReceiver;

class ZQSocket {
public:
    // The largest payload a frame carries, sent or received.
    static constexpr int kMaxPayload = 4194300;

    ZQSocket();
    ~ZQSocket();
    ZQSocket(const ZQSocket&) = delete;
    ZQSocket& operator=(const ZQSocket&) = delete;

    // The result of construction (always success on this platform, which
    // needs no start-up of its socket library).
    ZQRC GetSocketError() const { return setupRC; }
    ZQRC GetSetupError() const { return setupRC; }

    // Reserves a frame for a payload of size bytes (0 to kMaxPayload) and
    // hands back where the payload goes. The object owns the frame until a
    // successful Send or its destruction. 6005 when too large.
    ZQRC InitializeSend(unsigned char** payload, int size);

    // Sends the reserved frame to host (a name or a dotted IPv4 address) and
    // port over one new connection: up to 5 attempts while the connection is
    // refused. A connection not made within $ZQS_CONNECT_TIMEOUT
    // milliseconds (30000) fails with 6105 and 10060. Codes 6003, 6102,
    // 6105, 6106, 6110, 6111, 6113.
    ZQRC Send(const ZQSTRING& host, unsigned int port);

    // Opens the listening socket on port (0: a range port, else any) with
    // the given backlog. A backlog of kDeepBacklog or more asks for a queue
    // that many peers reach at once (the server's kernel, the logger): it
    // listens as deep as the system allows (net.core.somaxconn, 4096 by
    // default), because a full backlog drops a sender's handshake and the
    // sender's system tries again only after a second, while a deeper one
    // costs only the memory of the connections that wait in it. A smaller
    // backlog is taken as it is. Codes 6102, 6103, 6104 (out of sockets), 6112.
    static constexpr unsigned kDeepBacklog = 1000;
    ZQRC InitializeReceive(unsigned int port, unsigned int backlog);

    // Takes in the next frame. Many connections are read at once, so that
    // no slow peer holds up the others; frames come out in the order they
    // complete. On success *buffer is a new payload buffer (new[]; the
    // caller frees it with delete[]) and *length its size in bytes. A
    // failure is one connection's (its frame is dropped, the others go on)
    // and leaves the caller nothing to free. A peer that announces more than
    // kMaxPayload is refused (6005) before anything is allocated; one that
    // does not deliver its frame in time, counted from accept, is dropped
    // (6108 or 6109 with 10060): the length within $ZQS_LENGTH_TIMEOUT
    // milliseconds (5000), the whole frame within that plus a second per
    // 64 KiB announced, never more than $ZQS_RECEIVE_TIMEOUT (30000). At
    // most $ZQS_CONNECTIONS connections (512) are open at once, the next
    // ones wait in the backlog; a peer address that holds
    // $ZQS_PEER_CONNECTIONS (256) of them being read has a further one held
    // back, unread and without a deadline, until one of them ends (held-back
    // ones count in the cap in all). A failed accept (6107) leaves the
    // listening socket open.
    ZQRC Receive(unsigned char** buffer, int* length);

    // For the queue that owns this listening socket: the bytes of frames
    // reserved in budget (which outlives the socket) as they arrive, before
    // they are allocated; while none fit, nothing new is accepted or read. Call it
    // after InitializeReceive and before the first Receive. 6102 when the
    // budget's event cannot be watched.
    ZQRC SetFrameBudget(FrameBudget* budget);

    // Ends a Receive that waits in another thread, now and for every later
    // call: it returns what had completed, then 6107 with 10004. The
    // listening socket stays open.
    void WakeReceive();

    // Closes the listening socket and every connection still open: 6001
    // when it never listened, 6111 when it is closed already. Call it when
    // no thread is in Receive any more.
    ZQRC HaltReceive();

    ZQRC GetReceivePort(unsigned int& port);
    // The local host name: $JZHOSTNAME, else the system's; fixed once read.
    ZQRC GetHostName(ZQSTRING& name);
    // The dotted IPv4 address of the local host name, looked up once per
    // process for the name (a failed look-up is tried again).
    ZQRC GetInetAddr(ZQSTRING& address);
    // The canonical name and the first IPv4 address (dotted) of host, as
    // the system's host table gives them. 6113 (secondary code the Windows
    // Sockets number, token 1 the host) when the host has none; canonical
    // and address are unchanged then.
    ZQRC GetHostByName(const ZQSTRING& host, ZQSTRING& canonical, ZQSTRING& address);
    // The port of a services-file entry of any protocol; 6115 when missing.
    ZQRC GetPortByName(const ZQSTRING& service, unsigned int& port);
    // The dotted IPv4 address of the peer whose frame or failure Receive
    // gave last; empty before the first and for a failure of no connection.
    // Read it on the thread that calls Receive.
    const std::string& LastPeer() const { return lastPeer; }

    // Appends the out-of-socket record to "HUBLOGGERC.LOG" in the log folder.
    void LogOutOfSocket();

    // For tests only: forgets the process's port range, so that the next
    // construction reads the services file again, as the first one of a
    // process does. Call it while no socket of the process is in use.
    static void resetPortRangeForTests();

    // Binds socket (a new one when it is -1) to the next free port of the
    // range and connects it to destination. Returns 0 when connected, else
    // -1 with error set (the socket is then closed and -1).
    int bindAndConnect(int& socket, const sockaddr_in* destination, int& error);

    // Fills a failure: code, secondary code, domain from the secondary code,
    // four tokens, method, executable name and local host name.
    static void FormatZQRC(ZQRC& rc, const ZQSTRING& method, int secondaryCode,
                           unsigned int code, const ZQSTRING& token1 = {},
                           const ZQSTRING& token2 = {}, const ZQSTRING& token3 = {},
                           const ZQSTRING& token4 = {});

private:
    // Process-wide port range: mode 0 undecided, 1 in force, 2 none.
    static void decidePortRange(ZQSocket& socket);
    static unsigned wrapRangePort(unsigned candidate);

    ZQRC openListener(unsigned port, unsigned backlog);
    int tryListen(int& error, unsigned candidate, unsigned backlog, ZQRC& rc);
    ZQRC readBoundPort();
    ZQRC startReceiver();
    int connectAttempt(const ZQSTRING& host, unsigned port, int attempt, int& error, ZQRC& rc);
    // A destination at this machine's own address goes where this process's
    // listeners listen (listenaddress.h): the programs of one machine find
    // each other on the loopback address whatever the host name resolves to.
    void towardOwnListeners(in_addr& address);
    // The local end of a connection to destination: the listen address for
    // a send to it, else any (the system's choice); port 0.
    static sockaddr_in localEndFor(const sockaddr_in& destination);

    ZQRC setupRC;
    int receivePort = -1;
    sockaddr_in listenAddress{};
    int listenSocket = -1;
    std::string lastPeer;
    unsigned char* gpMySendByteBuffer = nullptr;
    int sendByteCount = 0;
    // The connections of a listening socket; made with it.
    std::unique_ptr<FrameReceiver> receiver;

    static std::atomic<int> firewallMode;
    static unsigned firewallMinPort;
    static unsigned firewallMaxPort;
    static int firewallPortCount;
    static std::atomic<unsigned> lastFirewallPort;
};
