// The engine's communication layer: the records that the TCP/IP protocol
// driver (libtcpproto.so), its listener and the layer share, and the
// process's communication entry list (libkvtsys.so). Numbers (results,
// receive modes, function-table slots, flag bits) are those of
// tables/commresults.def.
//
// Three records cross from one component to another as bytes and keep
// their layout exactly (no pointers, fields at fixed offsets): the agent
// request, the error record and the connect-info record. The control block
// and the connection handle live in one process and are native structs
// holding only the fields the driver and the layer use.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlosock.h"
#include "sqlowaitpost.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLCC_TOKEN_SIZE 24
#define SQLCC_TOKEN_COUNT 7
#define SQLCC_HOST_SIZE 256
#define SQLCC_SERVICE_SIZE 256
#define SQLCC_CONNID_SIZE 33
#define SQLCC_LOCATION_SIZE 22
#define SQLCC_ADDRESS_TEXT_SIZE 16
#define SQLCC_SOCKS_USER_SIZE 40
// The size of a connection handle as the driver allocates it.
#define SQLCC_TCP_HANDLE_SIZE 264
// The size of the server address block (an IPv4 socket address first).
#define SQLCC_SERVER_ADDRESS_SIZE 20

// The agent request: the engine's record that opens an inbound connection,
// 132 bytes. The listener fills it for an accepted connection.
typedef struct sqlcc_init_struct {
    uint8_t reserved0[6];
    uint8_t requestKind;     // 6: 3 for the listener's requests
    uint8_t reserved7[5];
    uint16_t inbound;        // 12: nonzero when a connected socket is supplied
    uint8_t reserved14[78];
    uint16_t agentValue;     // 92: copied into the control block (the listener gives 1)
    uint16_t refused;        // 94: with inbound 1, the connection is refused (60)
    int32_t socket;          // 96: the supplied socket
    int32_t listenSocket;    // 100: the listener's socket
    uint8_t reserved104[28];
} sqlcc_init_struct;

// The error record, written only on failure: its kind, its number of
// tokens, and seven 24-byte tokens. A token of exactly 24 characters fills
// its field without a terminating zero; in the one-token form the token
// runs on through the fields after it, at most 167 characters and a zero.
typedef struct sqlcc_comm_err {
    uint16_t kind;   // SQLCC_ERR_KIND_TOKENS, or SQLCC_ERR_KIND_IOCTL; the one-token form leaves it
    uint16_t count;  // 7 or 1
    char tokens[SQLCC_TOKEN_COUNT][SQLCC_TOKEN_SIZE];
} sqlcc_comm_err;

// The connect-info record of an outbound connection (the fields the driver
// reads).
typedef struct sqlcc_conn_info {
    uint8_t reserved0[184];
    uint16_t socks;                      // 184: 1 connects through a SOCKS server
    char host[SQLCC_HOST_SIZE];          // 186: host name or dotted IPv4 address
    char service[SQLCC_SERVICE_SIZE];    // 442: decimal port or a service name
} sqlcc_conn_info;

// An IPv4 socket address as it lies in memory: family 2, port and address
// in network byte order, eight zero bytes.
typedef struct sqlcc_inet_address {
    uint16_t family;
    uint16_t port;
    uint32_t address;
    uint8_t zero[8];
} sqlcc_inet_address;

// The SOCKS block of a connection handle.
typedef struct sqlcc_socks_block {
    uint16_t port;                         // the SOCKS server's port, network byte order
    uint32_t address;                      // its IPv4 address, network byte order
    const char* server;                    // the value of SOCKS_SERVER (the registry's text)
    const char* nameServer;                // the value of SOCKS_NS (the registry's text)
    char userId[SQLCC_SOCKS_USER_SIZE];    // zero-terminated
    sqlcc_inet_address serverAddress;      // the SOCKS server's socket address
} sqlcc_socks_block;

