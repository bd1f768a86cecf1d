// The TCP/IP listener (libtcplisten.so): the start-up, the connection
// managers ("tcpprotocm" EDUs) that accept connections and hand them to the
// engine's agents, and the discovery responder ("tcpprotodm") of the
// administration server. The engine stops them through kvtListenerStop
// (sqleagent.h). The tests call these routines directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sqlcc.h"
#include "sqloedu.h"
#include "tcpreport.h"

extern "C" {

// The entry (exported): 0 while the listener runs, else a code of
// tables/commresults.def.
int sqlcctcp_start_listen(sqlcc_listen_config* config, sqlcc_listen_table* table);

// The listening socket and the managers.
int16_t sqlcctcp_start_cm(sqlcc_listen_table* table, sqlcc_listen_config* config);
// The body of a connection manager's EDU (its argument block: ManagerArgs).
void sqlcctcp_cm(void* block, uint32_t size);

// The discovery responder, and the body of its EDU.
int16_t sqlcctcp_start_dm(sqlcc_listen_table* table, sqlcc_listen_config* config);
void sqlcctcp_dm(void* block, uint32_t size);

}  // extern "C"

namespace tcplisten {

struct ListeningSocket;

// The argument block of a manager's or the responder's EDU.
struct ManagerArgs {
    sqlcc_listen_table* table;
    sqlcc_listen_config* config;
    int socket;               // the listening socket (the responder: not used)
    ListeningSocket* shared;  // its holds (the responder: null)
};

// The records of the listener (sqlt_logerr unless named administration records).
enum Message : int {
    MSG_LISTENER_STARTED = 3000,
    MSG_MANAGER_STOPPED = 3004,
    MSG_MANAGER_ENDED = 3005,
    MSG_RESPONDER_STARTED = 3011,
    MSG_RESPONDER_FAILED = 3012,
    MSG_ENGINE_CALL_FAILED = 3013,
    MSG_SERVICE_NOT_USABLE = 3201,
    MSG_SOCKET_CALL_FAILED = 3202,
    MSG_CALL_FAILED_ON_SOCKET = 3208,
    MSG_MANAGERS_STARTED = 3218,
    MSG_CONNECTION_ACCEPTED = 3219,
    ADMIN_NO_DISCOVERY_LIST = 7005,
    ADMIN_NO_SERVICE_NAME = 7006,
    ADMIN_PORT_IN_USE = 7007,
    ADMIN_MANAGER_COUNT = 7008,
    ADMIN_NO_AGENT = 7009,
};
// The classes of the administration records.
inline constexpr int kAdminClassError = 34;
inline constexpr int kAdminClassWarning = 51;

// The socket buffer sizes read when the library loaded (its own copy).
int sendBufferSize();
int receiveBufferSize();

// The number of connection managers to start: the count variable (273),
// kept within 1 to 8 (7008 when it is not), else the ceiling of the square
// root of the processor count, at most 8.
int managerCount();
// The processor count of the last count taken from the processors.
int processorCount();

// The stop request and the entry count of the table, read and written in place.
uint8_t stopRequest(const sqlcc_listen_table* table);
int16_t entryCount(const sqlcc_listen_table* table);
void setEntryCount(sqlcc_listen_table* table, int16_t count);

// The entry's error texts: "TCP/IP", "SOCKET", "", the call, the error, "", "".
void fillEntryTexts(sqlcc_manager_entry& entry, const char* call, int error);

// The EDU start record of a manager (class 7, "tcpprotocm") or of the
// responder (class 9, "tcpprotodm").
SQLO_EDU_SPAWN_ATTRS startRecord(bool responder);

// Binds `socket` to INADDR_ANY and `port` (network byte order): up to three
// attempts while the port is in use, 2000 ms of engine time after each
// failure. 0, or the last attempt's Windows Sockets error.
int bindWithRetry(int socket, uint16_t port);

// The listening socket is shared by the managers of one start and closed
// once, by the last of its holders to let it go: the start-up holds it
// while it starts managers (the hold that shareListeningSocket gives), and
// each manager holds it from its spawn until it stops. Releasing the last
// hold takes it off the entry list and closes it (3208 when the close
// fails, with `function`). A manager that ends without cleaning up keeps
// its hold, and the socket stays open.
struct ListeningSocket {
    ListeningSocket(int s, int h) : socket(s), holds(h) {}
    int socket;
    std::atomic<int> holds;
};
ListeningSocket* shareListeningSocket(int socket);
void holdListeningSocket(ListeningSocket* shared);
void releaseListeningSocket(ListeningSocket* shared, tcpproto::Function function);

// The port of the responder (network byte order): the tests'
// KVT_DISCOVER_PORT, else the service name read as a number.
uint16_t responderPort(const char* service);

}  // namespace tcplisten
