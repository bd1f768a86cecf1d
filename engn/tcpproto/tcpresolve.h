// Name resolution as the driver does it: a resolver that asks to try again
// (11002) is asked up to three times in all, 2000 ms of engine time after
// each such answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tcpproto {

inline constexpr int kResolveAttempts = 3;
inline constexpr uint32_t kResolveWaitMs = 2000;

// The host's addresses (network byte order, the resolver's order) into
// `addresses`: 0, or the resolver's Windows Sockets error.
int resolveHost(const std::string& host, std::vector<uint32_t>& addresses);

}  // namespace tcpproto