// The driver's per-connection state.
typedef struct sqlcc_tcp_conn_handle {
    int32_t socket;                                  // -1: no connection
    char serverAddress[SQLCC_ADDRESS_TEXT_SIZE];     // dotted address being connected
    uint16_t serverPort;                             // see the driver's connect
    char peerAddress[SQLCC_ADDRESS_TEXT_SIZE];       // dotted, from the connection id
    uint16_t peerPort;                               // network byte order
    char location[SQLCC_LOCATION_SIZE];              // dotted; token 6 of every error record
    uint8_t socks;                                   // 1 through a SOCKS server
    sqlcc_socks_block socksBlock;
    uint32_t useLocalAddress;                        // nonzero: the next id from the local address
    uint32_t interruptibleRead;                      // 1: reads through sqloReadFileInterrupt
    SQLO_READ_RECORD readRecord;
    uint32_t flags;                                  // SQLCC_HANDLE_READING, SQLCC_HANDLE_CLOSE_REQUESTED
    SQLO_LATCH latch;                                // guards flags and socket
} sqlcc_tcp_conn_handle;

// A slot of the function table. Each slot's operation has its own
// signature (the SQLCC_*_FN types); the layer converts before it calls.
typedef void (*sqlcc_slot_fn)(void);

struct sqlcc_comm_cb;
typedef int16_t (*SQLCC_CB_ERR_FN)(struct sqlcc_comm_cb* cb, sqlcc_comm_err* err);
typedef int16_t (*SQLCC_CONNECT_FN)(sqlcc_conn_info** info, struct sqlcc_comm_cb* cb, sqlcc_comm_err* err);
typedef int16_t (*SQLCC_CHAIN_STATE_FN)(struct sqlcc_comm_cb* cb, uint32_t* state);
typedef int16_t (*SQLCC_CONNID_FN)(struct sqlcc_comm_cb* cb, char* id, sqlcc_comm_err* err);
typedef int16_t (*SQLCC_SET_LOCATION_FN)(struct sqlcc_comm_cb* cb, const char* id);
typedef int16_t (*SQLCC_CB_FN)(struct sqlcc_comm_cb* cb);
typedef int16_t (*SQLCC_UNSUPPORTED_FN)(void);

// The communication control block: owned by the layer, one per connection.
typedef struct sqlcc_comm_cb {
    sqlcc_slot_fn tcpProtocolTable[SQLCC_PROTOCOL_SLOTS];
    uint32_t agentValue;                 // the agent request's value at 92 (inbound)
    sqlcc_tcp_conn_handle* handle;
    // send
    const void* sendData;
    int32_t sendLength;
    uint32_t bytesSent;
    uint16_t sendTraceLimit;             // nonzero: trace only the first 272 bytes
    // receive
    char** recvBufferCell;               // the cell that holds the receive buffer's address
    int32_t recvLength;                  // the room in the buffer
    uint32_t bytesReceived;
    uint8_t recvMode;                    // SQLCC_MODE_*
    uint16_t recvRestart;                // nonzero restarts an interrupted read
    uint16_t recvTraceLimit;
    uint8_t recvNonBlocking;             // 1: the first read is a non-blocking probe
    int16_t recvTimeout;                 // seconds; 0 or less: none
    uint8_t recvWaitOnly;                // 1: wait for data, read nothing
    // side request
    const void* sideData;
    int32_t sideLength;
    uint32_t sideBytesSent;
    uint8_t cleared181;                  // cleared by sqlcctcpinit
    // the server address block (outbound connections)
    uint8_t* serverAddress;
    // buffer allocation
    uint32_t allocSize;
    void** allocCell;
    uint32_t allocated;
    void* bufferToFree;
    uint8_t bufferAllocated;             // 1 when the driver allocated the buffer
    // the DSS chain state, carried from one receive to the next
    uint32_t dssLengthBytes;             // length bytes collected, 0 to 2
    uint32_t dssBytesLeft;               // bytes left in the current segment
    uint8_t dssLength[2];
    uint8_t dssMagic;
    uint8_t dssFormat;
    uint8_t dssContinued;                // the current segment continues in another
    uint8_t dssHeaderBytes;              // magic and format bytes taken of the current DSS, 0 to 2
} sqlcc_comm_cb;

// ---------------------------------------------------------------- listener

#define SQLCC_LISTEN_SERVICE_SIZE 256
#define SQLCC_LISTEN_PROTOCOLS_SIZE 256
#define SQLCC_MANAGER_ENTRIES 9         // eight connection managers and the discovery responder
#define SQLCC_MANAGER_TEXTS 7

