// The registry variables and database-manager parameters that a profile
// does not carry between machines: the export leaves them out, and the
// import never applies those that name programs or folders or this
// machine's identity (importrules.cpp, which adds every variable that the
// layer's table types as a path).
#pragma once

#include <cstddef>

#include "cfgacache.h"

namespace cfga {

// Registry variables that name programs or folders.
inline constexpr const char* kRegistryPathVariables[] = {
    "KVTCLIINIPATH", "KVTINSTPROF",          "KVTPATH",
    "KVTLIBPATH",    "KVT_SQLROUTINE_COMPILER_PATH", "VUKL_BACKUP_DIR_NAME",
    "VUKL_BACKUP_DIR_LOCAL_MP", "VUKL_INSTALL_PATH"};
// The other variables the export leaves out: this machine's identity.
inline constexpr const char* kRegistryGlobalIdentity[] = {"KVTSYSTEM", "KVTADMINSERVER", "KVTSATELLITEID"};
inline constexpr const char* kRegistryLocalIdentity[] = {"KVTSATELLITEID"};

// Parameters that name programs or folders.
inline constexpr const char* kDbmPathParameters[] = {"DFTDBPATH", "DIAGPATH", "DIR_PATH_NAME", "SPM_LOG_PATH",
                                                     "JDK_PATH"};
// Parameters the export always leaves out, and those that only kind 4
// writes (the path parameters and this machine's addresses).
inline constexpr const char* kDbmAlwaysExcluded[] = {"FCM_NUM_RQB", "FCM_NUM_CONNECT", "FCM_NUM_ANCHORS"};
inline constexpr const char* kDbmAddressParameters[] = {"NNAME",      "TPNAME",     "FILESERVER",
                                                        "OBJECTNAME", "IPX_SOCKET", "SVCENAME"};

template <size_t N>
bool listed(const char* name, const char* const (&names)[N]) {
    for (const char* candidate : names)
        if (sameName(name, candidate)) return true;
    return false;
}

inline bool excludedGlobalVariable(const char* name) {
    return listed(name, kRegistryPathVariables) || listed(name, kRegistryGlobalIdentity);
}
inline bool excludedLocalVariable(const char* name) {
    return listed(name, kRegistryPathVariables) || listed(name, kRegistryLocalIdentity);
}
inline bool excludedButKind4(const char* name) {
    return listed(name, kDbmPathParameters) || listed(name, kDbmAddressParameters);
}

}  // namespace cfga
