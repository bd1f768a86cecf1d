// The TCP/IP protocol driver's operations: the function table's slots, the
// SOCKS client and the internal steps the slots share. The communication
// layer reaches them only through the table that sqlcctcpinit fills; the
// tests and the fuzzer call them directly.
#pragma once

#include <cstdint>

#include "sqlcc.h"

extern "C" {

// The entry (exported).
int16_t sqlcctcpinit(sqlcc_init_struct* request, sqlcc_comm_cb* cb, sqlcc_comm_err* err, void* pool,
                     int handleSupplied);

// The slots.
int16_t sqlcctcpterm(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpconnect(sqlcc_conn_info** info, sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpclose(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpsend(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcprecv(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpunsupported(void);
int16_t sqlcctcpsiderequest(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpsiderequestdirect(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpchainstate(sqlcc_comm_cb* cb, uint32_t* state);
int16_t sqlcctcpclose2(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpconnid(sqlcc_comm_cb* cb, char* id, sqlcc_comm_err* err);
int16_t sqlcctcplogpeer(sqlcc_comm_cb* cb, sqlcc_comm_err* err);
int16_t sqlcctcpsetlocation(sqlcc_comm_cb* cb, const char* id);
int16_t sqlcctcpallocbuf(sqlcc_comm_cb* cb);
int16_t sqlcctcpfreebuf(sqlcc_comm_cb* cb);
int16_t sqlcctcpcheckpeer(sqlcc_comm_cb* cb);

// The engine's socket-close hook: closes the socket, answers 0.
int16_t sqlcctcpsockclose(int socket);

// One read with its error mapping: the count into *count.
int16_t sqlcctcpread(int socket, char* position, int32_t room, uint16_t restart, uint16_t traceLimit,
                     sqlcc_tcp_conn_handle* handle, sqlcc_comm_err* err, uint8_t nonBlocking, uint32_t* count);
// The read bracket under the handle's latch.
int16_t sqlcctcpbeginread(sqlcc_tcp_conn_handle* handle);
void sqlcctcpendread(sqlcc_tcp_conn_handle* handle);
// Advances the DSS chain state of the control block over `count` bytes;
// *more says whether the chain needs more data. 0 or 68.
int16_t sqlcctcpdsstrack(sqlcc_comm_cb* cb, const uint8_t* data, uint32_t count, int* more);

// The discovery client: the entry (exported) and the two operations it
// writes into the table.
int16_t sqlcctcpdiscoverinit(void* unused, tcpDiscoveryTable* table, sqlcc_comm_err* err);
int16_t sqlcctcpdiscover(tcpDiscoveryTable* table, sqlcc_comm_err* err);
int16_t sqlcctcpdiscoverterm(tcpDiscoveryTable* table, sqlcc_comm_err* err);

// The SOCKS version 4 client.
struct SOCKSRequestRecord {
    uint8_t version;
    uint8_t command;
    uint16_t port;     // network byte order
    uint32_t address;  // network byte order
    uint8_t reply[8];  // the server's reply
};
int SOCKSinit(sqlcc_socks_block* block);
int Rconnect(int socket, const sqlcc_inet_address* address, int length, sqlcc_socks_block* block);
int SOCKSRequest(int socket, SOCKSRequestRecord* request, sqlcc_socks_block* block);
// -2 for every reply code but 90 (the grant), else 0.
int SOCKSCheckReply(uint8_t code);

}  // extern "C"

namespace tcpproto {

class Trace;

// The verdict on a SOCKS server's 8-byte reply: 0 for a grant (version
// byte 0 or 4, reply code 90), else -2, the reply's two bytes written to
// the diagnostic log.
int socksVerdict(const uint8_t (&reply)[8]);

// Windows Sockets started and a usable version granted (0.0 to 2.2): 0, else
// 54 with the error record filled (an empty location).
int16_t startSockets(sqlcc_comm_err* err, const Trace& trace);

// 60 for an allocator code of the memory class (11), else 81.
int16_t allocationFailure(int rc);

// The discovery wait in engine milliseconds from the variable's text (null:
// unset): whole seconds, or tenths after a leading point, 1 to 90 of them.
uint32_t discoverWaitMs(const char* text);

// Where the request goes, from the local address (host byte order): the
// broadcast address of its class (A, B or C), else 255.255.255.255, which
// also serves every class when `allOnes` (sqloAmIWin2K) holds. Host byte order.
uint32_t discoverBroadcast(uint32_t local, bool allOnes);

// The socket buffer sizes read when the library loaded.
int sendBufferSize();
int receiveBufferSize();

// Connects `socket` to `address`. An interrupted connect is not called
// again (the system would answer EALREADY): the driver waits until the
// socket is writable and takes the connection's outcome from SO_ERROR.
// Answers 0, or -1 with the error in errno.
int connectSocket(int socket, const sqlcc_inet_address& address);

// Sends all `length` bytes; false (the error in errno) when a send fails.
bool sendAll(int socket, const char* data, int length);

}  // namespace tcpproto
