// The ATTACH frame of the node's channel: {u16 length, user (UTF-8, at most
// 1024 bytes), u16 length, password (at most 255 bytes)}, and the log-on
// check behind it.
#pragma once

#include <cstdint>
#include <string>

namespace kvtinstd {

// The SQL code of a refused log-on, whatever was wrong.
inline constexpr int32_t kSqlLogonRefused = -30082;

// Checks the ATTACH body: 0 when the peer may attach (no user: the peer's
// own account, which the channel has checked; a user: its password through
// the log-on), kSqlLogonRefused otherwise, also for a malformed body. The
// password is wiped from the body and from every copy before it returns.
int32_t checkAttach(unsigned char* body, uint32_t length, std::string& user);

// The log-on check of ATTACH and CONNECT: 0 for no user (the peer's own
// account, which the channel has checked) or a user whose password the
// log-on accepts, else kSqlLogonRefused. The password is never logged; the
// caller wipes it.
int32_t checkLogon(const std::string& user, const std::string& password);

}  // namespace kvtinstd
