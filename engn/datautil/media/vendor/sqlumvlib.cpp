// Where a media controller loads a vendor library from, and the loading
// and resolving of its four entry points. The storage manager's and the
// XBSA library's names are the agent's own ("bin\\kvtkwf.dll"): their
// folder is taken under the installation. A library the request names
// (class 'O') is loaded only from an absolute path to a regular file of the
// instance owner or root that neither group nor others may write, or by a
// plain name from the installation's bin/ or lib/ folder; the current
// folder and the system's library path are never searched.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "kvtnumbers.h"
#include "sqloinst.h"
#include "sqlt.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFunction = SQLUM_FN_VENDOR;
constexpr int32_t kReasonMissing = 1, kReasonNotLoadable = 2;

// The file of this system for a library's name: "x.dll" is "libx.so".
std::string systemFile(const std::string& name) {
    if (name.size() > 4) {
        std::string end = name.substr(name.size() - 4);
        for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (end == ".dll") return "lib" + name.substr(0, name.size() - 4) + ".so";
    }
    return name;
}

bool trustedFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool copy(char* out, size_t size, const std::string& text) {
    if (text.size() >= size) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

int32_t sqlumVendorLibraryPlace(char deviceClass, const char* name, char* folder, size_t folderSize, char* file,
                                size_t fileSize) {
    std::string full(name, strnlen(name, 256));
    for (char& c : full)
        if (c == '\\') c = '/';
    const size_t slash = full.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : (slash == 0 ? "/" : full.substr(0, slash));
    const std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    char install[SQLO_PATH_SIZE] = {};
    const bool haveInstall = sqloInstallPath(SQLO_THIS_INSTANCE, install) == 0;
    if (base.empty() || base == "." || base == "..") return SQLUM_LIB_NOT_LOADED;
    std::string from;
    if (deviceClass != 'O') {
        if (!dir.empty() && dir[0] == '/') from = dir;
        else if (haveInstall) from = std::string(install) + "/" + (dir.empty() ? "bin" : dir);
        else return SQLUM_LIB_NOT_LOADED;
    } else if (!dir.empty() && dir[0] == '/') {
        // A missing file is left to the loader, which tells it apart.
        const std::string path = dir + "/" + systemFile(base);
        if (access(path.c_str(), F_OK) == 0 && !trustedFile(path)) return SQLUM_LIB_NOT_LOADED;
        from = dir;
    } else if (dir.empty() && haveInstall) {
        for (const char* sub : {"/bin", "/lib"}) {
            const std::string candidate = std::string(install) + sub;
            if (access((candidate + "/" + systemFile(base)).c_str(), F_OK) == 0) {
                from = candidate;
                break;
            }
        }
        if (from.empty()) return SQLUM_LIB_NOT_LOADED;
    } else {
        return SQLUM_LIB_NOT_LOADED;
    }
    return copy(folder, folderSize, from) && copy(file, fileSize, base) ? 0 : SQLUM_LIB_NOT_LOADED;
}

// Loads the library of the INITIATE and resolves sqluvint, sqluvget,
// sqluvput and sqluvend in that order: 0, -2071 (reason 1 missing, 2 not
// loadable) or -2072 with the failed resolution's code as reason.
int32_t sqlumLoadVendorLibrary(sqlumciblkh* b) {
    const char* name = b->initiate()->vendorLibrary;
    char folder[SQLO_PATH_SIZE];
    b->module = SQLO_MODULE{};
    int32_t rc = sqlumVendorLibraryPlace(b->deviceClass(), name, folder, sizeof folder, b->module.name,
                                         sizeof b->module.name);
    if (rc == 0) rc = sqloLoadModule(&b->module, folder, SQLO_MODULE_DEFAULT);
    else rc = SQLO_ACCESS_DENIED;
    if (rc != 0) {
        b->reason = (rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND) ? kReasonMissing : kReasonNotLoadable;
        sqlumTraceCondition(b, 10, "Media controller -- fail to load vendor share library. lib = %.256s", name);
        return SQLUM_LIB_NOT_LOADED;
    }
    b->libLoaded = 1;
    struct Entry {
        const char* name;
        void** address;
    } entries[] = {{"sqluvint", reinterpret_cast<void**>(&b->vint)},
                   {"sqluvget", reinterpret_cast<void**>(&b->vget)},
                   {"sqluvput", reinterpret_cast<void**>(&b->vput)},
                   {"sqluvend", reinterpret_cast<void**>(&b->vend)}};
    for (const Entry& e : entries) {
        if ((rc = sqloResolveAddress(0, &b->module, e.name, e.address)) != 0) {
            b->reason = rc;
            sqlumTraceCondition(b, 20, "Media controller -- vendor library %.256s lacks %s", name, e.name);
            return SQLUM_LIB_NO_ENTRY;
        }
    }
    return 0;
}

void sqlumUnloadVendor(sqlumciblkh* b) {
    delete b->vendorIn;
    delete b->vendorInfo;
    b->vendorIn = nullptr;
    b->vendorInfo = nullptr;
    if (!b->libLoaded) return;
    if (sqloUnloadModule(&b->module) != 0)
        sqlumTraceCondition(b, 30, "Media controller -- error trying to unload shared library");
    b->libLoaded = 0;
    b->vint = nullptr;
    b->vget = nullptr;
    b->vput = nullptr;
    b->vend = nullptr;
}
