// The system calls of a library's load steps over dlopen, pthread keys and
// mutexes, and the system's message texts.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "kvtexport.h"
#include "utf8.h"
#include "winbase32.h"
#include "wintoken.h"

namespace {

// "ole32.dll" (any case) is libole32.so; a name with ".so" in it stands as it is.
std::string libraryFile(const char* name) {
    std::string file(name);
    if (file.find(".so") != std::string::npos || file.find('/') != std::string::npos) return file;
    std::string lower;
    for (char c : file) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) lower.resize(lower.size() - 4);
    if (lower.compare(0, 3, "lib") != 0) lower = "lib" + lower;
    return lower + ".so";
}

// Thread-local storage indexes in use: a key not handed out is refused.
constexpr unsigned kMaxKeys = PTHREAD_KEYS_MAX;
std::atomic<bool> g_keyInUse[kMaxKeys];

bool keyInUse(DWORD index) { return index < kMaxKeys && g_keyInUse[index].load(std::memory_order_acquire); }

struct Message {
    DWORD code;
    const char16_t* text;
};
#define KVT_NUMBER(name, value, text) {value, u"" text u"\r\n"},
constexpr Message kMessages[] = {
#include "winerrors.def"
};
#undef KVT_NUMBER

}  // namespace

extern "C" {

KVT_EXPORT BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

KVT_EXPORT HMODULE GetModuleHandleA(LPCSTR name) {
    void* handle = dlopen(name ? libraryFile(name).c_str() : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A module handle holds no reference: the library stays as loaded as it was.
    if (name != nullptr) dlclose(handle);
    return handle;
}

KVT_EXPORT FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = dlsym(module, name);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

KVT_EXPORT HMODULE kvtWbemModuleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return GetModuleHandleA(info.dli_fname);
}

KVT_EXPORT DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD room) {
    std::string file;
    link_map* map = nullptr;
    if (module == nullptr || (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && (!map->l_name || !*map->l_name))) {
        char exe[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
        if (n > 0) file.assign(exe, std::size_t(n));
    } else if (map != nullptr) {
        char real[PATH_MAX];
        file = ::realpath(map->l_name, real) ? real : map->l_name;
    }
    if (file.empty() || path == nullptr || room == 0) {
        SetLastError(file.empty() ? ERROR_MOD_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (file.size() >= room) {
        // Cut to the room with its terminator, as the system does.
        std::memcpy(path, file.data(), room - 1);
        path[room - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return room;
    }
    std::memcpy(path, file.c_str(), file.size() + 1);
    return DWORD(file.size());
}

KVT_EXPORT DWORD TlsAlloc(void) {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0 || key >= kMaxKeys) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    g_keyInUse[key].store(true, std::memory_order_release);
    return DWORD(key);
}

KVT_EXPORT void* TlsGetValue(DWORD index) {
    if (!keyInUse(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific(pthread_key_t(index));
}

KVT_EXPORT BOOL TlsSetValue(DWORD index, void* value) {
    if (!keyInUse(index) || pthread_setspecific(pthread_key_t(index), value) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

KVT_EXPORT BOOL TlsFree(DWORD index) {
    if (!keyInUse(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_keyInUse[index].store(false, std::memory_order_release);
    pthread_key_delete(pthread_key_t(index));
    return TRUE;
}

KVT_EXPORT void InitializeCriticalSection(CRITICAL_SECTION* section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

KVT_EXPORT void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
KVT_EXPORT BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return pthread_mutex_trylock(&section->mutex) == 0; }
KVT_EXPORT void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }
KVT_EXPORT void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

KVT_EXPORT DWORD FormatMessageW(DWORD flags, const void*, DWORD code, DWORD, LPWSTR buffer, DWORD room, va_list*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const Message& m : kMessages) {
        if (m.code != code) continue;
        std::size_t length = std::char_traits<char16_t>::length(m.text);
        if (length + 1 > room) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::char_traits<char16_t>::copy(buffer, m.text, length + 1);
        return DWORD(length);
    }
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}

}  // extern "C"
