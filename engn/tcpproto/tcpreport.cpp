#include "tcpreport.h"

#include <algorithm>
#include <cstring>

namespace tcpproto {

namespace {

void putToken(char* field, std::string_view text) {
    std::memset(field, 0, SQLCC_TOKEN_SIZE);
    // A token of exactly 24 characters fills the field without a zero.
    if (!text.empty()) std::memcpy(field, text.data(), std::min<size_t>(text.size(), SQLCC_TOKEN_SIZE));
}

std::string_view locationOf(const sqlcc_tcp_conn_handle* handle) {
    if (!handle) return {};
    return {handle->location, strnlen(handle->location, SQLCC_LOCATION_SIZE)};
}

uint32_t componentId(Component c) { return c == Component::Socks ? SQLCC_TRACE_SOCKS : SQLCC_TRACE_TCPIP; }
int componentWord(Component c) { return c == Component::Socks ? SQLCC_TRACE_WORD_SOCKS : SQLCC_TRACE_WORD_TCPIP; }
uint32_t logComponent(Component c) { return c == Component::Socks ? SQLCC_LOG_SOCKS : SQLCC_LOG_TCPIP; }

}  // namespace

void fillTokens(sqlcc_comm_err* err, uint16_t kind, const std::string& code1, const std::string& code2,
                const std::string& code3, const char* interface, const sqlcc_tcp_conn_handle* handle,
                const char* call) {
    if (!err) return;
    err->kind = kind;
    err->count = SQLCC_TOKEN_COUNT;
    putToken(err->tokens[0], code1);
    putToken(err->tokens[1], code2);
    putToken(err->tokens[2], code3);
    putToken(err->tokens[3], "TCP/IP");
    putToken(err->tokens[4], interface);
    putToken(err->tokens[5], locationOf(handle));
    putToken(err->tokens[6], call);
}

void fillSocketError(sqlcc_comm_err* err, int error, const sqlcc_tcp_conn_handle* handle, const char* call) {
    fillTokens(err, SQLCC_ERR_KIND_TOKENS, std::to_string(error), "*", "*", "SOCKETS", handle, call);
}

void fillClosed(sqlcc_comm_err* err, const sqlcc_tcp_conn_handle* handle, const char* call) {
    fillTokens(err, SQLCC_ERR_KIND_TOKENS, "*", "*", "0", "SOCKETS", handle, call);
}

void fillReset(sqlcc_comm_err* err, int error, const sqlcc_tcp_conn_handle* handle, const char* call) {
    fillTokens(err, SQLCC_ERR_KIND_TOKENS, std::to_string(error), "*", "0", "SOCKETS", handle, call);
}

void fillOneToken(sqlcc_comm_err* err, std::string_view text) {
    if (!err) return;
    constexpr size_t room = sizeof err->tokens;  // 168: 167 characters and a zero
    char* field = &err->tokens[0][0];
    std::memset(field, 0, room);
    if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), room - 1));
    err->count = 1;
}

namespace {

// Each token ended by 0xFF, and one more 0xFF after the last.
std::string tokenText(std::initializer_list<LogToken> tokens) {
    std::string text;
    for (const LogToken& t : tokens) {
        text += t.text;
        text += '\xFF';
    }
    text += '\xFF';
    return text;
}

}  // namespace

void logMessage(Component component, Function function, uint32_t probe, int message, int level,
                std::initializer_list<LogToken> tokens) {
    sqlt_logerr(logComponent(component), function, probe, message, tokenText(tokens).c_str(), 0, level);
}

void logAdmin(Component component, Function function, int message, int level, std::initializer_list<LogToken> tokens) {
    sqlt_logadmin(logComponent(component), function, message, tokenText(tokens).c_str(), level);
}

void logText(Component component, Function function, uint32_t probe, const std::string& text, int level) {
    sqlt_logerr_str(logComponent(component), function, probe, text.c_str(), nullptr, 0, level);
}

Trace::Trace(Component component, Function function)
    : word_(componentWord(component)), id_(componentId(component) | function) {
    if (SQLT_WANTS_ENTRY(word_)) sqltEntry(id_);
}

Trace::~Trace() {
    if (SQLT_WANTS_EXIT(word_)) sqltExit(id_, result_);
}

void Trace::error(uint32_t probe, int64_t value) const {
    if (SQLT_WANTS_ERROR(word_)) sqltError(id_, probe, sizeof value, &value);
}

void Trace::data(uint32_t probe, const void* data, size_t length) const {
    if (SQLT_WANTS_DATA(word_)) sqltData(id_, probe, length, data);
}

}  // namespace tcpproto
