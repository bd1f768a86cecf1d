/*
 * Builds the paths of an instance by joining fixed endings to the root and the instance name, both
 * of which come from environment variables; the user's profile hangs off HOME alone. Each step
 * answers an empty optional when something it needs is unset or invalid, and the callers pass that
 * on, so no partial path comes out. No folder or file is looked at on disk.
 */
#include "instpaths.h"

#include <algorithm>
#include <cstdlib>

#include "envvars.h"
#include "kvtnumbers.h"

namespace kvt {
namespace {

std::optional<std::string> processText(int32_t number) {
    // The lookup's result is dereferenced unchecked, so `number` must be one that findEnvVariable
    // knows.
    std::optional<std::string> value = processValue(*findEnvVariable(number));
    // A variable set to nothing counts as unset; an empty root would otherwise give "/global.env",
    // at the top of the file system.
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// `part` brings its own leading slash: "/x/db1" and "/log" give "/x/log" only if the folder was
// "/x", here "/x/db1/log".
std::optional<std::string> within(std::optional<std::string> folder, const char* part) {
    if (!folder) return std::nullopt;
    return *folder + part;
}

}  // namespace

bool isInstanceName(std::string_view name) {
    // ASCII only, whatever the locale says a letter is.
    return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
           });
}

std::optional<std::string> instanceName() {
    std::optional<std::string> name = processText(SQLO_ENV_KVTINSTANCE);
    if (!name || !isInstanceName(*name)) return std::nullopt;
    return name;
}

std::optional<std::string> instanceRoot() { return processText(SQLO_ENV_INSTROOT); }

std::optional<std::string> instanceFolderOf(std::string_view name) {
    std::optional<std::string> root = instanceRoot();
    // Callers may pass any name, so it is checked here, before it becomes part of a path.
    if (!root || !isInstanceName(name)) return std::nullopt;
    return *root + "/" + std::string(name);
}

std::optional<std::string> instanceFolder() {
    std::optional<std::string> name = instanceName();
    if (!name) return std::nullopt;
    return instanceFolderOf(*name);
}

std::optional<std::string> instanceLogFolder() { return within(instanceFolder(), "/log"); }

std::optional<std::string> instanceRunFolder() { return within(instanceFolder(), "/run"); }

std::optional<std::string> globalProfilePath() { return within(instanceRoot(), "/global.env"); }

std::optional<std::string> clusterProfilePath() { return within(instanceRoot(), "/cluster.env"); }

std::optional<std::string> instanceProfilePath(std::string_view name) {
    // An empty name would fail the name check, so it is taken first as the current instance.
    return within(name.empty() ? instanceFolder() : instanceFolderOf(name), "/cfg/profile.env");
}

std::optional<std::string> userProfilePath() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return std::string(home) + "/.kvtprofile.env";
}

}  // namespace kvt
