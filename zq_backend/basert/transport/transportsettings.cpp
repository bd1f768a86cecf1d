/*
 * Reads the transport's time, connection and queue limits from named settings on each call, and
 * derives how long a frame may take from its size.
 */
#include "transportsettings.h"

#include <algorithm>

#include "envsetting.h"

namespace {

// A rate no peer on a working network falls below.
constexpr std::size_t kSlowestBytesPerSecond = 64 * 1024;

constexpr long long kDayMs = 86400000;

}  // namespace

// 1 MiB at 64 KiB/s takes 16000 ms; with a lengthTimeout of 5000 that allows 21000 ms, unless
// receiveTimeout is shorter. Multiplying before dividing keeps the milliseconds.
std::chrono::milliseconds ReceiveLimits::frameAllowance(std::size_t bytes) const {
    const auto proportional =
        std::chrono::milliseconds(static_cast<long long>(bytes) * 1000 / kSlowestBytesPerSecond);
    return std::min(receiveTimeout, lengthTimeout + proportional);
}

ReceiveLimits receiveLimits() {
    ReceiveLimits limits{};
    limits.receiveTimeout = std::chrono::milliseconds(positiveSetting("ZQS_RECEIVE_TIMEOUT", 30000, kDayMs));
    // Capped so that waiting for the length never outlasts the whole receive.
    limits.lengthTimeout =
        std::min(limits.receiveTimeout, std::chrono::milliseconds(positiveSetting("ZQS_LENGTH_TIMEOUT", 5000, kDayMs)));
    limits.connections = static_cast<unsigned>(positiveSetting("ZQS_CONNECTIONS", 512, 65536));
    limits.peerConnections = static_cast<unsigned>(positiveSetting("ZQS_PEER_CONNECTIONS", 256, 65536));
    return limits;
}

std::size_t queueByteBound() {
    // 64 MiB and 1 TiB; the ll suffix is needed because 1 << 40 does not fit an int.
    return static_cast<std::size_t>(positiveSetting("ZQS_QUEUE_BYTES", 64ll << 20, 1ll << 40));
}

std::chrono::milliseconds connectTimeout() {
    return std::chrono::milliseconds(positiveSetting("ZQS_CONNECT_TIMEOUT", 30000, kDayMs));
}

std::chrono::milliseconds pollHaltPause() {
    return std::chrono::milliseconds(positiveSetting("ZQS_POLL_HALT_PAUSE", 1000, kDayMs));
}
