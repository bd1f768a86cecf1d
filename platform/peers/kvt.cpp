// kvt: the command line program. It loads the front end, libcmdfront.so,
// from the install's lib/ folder (never from the library path) and hands it
// its argument vector: clp_api runs the invocation and ends the process
// with the exit bits, so it returns only when the front end cannot be had.
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlca.h"
#include "sqlo.h"
#include "sqloinst.h"
#include "sqlomod.h"

namespace {

using ClpApi = int (*)(int, char**, struct sqlca*, int32_t, int32_t);

// The exit status of a command line that could not start (exit bit 8).
constexpr int kSystemError = 8;

}  // namespace

int main(int argc, char** argv) {
    char install[SQLO_PATH_SIZE] = {};
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) != 0) {
        std::fprintf(stderr, "kvt: KVT_INSTALL_PATH names no install folder\n");
        return kSystemError;
    }
    const std::string folder = std::string(install) + "/lib";
    SQLO_MODULE module{};
    std::snprintf(module.name, sizeof module.name, "%s", "libcmdfront.so");
    void* entry = nullptr;
    if (sqloLoadModule(&module, folder.c_str(), 0) != 0 || sqloResolveAddress(0, &module, "clp_api", &entry) != 0) {
        std::fprintf(stderr, "kvt: the front end %s/libcmdfront.so cannot be loaded\n", folder.c_str());
        return kSystemError;
    }
    return reinterpret_cast<ClpApi>(entry)(argc, argv, nullptr, 0, 0);
}
