// The profile registry's handles, its reader by number and its writer by
// name. The machine and the cluster registry differ only in their files.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "envvars.h"
#include "fileio.h"
#include "instpaths.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "profilefile.h"
#include "sqlopreg.h"

struct SQLO_PREG {
    bool cluster;
};

namespace {

// The most a profile file is read as when a value is set: far more than its
// variables ever fill.
constexpr size_t kMaxProfileFile = 16 * 1024 * 1024;

struct Files {
    int32_t rc = 0;
    std::vector<std::string> paths;  // the first one is the level's own
};

std::optional<std::string> instanceFolder(const char* instance, int32_t& rc) {
    std::optional<std::string> name =
        instance && *instance ? std::optional<std::string>(instance) : kvt::instanceName();
    if (!name) {
        rc = SQLO_NO_INSTANCE;
        return std::nullopt;
    }
    if (!kvt::isInstanceName(*name)) {
        rc = SQLO_INSTANCE_NOT_VALID;
        return std::nullopt;
    }
    std::optional<std::string> folder = kvt::instanceFolderOf(*name);
    if (!folder) rc = SQLO_NO_INSTANCE;
    return folder;
}

// The files of a level, the level's own first and then those a read falls back on.
Files filesOf(const SQLO_PREG& registry, int level, const char* instance) {
    Files files;
    std::optional<std::string> global = registry.cluster ? kvt::clusterProfilePath() : kvt::globalProfilePath();
    if (level == SQLO_PREG_USER && !registry.cluster) {
        std::optional<std::string> user = kvt::userProfilePath();
        if (user) files.paths.push_back(*user);
        else files.rc = SQLO_CALL_FAILED;
        return files;
    }
    if (level == SQLO_PREG_INSTANCE) {
        std::optional<std::string> folder = instanceFolder(instance, files.rc);
        if (!folder) return files;
        files.paths.push_back(*folder + (registry.cluster ? "/cfg/cluster.env" : "/cfg/profile.env"));
    } else if (level != SQLO_PREG_GLOBAL) {
        files.rc = SQLO_CALL_FAILED;
        return files;
    }
    if (global) files.paths.push_back(*global);
    else files.rc = SQLO_NO_INSTANCE;
    return files;
}

int openRegistry(bool cluster, SQLO_PREG_HANDLE* registry) {
    *registry = new SQLO_PREG{cluster};
    return 0;
}

int readValue(int level, SQLO_PREG_HANDLE registry, const char* instance, int node, int number, char* value) {
    value[0] = '\0';
    const kvt::EnvVariable* variable = kvt::findEnvVariable(number);
    if (!registry || !variable || node < -1 || node > 999) return SQLO_CALL_FAILED;
    Files files = filesOf(*registry, level, instance);
    if (files.rc) return files.rc;
    for (const std::string& path : files.paths) {
        std::optional<std::string> text = kvt::profileValue(kvt::readProfile(path), variable->name);
        if (!text) continue;
        if (text->size() >= SQLO_PREG_VALUE_SIZE) return SQLO_AREA_TOO_SMALL;
        std::memcpy(value, text->c_str(), text->size() + 1);
        return 0;
    }
    return SQLO_VALUE_NOT_FOUND;
}

bool isLineText(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// Sets (a value) or deletes (none) the name in the level's own file.
int writeValue(SQLO_PREG_HANDLE registry, int level, const char* instance, const char* name, const char* value) {
    if (!registry || !name) return SQLO_CALL_FAILED;
    std::string_view key(name);
    if (key.empty() || key.size() > SQLO_PREG_NAME_MAX || key.find('=') != std::string_view::npos || !isLineText(key))
        return SQLO_CALL_FAILED;
    if (value && (std::strlen(value) >= SQLO_PREG_VALUE_SIZE || !isLineText(value))) return SQLO_CALL_FAILED;
    Files files = filesOf(*registry, level, instance);
    if (files.rc) return files.rc;
    const std::string& path = files.paths.front();
    return kvt::rewriteFile(path, 0644, kMaxProfileFile, [&](std::string& content) {
        kvt::ProfileEntries entries = kvt::parseProfile(content);
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        if (!value) {
            if (entry == entries.end()) return int32_t{SQLO_VALUE_NOT_FOUND};
            entries.erase(entry);
        } else if (entry == entries.end()) {
            entries.emplace_back(key, value);
        } else {
            entry->second = value;
        }
        content = kvt::renderProfile(entries);
        return int32_t{0};
    });
}

}  // namespace

extern "C" KVT_EXPORT int sqloPRegMachineOpen(int /*flags*/, SQLO_PREG_HANDLE* registry) {
    return openRegistry(false, registry);
}

extern "C" KVT_EXPORT int sqloPRegClusterOpen(int /*flags*/, SQLO_PREG_HANDLE* registry) {
    return openRegistry(true, registry);
}

extern "C" KVT_EXPORT int sqloPRegMachineClose(SQLO_PREG_HANDLE registry) {
    delete registry;
    return 0;
}

extern "C" KVT_EXPORT int sqloPRegClusterClose(SQLO_PREG_HANDLE registry) {
    delete registry;
    return 0;
}

extern "C" KVT_EXPORT int sqloPRegRemoteValuePE(int level, SQLO_PREG_HANDLE registry, const char* instance, int node,
                                                int number, char* value) {
    return readValue(level, registry, instance, node, number, value);
}

extern "C" KVT_EXPORT int sqloPRegClusterValuePE(int level, SQLO_PREG_HANDLE registry, const char* instance, int node,
                                                 int number, char* value) {
    return readValue(level, registry, instance, node, number, value);
}

extern "C" KVT_EXPORT int sqloPRegSetValue(SQLO_PREG_HANDLE registry, int level, const char* instance,
                                           const char* name, const char* value) {
    return value ? writeValue(registry, level, instance, name, value) : SQLO_CALL_FAILED;
}

extern "C" KVT_EXPORT int sqloPRegDeleteValue(SQLO_PREG_HANDLE registry, int level, const char* instance,
                                              const char* name) {
    return writeValue(registry, level, instance, name, nullptr);
}

extern "C" KVT_EXPORT int sqloPRegEnumValues(SQLO_PREG_HANDLE registry, int level, const char* instance,
                                             SQLO_PREG_VISIT each, void* context) {
    if (!registry || !each) return SQLO_CALL_FAILED;
    Files files = filesOf(*registry, level, instance);
    if (files.rc) return files.rc;
    for (const auto& [name, value] : kvt::readProfile(files.paths.front())) each(name.c_str(), value.c_str(), context);
    return 0;
}
