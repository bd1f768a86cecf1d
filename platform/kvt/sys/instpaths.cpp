#include "instpaths.h"

#include <algorithm>
#include <cstdlib>

namespace kvt {

bool isInstanceName(std::string_view name) {
    // ASCII only, whatever the locale says a letter is.
    return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
           });
}

std::optional<std::string> instanceName() {
    const char* name = std::getenv("KVTINSTANCE");
    if (!name || !isInstanceName(name)) return std::nullopt;
    return std::string(name);
}

std::optional<std::string> instanceFolder() {
    const char* root = std::getenv("KVT_INSTROOT");
    std::optional<std::string> name = instanceName();
    if (!root || !*root || !name) return std::nullopt;
    return std::string(root) + "/" + *name;
}

std::optional<std::string> instanceLogFolder() {
    std::optional<std::string> folder = instanceFolder();
    if (!folder) return std::nullopt;
    return *folder + "/log";
}

std::optional<std::string> instanceRunFolder() {
    std::optional<std::string> folder = instanceFolder();
    if (!folder) return std::nullopt;
    return *folder + "/run";
}

}  // namespace kvt
