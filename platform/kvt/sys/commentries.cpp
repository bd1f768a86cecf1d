// The process's communication entry list: the communication layer's sockets
// with the handles of the agents that own them, under one mutex (the list is
// touched once per connect, accept and close, never per transfer).
#include <map>
#include <mutex>
#include <utility>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlcc.h"

namespace {

struct EntryList {
    std::mutex mutex;
    std::map<std::pair<int, int>, void*> entries;  // (socket, kind) -> handle
};

EntryList& entryList() {
    static EntryList* list = new EntryList;  // never destroyed: sockets close until the last exit handler
    return *list;
}

}  // namespace

extern "C" {

KVT_EXPORT SQLCC_SOCK_CLOSE_FN sqlccSockCloseEntry = nullptr;

KVT_EXPORT int sqlccInitEntryList(void) {
    entryList();
    return 0;
}

KVT_EXPORT int sqlccAddEntry(int socket, int kind, void* handle) {
    EntryList& list = entryList();
    std::lock_guard lock(list.mutex);
    list.entries[{socket, kind}] = handle;
    return 0;
}

KVT_EXPORT int sqlccRemEntry(int socket, int kind) {
    EntryList& list = entryList();
    std::lock_guard lock(list.mutex);
    return list.entries.erase({socket, kind}) ? 0 : SQLO_NOT_FOUND;
}

KVT_EXPORT int sqlccSetEntryAgent(int socket, int kind, void* handle) { return sqlccAddEntry(socket, kind, handle); }

KVT_EXPORT int sqlccEntryCount(void) {
    EntryList& list = entryList();
    std::lock_guard lock(list.mutex);
    return static_cast<int>(list.entries.size());
}

KVT_EXPORT void* sqlccEntryHandle(int socket, int kind) {
    EntryList& list = entryList();
    std::lock_guard lock(list.mutex);
    auto found = list.entries.find({socket, kind});
    return found == list.entries.end() ? nullptr : found->second;
}

}  // extern "C"
