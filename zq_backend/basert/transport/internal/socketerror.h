// Socket error numbers as the system reports them: the Windows Sockets
// numbers (10000 and above) that failure records carry and the domain rules
// of the transport rely on (10061 connection refused, 10048 address in use).
#pragma once

namespace wsa {
inline constexpr int kInterrupted = 10004;     // WSAEINTR
inline constexpr int kInvalid = 10022;         // WSAEINVAL
inline constexpr int kTooManySockets = 10024;  // WSAEMFILE
inline constexpr int kNotSocket = 10038;       // WSAENOTSOCK
inline constexpr int kAddressInUse = 10048;    // WSAEADDRINUSE
inline constexpr int kAddressNotAvail = 10049; // WSAEADDRNOTAVAIL
inline constexpr int kTimedOut = 10060;        // WSAETIMEDOUT
inline constexpr int kRefused = 10061;         // WSAECONNREFUSED
inline constexpr int kHostNotFound = 11001;    // WSAHOST_NOT_FOUND
inline constexpr int kNoData = 11004;          // WSANO_DATA
}  // namespace wsa

// The Windows Sockets number of an errno value of a socket call; a value
// without a socket counterpart stays as it is (below 10000: the system's
// own error, reported in the Windows domain).
int winsockError(int err);

// The Windows Sockets number of a getaddrinfo result (EAI_*).
int resolverError(int eai);
