// Loaded libraries: the module record's name made a file name of this
// system, found, checked and loaded with dlopen; the loader's failures told
// apart so that callers can report them by kind.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fileio.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "oserrors.h"
#include "sqloinst.h"
#include "sqlomod.h"

namespace {

// Names of the system's own libraries that the callers load by their
// Windows names.
struct FixedName {
    const char* name;
    const char* library;
};
constexpr FixedName kFixedNames[] = {
    {.name = "odbc32.dll", .library = "libodbc.so.2"},
    {.name = "odbccp32.dll", .library = "libodbcinst.so.2"},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// The file name of this system for a library's last name component:
// "x.dll" is "libx.so".
std::string libraryFile(const std::string& component) {
    if (endsWithIgnoringCase(component, ".dll")) return "lib" + component.substr(0, component.size() - 4) + ".so";
    return component;
}

// The loader's failure text, sorted into the loader's codes.
int32_t reasonOfLoaderText(const std::string& text, const std::string& file) {
    auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (has("cannot open shared object file"))
        return text.compare(0, file.size() + 1, file + ":") == 0 ? SQLO_NOT_FOUND : SQLO_MODULE_NEEDS_LIBRARY;
    if (has("invalid ELF header") || has("file too short")) return SQLO_MODULE_NOT_LIBRARY;
    if (has("wrong ELF class")) return SQLO_MODULE_WRONG_MACHINE;
    if (has("undefined symbol")) return SQLO_MODULE_NEEDS_SYMBOL;
    if (has("static TLS")) return SQLO_MODULE_NO_ROOM;
    if (has("cannot allocate memory") || has("Cannot allocate memory") || has("failed to map"))
        return SQLO_MODULE_NO_MEMORY;
    return SQLO_MODULE_NOT_LOADABLE;
}

// What the file at `path` is before the loader sees it: 0 for a shared
// object of this machine, else the code.
int32_t checkFile(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return kvt::reasonOfError(errno, path.c_str());
    if (!S_ISREG(status.st_mode)) return SQLO_MODULE_NOT_LIBRARY;
    int fd = kvt::openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return kvt::reasonOfError(errno, path.c_str());
    Elf64_Ehdr header{};
    size_t count = 0;
    int32_t rc = kvt::readAll(fd, &header, sizeof header, count);
    close(fd);
    if (rc != 0) return rc;
    if (count < EI_NIDENT || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return SQLO_MODULE_NOT_LIBRARY;
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || count < sizeof header) return SQLO_MODULE_WRONG_MACHINE;
#if defined(__x86_64__)
    if (header.e_machine != EM_X86_64) return SQLO_MODULE_WRONG_MACHINE;
#elif defined(__aarch64__)
    if (header.e_machine != EM_AARCH64) return SQLO_MODULE_WRONG_MACHINE;
#endif
    return header.e_type == ET_DYN ? 0 : SQLO_MODULE_NOT_LIBRARY;
}

// The loader's own failure texts for a load that a load hook fails.
const char* loaderTextOfHook(int how) {
    switch (how) {
    case KVT_FAULT_LOAD_NO_MEMORY: return ": failed to map segment from shared object";
    case KVT_FAULT_LOAD_NO_ROOM: return ": cannot allocate memory in static TLS block";
    default: return nullptr;
    }
}

int32_t open(const std::string& file, void*& handle) {
    if (const char* text = loaderTextOfHook(kvtFaultLoad())) return reasonOfLoaderText(file + text, file);
    dlerror();
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) return 0;
    const char* text = dlerror();
    return reasonOfLoaderText(text ? text : "", file);
}

int32_t loadPath(const std::string& path, void*& handle) {
    if (int32_t rc = checkFile(path)) return rc;
    // A path without a slash would send dlopen searching.
    return open(path.find('/') == std::string::npos ? "./" + path : path, handle);
}

// A bare name on the system's library path. A result in the current folder
// (an empty entry of LD_LIBRARY_PATH) is refused.
int32_t loadFromSystem(const std::string& file, void*& handle) {
    if (int32_t rc = open(file, handle)) return rc;
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || map->l_name[0] != '/') {
        dlclose(handle);
        handle = nullptr;
        return SQLO_NOT_FOUND;
    }
    return 0;
}

int32_t loadBare(const std::string& file, void*& handle) {
    char install[SQLO_PATH_SIZE];
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) == 0) {
        std::string candidate = std::string(install) + "/lib/" + file;
        if (access(candidate.c_str(), F_OK) == 0) return loadPath(candidate, handle);
    }
    return loadFromSystem(file, handle);
}

}  // namespace

extern "C" KVT_EXPORT int sqloLoadModule(SQLO_MODULE* module, const char* folder, uint32_t flags) {
    if (!module || module->handle || flags != static_cast<uint32_t>(SQLO_MODULE_DEFAULT)) return SQLO_CALL_FAILED;
    const size_t length = strnlen(module->name, SQLO_MODULE_NAME_SIZE);
    if (length == 0 || length == SQLO_MODULE_NAME_SIZE) return SQLO_CALL_FAILED;
    std::string name = *kvt::hostPath(std::string(module->name, length).c_str());
    const size_t slash = name.rfind('/');
    const std::string named = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string file = libraryFile(name.substr(slash == std::string::npos ? 0 : slash + 1));
    std::optional<std::string> given = kvt::hostPath(folder);

    void* handle = nullptr;
    int32_t rc;
    if (given && (named.empty() || named[0] != '/'))
        rc = loadPath(*given + "/" + named + file, handle);
    else if (!named.empty())
        rc = loadPath(named + file, handle);
    else if (auto fixed = std::find_if(std::begin(kFixedNames), std::end(kFixedNames),
                                       [&](const FixedName& f) { return equalsIgnoringCase(name, f.name); });
             fixed != std::end(kFixedNames))
        rc = loadFromSystem(fixed->library, handle);
    else
        rc = loadBare(file, handle);
    if (rc == 0) module->handle = handle;
    return rc;
}

extern "C" KVT_EXPORT int sqloResolveAddress(uint32_t flags, SQLO_MODULE* module, const char* entry, void** address) {
    if (flags != 0 || !module || !module->handle || !address) return SQLO_CALL_FAILED;
    if (!entry || !*entry) return SQLO_ENTRY_NAME_NOT_VALID;
    dlerror();
    void* found = dlsym(module->handle, entry);
    if (!found && dlerror()) return SQLO_ENTRY_NOT_FOUND;
    *address = found;
    return 0;
}

extern "C" KVT_EXPORT int sqloModuleFile(const SQLO_MODULE* module, char* path, size_t size) {
    if (!module || !module->handle || !path || size == 0) return SQLO_CALL_FAILED;
    struct link_map* map = nullptr;
    if (dlinfo(module->handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !map->l_name[0])
        return SQLO_CALL_FAILED;
    if (std::strlen(map->l_name) >= size) return SQLO_AREA_TOO_SMALL;
    std::strcpy(path, map->l_name);
    return 0;
}

extern "C" KVT_EXPORT int sqloUnloadModule(SQLO_MODULE* module) {
    if (!module || !module->handle) return SQLO_CALL_FAILED;
    dlclose(module->handle);
    module->handle = nullptr;
    return 0;
}
