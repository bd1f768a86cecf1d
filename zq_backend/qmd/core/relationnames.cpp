#include "relationnames.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace qmd {

namespace {

class NameTable {
public:
    const std::string& find(std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        return *names_.emplace(name).first;  // nodes stay where they are
    }

private:
    std::mutex mutex_;
    std::unordered_set<std::string> names_;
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
    static constexpr unsigned kRecent = 16;
    static thread_local Recent recent[kRecent];
    Recent& slot = recent[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % kRecent];
    if (slot.kept && sameName(slot, name)) return *slot.kept;
    const std::string& kept = table().find(name);
    slot = {name.data(), &kept};
    return kept;
}

}  // namespace qmd
