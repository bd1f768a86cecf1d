// Test support: this process's address-sanitizer options with one more, for
// a child program (or a setting) under the sanitizer. Std only.
#pragma once

#include <cstdlib>
#include <string>

namespace zqtest {

inline std::string asanOptionsWith(const char* option) {
    const char* own = std::getenv("ASAN_OPTIONS");
    return (own && *own ? std::string(own) + ":" : std::string()) + option;
}

}  // namespace zqtest