// The listener's configuration, owned by the caller (the fields the listener
// reads; only the discovery protocol list is changed, upper-cased in place).
typedef struct sqlcc_listen_config {
    uint8_t reserved0[22];
    int16_t discovery;                                // 22: SQLCC_DISCOVERY_ENABLED considers the responder
    uint8_t reserved24[16];
    int16_t discoveryMode;                            // 40: SQLCC_DISCOVERY_OFF keeps the responder off
    uint8_t reserved42[58];
    char service[SQLCC_LISTEN_SERVICE_SIZE];          // 100: a services-file name or a decimal port
    uint8_t reserved356[66];
    char protocols[SQLCC_LISTEN_PROTOCOLS_SIZE];      // 422: the discovery protocol list
} sqlcc_listen_config;

// One manager's entry of the control table, 196 bytes.
typedef struct sqlcc_manager_entry {
    uint8_t kind;                                     // 0: SQLCC_MANAGER_*
    uint8_t reserved1[3];
    uint32_t eduId;                                   // 4: the EDU started
    int16_t postedCode;                               // 8: what it posted when it started (0: running)
    uint8_t reserved10[2];
    SQLO_WAITPOST_AREA waitPost;                      // 12: where the start-up waits for that code
    char texts[SQLCC_MANAGER_TEXTS][SQLCC_TOKEN_SIZE];  // 28: protocol, interface, -, call, error, -, -
} sqlcc_manager_entry;

// The listener's control table, owned by the caller: the stop request
// (written by the engine, read by every manager: an atomic byte in place),
// the number of managers started and their entries.
typedef struct sqlcc_listen_table {
    uint8_t stop;                                     // 0: 0 run, SQLCC_STOP_CLEAN, any other value ends at once
    uint8_t reserved1;
    int16_t count;                                    // 2: entries in use
    uint8_t reserved4[4];
    sqlcc_manager_entry entries[SQLCC_MANAGER_ENTRIES];  // 8
} sqlcc_listen_table;

// ---------------------------------------------------------------- discovery

// The request datagram (client to responder) and the reply: texts at fixed
// offsets, each ended by a zero byte.
#define SQLCC_DISCOVER_REQUEST_SIZE 20
#define SQLCC_DISCOVER_REPLY_SIZE 298
#define SQLCC_DISCOVER_LEVEL_OFFSET 11      // "SQL08015"
#define SQLCC_DISCOVER_SYSTEM_OFFSET 20     // the system name, 22 bytes
#define SQLCC_DISCOVER_HOST_OFFSET 42       // the host name, 256 bytes
#define SQLCC_DISCOVER_SYSTEM_SIZE 22       // 21 characters and a zero
#define SQLCC_DISCOVER_HOST_SIZE 256        // 255 characters and a zero
#define SQLCC_DISCOVER_REQUEST_TEXT "KVTGETADDR"
#define SQLCC_DISCOVER_REPLY_TEXT "KVTRETADDR"
#define SQLCC_DISCOVER_LEVEL_TEXT "SQL08015"

// One system that answered a discovery, from the engine's default pool.
typedef struct tcpDiscoveryEntry {
    char system[SQLCC_DISCOVER_SYSTEM_SIZE];          // 0: zero-terminated
    char host[258];                                   // 22: zero-terminated
    struct tcpDiscoveryEntry* next;                   // 280: null in the last
} tcpDiscoveryEntry;

struct tcpDiscoveryTable;
typedef int16_t (*SQLCC_DISCOVER_FN)(struct tcpDiscoveryTable* table, sqlcc_comm_err* err);

// The discovery client's table, owned by the caller: the two operations and
// the cell that holds the first result entry (null: none).
typedef struct tcpDiscoveryTable {
    SQLCC_DISCOVER_FN discover;                       // sqlcctcpdiscover
    SQLCC_DISCOVER_FN term;                           // sqlcctcpdiscoverterm
    void* reserved[2];                                // left as the caller had them
    tcpDiscoveryEntry** results;                      // the result-list cell
} tcpDiscoveryTable;

typedef int16_t (*SQLCC_DISCOVER_INIT_FN)(void* unused, tcpDiscoveryTable* table, sqlcc_comm_err* err);

// The driver's entry: fills the function table and prepares the handle.
typedef int16_t (*SQLCC_INIT_FN)(sqlcc_init_struct* request, sqlcc_comm_cb* cb, sqlcc_comm_err* err, void* pool,
                                 int handleSupplied);

