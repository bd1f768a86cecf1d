// The probe names of function ids, from the tables that libraries register.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kvtexport.h"
#include "sqlt.h"

namespace {

// The names are copied: a library that registered its table may be unloaded
// while the process traces on.
std::mutex g_mutex;
std::map<uint32_t, std::string> g_names;

}  // namespace

extern "C" KVT_EXPORT void sqltRegisterIdentifiers(const struct sqlt_identifier* table, size_t count) {
    std::lock_guard lock(g_mutex);
    for (size_t i = 0; i < count; ++i) g_names[table[i].id] = table[i].name ? table[i].name : "";
}

extern "C" KVT_EXPORT void sqltGetIdentiferStrings(uint32_t id, char* name) {
    std::lock_guard lock(g_mutex);
    if (auto found = g_names.find(id); found != g_names.end()) {
        std::snprintf(name, 9, "%-8.8s", found->second.c_str());
    } else {
        std::snprintf(name, 9, "%08X", id);
    }
}
