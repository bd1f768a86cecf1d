// The sockets of the partitioned load's data connections (libkvtsys.so):
// TCP over IPv4, the system's own sockets. Every call answers 0 or a reason
// code of tables/reasoncodes.def; the system's errors become
// SQLO_SOCKET_INTERRUPTED (a wait cut by a signal), SQLO_SOCKET_WOULD_BLOCK
// (nothing to do without waiting), SQLO_CONNECTION_CLOSED (the peer closed
// or reset the connection), SQLO_CONNECTION_REFUSED, SQLO_ADDRESS_IN_USE,
// SQLO_HOST_NOT_FOUND and, for the rest, SQLO_SOCKET_FAILED. Sends never
// raise SIGPIPE. Waits are in milliseconds of the layer's clock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SQLO_SOCKET;  // -1: none

// A node's address: 16 bytes, an IPv4 socket address (family, port and
// address in network order, eight zero bytes).
typedef struct SQLO_NODE_ADDR {
    uint8_t bytes[16];
} SQLO_NODE_ADDR;

// A socket set as select takes it: a count, then the sockets. After
// sqloPdbSelectSocket it holds the ready ones only.
#define SQLO_SOCKET_SET_SIZE 1023
typedef struct SQLO_SOCKET_SET {
    uint32_t count;
    SQLO_SOCKET sockets[SQLO_SOCKET_SET_SIZE];
} SQLO_SOCKET_SET;

#define SQLO_PDB_HOSTNAME_SIZE 256  // a host name buffer: at most 255 characters and the zero
#define SQLO_PDB_WAIT_FOREVER (-1)

// Prepares the process's socket use; answers 0, any number of times.
int sqloPdbCommFncInit(void);

// The address of `host` (a name or a dotted address) and `port`.
int sqloPdbInitNodeAddrHndl(const char* host, uint32_t port, SQLO_NODE_ADDR* address);

// A new TCP socket, closed on exec.
int sqloPdbCreateSocket(SQLO_SOCKET* socket);

// Binds the socket to the address; `reuse` 1 lets it bind a port whose last
// connections still linger.
int sqloPdbBindSocket(SQLO_SOCKET socket, const SQLO_NODE_ADDR* address, int reuse);

// Listens; a backlog above the system's limit is taken as the limit.
int sqloPdbListenSocket(SQLO_SOCKET socket, int32_t backlog);

// Accepts a connection: the new socket and its local and peer addresses
// (either may be null).
int sqloPdbAcceptSocket(SQLO_SOCKET listener, SQLO_SOCKET* socket, SQLO_NODE_ADDR* local, SQLO_NODE_ADDR* peer);

// Connects the socket to the address, waiting for the connection.
int sqloPdbConnectSocket(SQLO_SOCKET socket, const SQLO_NODE_ADDR* address);

// Waits until a socket of the sets is ready or `wait` milliseconds pass
// (SQLO_PDB_WAIT_FOREVER: no limit): each set given (may be null) then holds
// its ready sockets, and `ready` (may be null) their number, 0 when the
// wait ran out. `highest` (the largest socket plus one) is not needed here.
int sqloPdbSelectSocket(int32_t highest, SQLO_SOCKET_SET* readable, SQLO_SOCKET_SET* writable,
                        SQLO_SOCKET_SET* failed, int32_t wait, int32_t* ready);

// Sends once: `sent` gets the bytes that went out, which may be fewer.
int sqloPdbSendBuffer(SQLO_SOCKET socket, const void* data, size_t length, size_t* sent);

// Receives once what has arrived, at most `length` bytes, waiting at most
// `wait` milliseconds for the first (SQLO_PDB_WAIT_FOREVER: no limit, 0:
// not at all, then SQLO_SOCKET_WOULD_BLOCK). A peer that closed the
// connection answers SQLO_CONNECTION_CLOSED with a count of 0.
int sqloPdbRecvBuffer(SQLO_SOCKET socket, void* buffer, size_t length, size_t* received, int32_t wait);

// As sqloPdbRecvBuffer, in one receive: the bytes beyond `length` that have
// arrived too go on into `ahead` (at most `aheadLength`), so that a reader
// of a header and then its data needs no receive of its own for the header.
// `received` counts the bytes of both.
int sqloPdbRecvBufferAhead(SQLO_SOCKET socket, void* buffer, size_t length, void* ahead, size_t aheadLength,
                           size_t* received, int32_t wait);

// Lets the socket hold at least `bytes` received and not yet read (the
// system's limit, net.core.rmem_max, caps it); a socket that may hold as
// much already is left as it is. The size is then fixed: the system no
// longer adjusts it to the traffic.
int sqloPdbRaiseRecvBuffer(SQLO_SOCKET socket, int32_t bytes);

int sqloPdbCloseSocket(SQLO_SOCKET socket);

// This machine's full host name (its canonical name; KVT_HOSTNAME when it
// is set), into SQLO_PDB_HOSTNAME_SIZE bytes; `kind` is 5 (the full name),
// the only kind.
int sqloPdbTcpIpGetFullHostName(char* name, int kind);

// The socket's own address and its peer's (a connected socket).
int PdbTcpIpGetSockName(SQLO_SOCKET socket, SQLO_NODE_ADDR* address);
int PdbTcpIpGetPeerName(SQLO_SOCKET socket, SQLO_NODE_ADDR* address);
// The address's dotted text into `text` of `size` bytes (at least 16).
int PdbTcpIpInetNtoa(const SQLO_NODE_ADDR* address, char* text, size_t size);

#ifdef __cplusplus
}  // extern "C"
#endif
