// The message file of the table utilities: in the current instance's
// profile folder, else in the provider's private folder
// (<state folder>/kvtwmi, 0700), never in a shared temporary folder or the
// host's current folder, and never a path cut to its buffer.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "RegistryKey.h"
#include "connection.h"
#include "instances.h"
#include "sqle.h"
#include "wmitrace.h"

namespace {

constexpr uint32_t kTraceMessageFile = 0x1BC000E0;
constexpr size_t kPathBytes = 256;

// The private folder's file, the folders made 0700 on the way.
std::string privateFile(const char* sub) {
    const std::string state = zqwin::stateFolder();
    if (state.empty()) return {};
    std::string folder = state + "/kvtwmi";
    mkdir(state.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    if (sub) {
        folder += std::string("/") + sub;
        mkdir(folder.c_str(), 0700);
    }
    return folder + "/kvtwmi.msg";
}

void put(char* path, const std::string& text) {
    if (text.size() < kPathBytes) {
        std::memcpy(path, text.c_str(), text.size() + 1);
        return;
    }
    const std::string fallback = privateFile(nullptr);
    std::snprintf(path, kPathBytes, "%s", fallback.size() < kPathBytes ? fallback.c_str() : "");
}

}  // namespace

void wmiGetMessageFilePath(char* path) {
    mgmtprov::wmiTrace trace(kTraceMessageFile);
    path[0] = '\0';
    char name[kInstanceNameChars + 1] = {};
    struct sqlca ca {};
    sqlegins_api(name, &ca);
    std::string found;
    if (ca.sqlcode == 0) {
        name[kInstanceNameChars] = '\0';
        wmiTrimName(name);
        std::string profile;
        if (wmiGetInstanceProfilePath(name, profile) == 0)
            found = profile.empty() ? privateFile("tmp") : wmiSystemPath(profile + "\\tmp\\kvtwmi.msg");
    }
    put(path, found.empty() ? privateFile(nullptr) : found);
    trace.data(10, std::strlen(path), path);
}
