// What the start-up, the managers and the responder share: the table's
// shared fields, the error texts, the start records, the bind with its
// retries and the listening socket's holds.
#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

#include "sqloenv.h"
#include "sqlotime.h"
#include "sqlzkrcb.h"
#include "tcplisten.h"
#include "wsa.h"

using namespace tcpproto;

namespace tcplisten {

namespace {

constexpr uint32_t kProbeCloseFailed = 500;

// The field is cleared first so that a shorter text leaves nothing of an earlier one behind; a
// longer text is cut at the field's size. Readers must therefore limit their length, as for
// "setsockopt(SO_REUSEADDR)", which has exactly 24 characters.
void putText(char* field, const char* text) {
    std::memset(field, 0, SQLCC_TOKEN_SIZE);
    // A text of 24 characters fills its field without a zero.
    std::memcpy(field, text, strnlen(text, SQLCC_TOKEN_SIZE));
}

}  // namespace

uint8_t stopRequest(const sqlcc_listen_table* table) {
    // The table's field is a plain integer, so atomic access is laid over it. The const_cast is
    // there because atomic_ref needs a non-const object; nothing is written.
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(table->stop)).load(std::memory_order_acquire);
}

int16_t entryCount(const sqlcc_listen_table* table) {
    return std::atomic_ref<int16_t>(const_cast<int16_t&>(table->count)).load(std::memory_order_acquire);
}

// Raise the count only after the entry is filled: the release store here pairs with the acquire
// load in entryCount, so whoever sees the new count also sees the entry's fields.
void setEntryCount(sqlcc_listen_table* table, int16_t count) {
    std::atomic_ref<int16_t>(table->count).store(count, std::memory_order_release);
}

void fillEntryTexts(sqlcc_manager_entry& entry, const char* call, int error) {
    // The number needs a named string, because the array below keeps only a pointer into it until
    // putText has copied it.
    const std::string number = std::to_string(error);
    const char* texts[SQLCC_MANAGER_TEXTS] = {"TCP/IP", "SOCKET", "", call, number.c_str(), "", ""};
    for (int i = 0; i < SQLCC_MANAGER_TEXTS; ++i) putText(entry.texts[i], texts[i]);
}

SQLO_EDU_SPAWN_ATTRS startRecord(bool responder) {
    SQLO_EDU_SPAWN_ATTRS record{};
    record.stackWord = SQLCC_EDU_STACK_WORD;
    record.secondWord = SQLCC_EDU_SECOND_WORD;
    record.flagWord = SQLCC_EDU_FLAG_WORD;
    const SQLZ_EDU_START_TABLE* values = sqlz_krcbp->eduStartTable;
    // Without a start table the class value is 0; sqlz_krcbp itself must already be set.
    record.classValue = static_cast<uint32_t>(values ? (responder ? values->discoveryResponder : values->connectionManager) : 0);
    record.eduClass = responder ? SQLCC_EDU_CLASS_RESPONDER : SQLCC_EDU_CLASS_MANAGER;
    std::snprintf(record.name, sizeof record.name, "%s", responder ? "tcpprotodm" : "tcpprotocm");
    return record;
}

// Returns 0 or the last socket error. Only an address in use is tried again, and port must already
// be in network byte order.
int bindWithRetry(int socket, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = port;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    int error = 0;
    for (int attempt = 0; attempt < SQLCC_BIND_ATTEMPTS; ++attempt) {
        if (wsa::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
        // Read before the wait, as a later call could replace the error.
        error = wsa::WSAGetLastError();
        sqlorest(SQLCC_BIND_WAIT_MS);
        if (error != wsa::WSAEADDRINUSE) break;
    }
    return error;
}

namespace {

// The records of the sockets held now: a socket that managers left open
// when they ended without cleaning up keeps its record here.
struct Shared {
    std::mutex mutex;
    // A list, because callers keep pointers to the records and those must survive adding and
    // removing others.
    std::list<ListeningSocket> records;
};
Shared& shared() {
    // Never deleted, so managers still running while the process exits can use it.
    static Shared* s = new Shared;
    return *s;
}

}  // namespace

// The record starts with one hold, which belongs to the caller.
ListeningSocket* shareListeningSocket(int socket) {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return &s.records.emplace_back(socket, 1);
}

// Relaxed order is enough: the caller must already be covered by a hold, so the record cannot
// disappear meanwhile.
void holdListeningSocket(ListeningSocket* shared) { shared->holds.fetch_add(1, std::memory_order_relaxed); }

void releaseListeningSocket(ListeningSocket* shared, Function function) {
    // fetch_sub returns the value before the subtraction, so 1 marks the last hold. Anyone else
    // must not touch the record after this line.
    if (shared->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Copied now, because removing the record below frees it.
    const int socket = shared->socket;
    {
        Shared& s = tcplisten::shared();
        std::lock_guard lock(s.mutex);
        s.records.remove_if([shared](const ListeningSocket& r) { return &r == shared; });
    }
    // The entry goes before the close, since the system may give the same number to a new socket
    // right afterwards.
    sqlccRemEntry(socket, SQLCC_ENTRY_SOCKET);
    if (wsa::closesocket(socket) != 0)
        logMessage(Component::TcpIp, function, kProbeCloseFailed, MSG_CALL_FAILED_ON_SOCKET, kLevelError,
                   {"close", socket, wsa::WSAGetLastError()});
}

uint16_t responderPort(const char* service) {
    const char* value = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_DISCOVER_PORT, &value) == 0 && value) {
        // A value out of range, such as 70000, is passed over and the service decides instead.
        const long port = std::strtol(value, nullptr, 10);
        if (port > 0 && port <= 65535) return htons(static_cast<uint16_t>(port));
    }
    // No services-file lookup: a name reads as 0, a port the system picks.
    const int number = std::atoi(service);
    return htons(static_cast<uint16_t>(number > 0 && number <= 65535 ? number : 0));
}

}  // namespace tcplisten
