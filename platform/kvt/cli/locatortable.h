// The CLOB values that a connection's locators name. A locator is a number
// of the connection's own, from 1 up and never reused on it; a caller's
// number is only ever looked up here, never taken as an address.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kvt::cli {

class LocatorTable {
public:
    static constexpr size_t kDefaultCap = 32768;

    // How many locators the table holds at most at once.
    void setCap(size_t cap);
    // The number of a new locator for `value`; nothing when the table is at
    // its cap (or has handed out every number).
    std::optional<uint32_t> add(std::string value);
    // The value, or null for an unknown or freed locator.
    std::shared_ptr<const std::string> find(uint32_t locator) const;
    // False for an unknown or freed locator.
    bool free(uint32_t locator);
    // Frees every locator (the unit of work ended, or the connection).
    void clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, std::shared_ptr<const std::string>> values_;
    uint64_t next_ = 1;
    size_t cap_ = kDefaultCap;
};

}  // namespace kvt::cli