// The process's communication entry list (libkvtsys.so): the sockets of
// the communication layer, each with its kind (SQLCC_ENTRY_SOCKET) and the
// connection handle of the agent that owns it (or none). Thread-safe.
// The list exists once per process; sqlccInitEntryList may be called any
// number of times.
int sqlccInitEntryList(void);
// Registers the socket (a registered one gets the new handle): 0.
int sqlccAddEntry(int socket, int kind, void* handle);
// Removes it: 0, or SQLO_NOT_FOUND when it is not registered.
int sqlccRemEntry(int socket, int kind);
// Gives the socket's entry its agent's handle, registering it when it is
// not registered yet: 0.
int sqlccSetEntryAgent(int socket, int kind, void* handle);
// The number of registered sockets, and a registered socket's handle
// (null when it has none or is not registered), for tests and dumps.
int sqlccEntryCount(void);
void* sqlccEntryHandle(int socket, int kind);
// The hook by which the engine closes a communication socket: the driver
// sets it when it initialises a connection, which threads do at once, so
// it is read and written atomically (__atomic_load_n, __atomic_store_n).
typedef int16_t (*SQLCC_SOCK_CLOSE_FN)(int socket);
extern SQLCC_SOCK_CLOSE_FN sqlccSockCloseEntry;

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
#define SQLCC_STATIC_ASSERT static_assert
#else
#define SQLCC_STATIC_ASSERT _Static_assert
#endif
SQLCC_STATIC_ASSERT(sizeof(sqlcc_init_struct) == 132 && offsetof(sqlcc_init_struct, requestKind) == 6 &&
                        offsetof(sqlcc_init_struct, inbound) == 12 && offsetof(sqlcc_init_struct, agentValue) == 92 &&
                        offsetof(sqlcc_init_struct, refused) == 94 && offsetof(sqlcc_init_struct, socket) == 96 &&
                        offsetof(sqlcc_init_struct, listenSocket) == 100,
                    "the agent request keeps its 132 bytes and offsets");
SQLCC_STATIC_ASSERT(sizeof(sqlcc_comm_err) == 172 && offsetof(sqlcc_comm_err, tokens) == 4,
                    "the error record keeps its 172 bytes");
SQLCC_STATIC_ASSERT(offsetof(sqlcc_conn_info, socks) == 184 && offsetof(sqlcc_conn_info, host) == 186 &&
                        offsetof(sqlcc_conn_info, service) == 442,
                    "the connect-info record keeps its offsets");
SQLCC_STATIC_ASSERT(sizeof(sqlcc_inet_address) == 16, "an IPv4 socket address is 16 bytes");
SQLCC_STATIC_ASSERT(sizeof(sqlcc_tcp_conn_handle) <= SQLCC_TCP_HANDLE_SIZE, "a handle fits its allocation");
SQLCC_STATIC_ASSERT(offsetof(sqlcc_listen_config, discovery) == 22 && offsetof(sqlcc_listen_config, discoveryMode) == 40 &&
                        offsetof(sqlcc_listen_config, service) == 100 && offsetof(sqlcc_listen_config, protocols) == 422,
                    "the listener's configuration keeps its offsets");
SQLCC_STATIC_ASSERT(sizeof(sqlcc_manager_entry) == 196 && offsetof(sqlcc_manager_entry, eduId) == 4 &&
                        offsetof(sqlcc_manager_entry, postedCode) == 8 && offsetof(sqlcc_manager_entry, waitPost) == 12 &&
                        offsetof(sqlcc_manager_entry, texts) == 28,
                    "a manager entry keeps its 196 bytes and offsets");
SQLCC_STATIC_ASSERT(offsetof(sqlcc_listen_table, count) == 2 && offsetof(sqlcc_listen_table, entries) == 8 &&
                        sizeof(sqlcc_listen_table) == 8 + 9 * 196,
                    "the control table holds nine entries from byte 8");
SQLCC_STATIC_ASSERT(offsetof(tcpDiscoveryEntry, host) == 22 && offsetof(tcpDiscoveryEntry, next) == 280,
                    "a discovery entry keeps its offsets");
#undef SQLCC_STATIC_ASSERT
