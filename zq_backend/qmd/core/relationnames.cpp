#include "relationnames.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace qmd {

namespace {

// Looked up by the text asked with, without a string made for the look.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

class NameTable {
public:
    const std::string& find(std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto known = names_.find(name);
        return known != names_.end() ? *known : *names_.emplace(name).first;  // nodes stay where they are
    }

private:
    std::mutex mutex_;
    std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
};

// Never destroyed: a collection may still be made while the process ends.
NameTable& table() {
    static NameTable* kept = new NameTable;
    return *kept;
}

// The names this thread asked for lately, by the address of the text asked
// with: classes pass the same literals again and again, so most asks end
// here without a hash or the table's lock. The text is compared too, since
// a caller's buffer may hold another name the next time.
struct Recent {
    const char* text = nullptr;
    const std::string* kept = nullptr;
};

bool sameName(const Recent& r, std::string_view name) {
    return r.text == name.data() && r.kept->size() == name.size() &&
           std::memcmp(r.kept->data(), name.data(), name.size()) == 0;
}

}  // namespace

const std::string& relationName(std::string_view name) {
    // Enough places, spread by every bit of the address, that the few names
    // a class makes its collections with rarely share one (two that share
    // one would push each other out on every ask).
    static constexpr unsigned kRecentBits = 6;
    static thread_local Recent recent[1u << kRecentBits];
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(name.data());
    Recent& slot = recent[(address * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
    if (slot.kept && sameName(slot, name)) return *slot.kept;
    const std::string& kept = table().find(name);
    slot = {name.data(), &kept};
    return kept;
}

}  // namespace qmd
