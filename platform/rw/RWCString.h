// 8-bit string in place of the Rogue Wave narrow string: a std::string with
// the few members the system's code calls by their Rogue Wave names.
#pragma once

#include <string>
#include <string_view>

class RWCString : public std::string {
public:
    using std::string::string;
    RWCString() = default;
    RWCString(const std::string& s) : std::string(s) {}        // NOLINT: implicit by design
    RWCString(std::string&& s) : std::string(std::move(s)) {}   // NOLINT: implicit by design

    bool isNull() const { return empty(); }
};
