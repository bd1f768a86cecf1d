// The Windows Sockets calls that the library exports for the engine's
// other components, forwarded as they are. The names the C library also
// defines (gethostname, htons, ntohs, h_errno) stay inside the library.
#include "kvtexport.h"
#include "wsa.h"

// The system's header makes FD_ISSET a macro; here it is the function.
#undef FD_ISSET

extern "C" {

KVT_EXPORT int WSAStartup(uint16_t requested, wsa::WSADATA* data) { return wsa::WSAStartup(requested, data); }
KVT_EXPORT int WSACleanup(void) { return wsa::WSACleanup(); }
KVT_EXPORT int WSAGetLastError(void) { return wsa::WSAGetLastError(); }
KVT_EXPORT int FD_ISSET(int socket, wsa::fd_set* set) { return wsa::__WSAFDIsSet(socket, set); }
KVT_EXPORT hostent* tcpipGetHostByName(const char* name) { return wsa::gethostbyname(name); }
KVT_EXPORT servent* tcpipGetServByName(const char* name, const char* protocol) {
    return wsa::getservbyname(name, protocol);
}
KVT_EXPORT int tcpipRecv(int socket, char* data, int length, int flags) {
    return wsa::recv(socket, data, length, flags);
}
KVT_EXPORT int tcpipSelectFull(int count, wsa::fd_set* readable, wsa::fd_set* writable, wsa::fd_set* failed,
                               const timeval* timeout) {
    return wsa::select(count, readable, writable, failed, timeout);
}
KVT_EXPORT int tcpipSoClose(int socket) { return wsa::closesocket(socket); }

}  // extern "C"
