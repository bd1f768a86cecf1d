// How the driver reports: the error record's two forms, the diagnostic-log
// records (tokens each ended by 0xFF, one more 0xFF after the last) and the
// trace records, each gated by its component's flag word.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "kvtnumbers.h"
#include "sqlcc.h"
#include "sqlt.h"

namespace tcpproto {

// The function numbers of the traced and logged routines of the driver and
// the listener: the TCP/IP routines under SQLCC_TRACE_TCPIP, the SOCKS,
// discovery and peer routines under SQLCC_TRACE_SOCKS.
enum Function : uint32_t {
    FN_INIT = 1,
    FN_TERM = 2,
    FN_CLOSE = 3,
    FN_SEND = 4,
    FN_RECV = 5,
    FN_READ = 6,
    FN_BEGIN_READ = 7,
    FN_END_READ = 8,
    FN_DSS_TRACK = 9,
    FN_CHAIN_STATE = 10,
    FN_CLOSE2 = 11,
    FN_CONNID = 12,
    FN_SET_LOCATION = 13,
    FN_ALLOC_BUFFER = 14,
    FN_FREE_BUFFER = 15,
    FN_UNSUPPORTED = 16,
    FN_CHECK_PEER = 17,
    FN_CONNECT = 18,
    FN_SIDE_REQUEST = 19,
    FN_SIDE_REQUEST_DIRECT = 20,
    FN_SOCK_CLOSE = 21,
    // the listener (libtcplisten.so)
    FN_START_LISTEN = 28,
    FN_START_CM = 29,
    FN_CM = 30,
    // SOCKS and peer routines
    FN_RCONNECT = 49,
    FN_SOCKS_INIT = 50,
    FN_SOCKS_REQUEST = 51,
    FN_SOCKS_CHECK_REPLY = 52,
    FN_DISCOVER_INIT = 53,
    FN_DISCOVER = 54,
    FN_DISCOVER_TERM = 55,
    // the listener's discovery responder
    FN_START_DM = 72,
    FN_DM = 73,
    FN_LOG_PEER = 116,
};

enum class Component { TcpIp, Socks };

// The diagnostic-log levels the driver writes.
inline constexpr int kLevelError = SQLT_LEVEL_ERROR;
inline constexpr int kLevelWarning = SQLT_LEVEL_WARNING;
inline constexpr int kLevelInfo = SQLT_LEVEL_INFO;

// The seven-token form: kind, the three codes, "TCP/IP", the interface,
// the handle's location (empty without a handle) and the failing call.
void fillTokens(sqlcc_comm_err* err, uint16_t kind, const std::string& code1, const std::string& code2,
                const std::string& code3, const char* interface, const sqlcc_tcp_conn_handle* handle,
                const char* call);
// The common case: kind 8, the error number, "*", "*", "SOCKETS".
void fillSocketError(sqlcc_comm_err* err, int error, const sqlcc_tcp_conn_handle* handle, const char* call);
// The partner's orderly close ("*", "*", "0") and a reset (error, "*", "0").
void fillClosed(sqlcc_comm_err* err, const sqlcc_tcp_conn_handle* handle, const char* call);
void fillReset(sqlcc_comm_err* err, int error, const sqlcc_tcp_conn_handle* handle, const char* call);
// The one-token form: the text runs through the token fields, at most 167
// characters and a zero; the kind stays as it was.
void fillOneToken(sqlcc_comm_err* err, std::string_view text);

// A token of a log record: a text or a number.
struct LogToken {
    LogToken(const char* text) : text(text ? text : "") {}
    LogToken(std::string text) : text(std::move(text)) {}
    LogToken(long long number) : text(std::to_string(number)) {}
    LogToken(int number) : text(std::to_string(number)) {}
    LogToken(unsigned number) : text(std::to_string(number)) {}
    std::string text;
};
// A message record through sqlt_logerr.
void logMessage(Component component, Function function, uint32_t probe, int message, int level,
                std::initializer_list<LogToken> tokens);
// A record of the administration log through sqlt_logadmin (`level` its class).
void logAdmin(Component component, Function function, int message, int level, std::initializer_list<LogToken> tokens);
// A text record through sqlt_logerr_str.
void logText(Component component, Function function, uint32_t probe, const std::string& text, int level);

// The trace of one routine: entry when made, exit with the result given to
// result(), and errors and data in between.
class Trace {
public:
    Trace(Component component, Function function);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    int16_t result(int16_t rc) {
        result_ = rc;
        return rc;
    }
    void error(uint32_t probe, int64_t value) const;
    void data(uint32_t probe, const void* data, size_t length) const;
    // Data that the caller may ask to trace only in part: 272 bytes at most.
    void limitedData(uint32_t probe, const void* bytes, size_t length, bool limit) const {
        data(probe, bytes, limit && length > kTraceLimit ? kTraceLimit : length);
    }
    static constexpr size_t kTraceLimit = 272;

private:
    int word_;
    uint32_t id_;
    int64_t result_ = 0;
};

}  // namespace tcpproto
