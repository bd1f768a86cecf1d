// One input of the DRDA peer's request reader: the bytes of a request
// chain as a client sends them, answered by a peer session whose log-on
// refuses every user (no system log-on is asked). Properties: the answer is
// one whole, well-formed reply chain holding at least one object; the
// session ends the connection exactly when the bytes are not one whole
// chain; no request reaches a database (none is accessed without a log-on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DrdaPeerRequestCheck {
    bool wellFormed = false;  // the input was one whole chain
    std::size_t replyObjects = 0;
    std::string failure;      // empty when every property held
};

DrdaPeerRequestCheck checkDrdaPeerRequest(const std::uint8_t* data, std::size_t size);
