// The mini task tests' messages: 32-bit words in the node's order, and a
// message of the serve loop (its header, then the payload).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace minitasktest {

inline std::string words(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

inline std::string message(uint32_t handler, const std::string& payload) {
    return words({handler, uint32_t(payload.size())}) + payload;
}

}  // namespace minitasktest
