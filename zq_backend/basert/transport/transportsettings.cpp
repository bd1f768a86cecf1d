#include "transportsettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// A rate no peer on a working network falls below.
constexpr std::size_t kSlowestBytesPerSecond = 64 * 1024;

long long setting(const char* name, long long fallback, long long limit) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0) return fallback;
    return std::min(value, limit);
}

constexpr long long kDayMs = 86400000;

}  // namespace

std::chrono::milliseconds ReceiveLimits::frameAllowance(std::size_t bytes) const {
    const auto proportional =
        std::chrono::milliseconds(static_cast<long long>(bytes) * 1000 / kSlowestBytesPerSecond);
    return std::min(receiveTimeout, lengthTimeout + proportional);
}

ReceiveLimits receiveLimits() {
    ReceiveLimits limits{};
    limits.receiveTimeout = std::chrono::milliseconds(setting("ZQS_RECEIVE_TIMEOUT", 30000, kDayMs));
    limits.lengthTimeout =
        std::min(limits.receiveTimeout, std::chrono::milliseconds(setting("ZQS_LENGTH_TIMEOUT", 5000, kDayMs)));
    limits.connections = static_cast<unsigned>(setting("ZQS_CONNECTIONS", 512, 65536));
    limits.peerConnections = static_cast<unsigned>(setting("ZQS_PEER_CONNECTIONS", 256, 65536));
    return limits;
}

std::size_t queueByteBound() {
    return static_cast<std::size_t>(setting("ZQS_QUEUE_BYTES", 64ll << 20, 1ll << 40));
}

std::chrono::milliseconds connectTimeout() {
    return std::chrono::milliseconds(setting("ZQS_CONNECT_TIMEOUT", 30000, kDayMs));
}

std::chrono::milliseconds pollHaltPause() {
    return std::chrono::milliseconds(setting("ZQS_POLL_HALT_PAUSE", 1000, kDayMs));
}
