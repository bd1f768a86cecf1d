// The Windows Sockets interface over BSD sockets, for the libraries whose
// callers speak it (the TCP/IP protocol driver). The calls keep their
// Windows names and behaviour in the namespace wsa:
//
// - WSAStartup and WSACleanup count the starts of the process; a cleanup
//   without a start fails with WSANOTINITIALISED. The version granted is
//   the one asked for, at most 2.2 (tests may set another).
// - A failed call leaves its error in errno: the system's number, or a
//   Windows Sockets number (10000 and above) that the layer set itself;
//   WSAGetLastError maps the system's numbers to the Windows Sockets ones
//   (EINTR stays 4 and EPIPE 32, as callers compare them).
// - gethostbyname resolves IPv4 addresses through getaddrinfo (errors
//   11001 host not found, 11002 try again, 11003 others); getservbyname
//   reads the services file (platform/win/services). Their results live in
//   storage of the calling thread, valid until its next call.
// - fd_set is the Windows one (a count and an array of sockets), so that a
//   socket is never limited by the value of its descriptor; select waits
//   through poll.
// - send never raises SIGPIPE (MSG_NOSIGNAL).
//
// Test hooks (fail the Nth send, accept, listen or setsockopt of an option with an
// error, interrupt the Nth connect, answer name lookups, set the version
// granted or a start's failure) are process-wide; resetHooks clears them.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wsa {

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// The Windows Sockets error numbers that callers compare.
enum : int {
    WSAEINTR_CODE = 4,     // an interrupted call, as the system numbers it
    WSAEPIPE_CODE = 32,    // a broken pipe, as the system numbers it
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// The most addresses a host's entry holds; a longer answer is cut.
inline constexpr int kMaxHostAddresses = 32;
// ioctlsocket's command: set (1) or clear (0) non-blocking mode.
inline constexpr long FIONBIO_COMMAND = 0x8004667E;
inline constexpr unsigned kFdSetSize = 64;

struct WSADATA {
    uint16_t wVersion;      // granted: major in the low byte, minor in the high byte
    uint16_t wHighVersion;  // the highest this layer supports (2.2)
    char szDescription[257];
    char szSystemStatus[129];
};

struct fd_set {
    unsigned fd_count;
    SOCKET fd_array[kFdSetSize];
};

int WSAStartup(uint16_t requested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
// The Windows Sockets number of a system error number (a Windows Sockets
// number stays as it is).
int errorOf(int systemError);

hostent* gethostbyname(const char* name);
servent* getservbyname(const char* name, const char* protocol);
unsigned long inet_addr(const char* text);
char* inet_ntoa(in_addr address);
int gethostname(char* name, int length);

SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const sockaddr* address, int length);
int setsockopt(SOCKET s, int level, int name, const void* value, int length);
int getsockopt(SOCKET s, int level, int name, void* value, int* length);
int getpeername(SOCKET s, sockaddr* address, int* length);
int getsockname(SOCKET s, sockaddr* address, int* length);
int ioctlsocket(SOCKET s, long command, unsigned long* argument);
int closesocket(SOCKET s);
int send(SOCKET s, const char* data, int length, int flags);
int recv(SOCKET s, char* data, int length, int flags);
int bind(SOCKET s, const sockaddr* address, int length);
int listen(SOCKET s, int backlog);
// The accepted socket is closed on exec, as every socket of the layer.
SOCKET accept(SOCKET s, sockaddr* address, int* length);
int recvfrom(SOCKET s, char* data, int length, int flags, sockaddr* from, int* fromLength);
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
// Waits for the sockets of the sets (null: none) for at most `timeout` (null:
// no limit); the sets keep the sockets that are ready. Answers their number,
// 0 on time-out, or SOCKET_ERROR.
int select(int ignored, fd_set* readable, fd_set* writable, fd_set* failed, const timeval* timeout);
int __WSAFDIsSet(SOCKET s, fd_set* set);
void FD_ZERO_SET(fd_set* set);
void FD_SET_SOCKET(SOCKET s, fd_set* set);

// Test hooks.
// The version the next starts grant (0: the one asked for, at most 2.2).
void setGrantedVersion(uint16_t version);
// The next start fails with `code` (0: none).
void failNextStartup(int code);
// The number of starts not yet cleaned up.
int startCount();
// Name lookups answer through `resolver` (empty: getaddrinfo): it answers 0
// with the addresses (network byte order) or an EAI_* code.
using Resolver = std::function<int(const std::string& name, std::vector<uint32_t>& addresses)>;
void setResolver(Resolver resolver);
// `times` sends in a row from the Nth from now fail with `error` (errno)
// and send nothing.
void failSend(unsigned n, int error, unsigned times = 1);
// The number of sends that the send hook failed since it was set.
unsigned failedSends();
// `times` setsockopt calls of (level, name) in a row from the Nth from now
// fail with `error`.
void failSetsockopt(int level, int name, unsigned n, int error, unsigned times = 1);
// `times` accepts in a row from the Nth from now fail with `error` and
// take no connection.
void failAccept(unsigned n, int error, unsigned times = 1);
// The binds since the last resetHooks.
unsigned bindCount();
// The Nth listen from now fails with `error`.
void failListen(unsigned n, int error);
// The Nth connect from now is interrupted (EINTR) after it has begun: the
// connection goes on in the background, as after a signal.
void interruptConnect(unsigned n);
// getpeername answers `address` for every connected socket (null: the
// system's answer), for peers that loopback cannot have.
void setPeerName(const sockaddr_in* address);
void resetHooks();

}  // namespace wsa
