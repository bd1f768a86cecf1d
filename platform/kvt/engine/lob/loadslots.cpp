#include "loadslots.h"

#include <cstring>
#include <mutex>

#include "kvtexport.h"
#include "sqlz.h"

namespace kvt::lob {

namespace {

std::mutex& slotsMutex() {
    static std::mutex m;
    return m;
}
KVT_LOB_LOAD_CALLBACKS& slots() {
    static KVT_LOB_LOAD_CALLBACKS s{};
    return s;
}

}  // namespace

KVT_LOB_LOAD_CALLBACKS loadCallbacks() {
    std::lock_guard<std::mutex> g(slotsMutex());
    return slots();
}

int missingCallback(const char* routine) {
    const uint16_t lengths[1] = {uint16_t(std::strlen(routine))};
    const char* tokens[1] = {routine};
    sqlzesmt(nullptr, 1, lengths, tokens);
    return SQLD_LOAD_CALLBACK_MISSING;
}

}  // namespace kvt::lob

extern "C" KVT_EXPORT void kvtLobSetLoadCallbacks(const KVT_LOB_LOAD_CALLBACKS* callbacks) {
    std::lock_guard<std::mutex> g(kvt::lob::slotsMutex());
    kvt::lob::slots() = callbacks ? *callbacks : KVT_LOB_LOAD_CALLBACKS{};
}
