#include "namedobjects.h"

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace win {

namespace {

struct Entry {
    NamedKind kind;
    std::weak_ptr<void> state;  // expired once the last holder let go
};

std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<std::string, Entry>& table() {
    static std::unordered_map<std::string, Entry> entries;
    return entries;
}

}  // namespace

std::shared_ptr<void> openNamedObject(NamedKind kind, const std::string& name,
                                      const std::function<std::shared_ptr<void>()>& make,
                                      int& error) {
    std::lock_guard<std::mutex> lock(tableMutex());
    Entry& entry = table()[name];
    std::shared_ptr<void> state = entry.state.lock();
    if (state && entry.kind != kind) {
        error = EEXIST;
        return nullptr;
    }
    if (!state) {
        state = make();
        entry = Entry{kind, state};
    }
    error = 0;
    return state;
}

}  // namespace win
