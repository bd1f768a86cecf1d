// The probe names of function ids, from the tables that libraries register.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "kvtexport.h"
#include "sqlt.h"

namespace {

std::mutex g_mutex;
std::map<uint32_t, const char*> g_names;

}  // namespace

extern "C" KVT_EXPORT void sqltRegisterIdentifiers(const struct sqlt_identifier* table, size_t count) {
    std::lock_guard lock(g_mutex);
    for (size_t i = 0; i < count; ++i) g_names[table[i].id] = table[i].name;
}

extern "C" KVT_EXPORT void sqltGetIdentiferStrings(uint32_t id, char* name) {
    const char* registered = nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (auto found = g_names.find(id); found != g_names.end()) registered = found->second;
    }
    if (registered) {
        std::snprintf(name, 9, "%-8.8s", registered);
    } else {
        std::snprintf(name, 9, "%08X", id);
    }
}
