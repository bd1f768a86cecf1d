// The administration host's own tasks and the load of its task library.
#include "adminhosttasks.h"

#include <cstdio>
#include <string>

#include "sqlo.h"
#include "sqloinst.h"
#include "sqlomod.h"

CfgServerEntry loadServer() {
    char install[SQLO_PATH_SIZE] = {};
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) != 0) return nullptr;
    const std::string folder = std::string(install) + "/lib";
    static SQLO_MODULE module{};
    std::snprintf(module.name, sizeof module.name, "%s", "libadmcfg.so");
    void* entry = nullptr;
    if (sqloLoadModule(&module, folder.c_str(), 0) != 0 || sqloResolveAddress(0, &module, "cfgServer", &entry) != 0)
        return nullptr;
    return reinterpret_cast<CfgServerEntry>(entry);
}

bool serveHostTask(int32_t, const std::string&, AdminHostReply&) { return false; }
