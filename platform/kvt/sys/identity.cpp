// Paths and identity: the install and instance folders, the instance's name
// and node, the process's ids and user, the product and the platform.
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "envvars.h"
#include "instpaths.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "runfolder.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlotext.h"

namespace {

// Copies `text` with its zero into `buffer` of `size` bytes when it fits.
bool copyText(const std::string& text, char* buffer, size_t size) {
    // The zero needs a byte too: a size of 9 takes at most 8 characters. On false the buffer is
    // unchanged.
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Unset and empty values both come back as null, so callers need a single test.
const char* registryValue(int number) {
    const char* value = nullptr;
    (void)sqloGetEnvInternal(number, &value);  // every number asked here has a row
    return value && *value ? value : nullptr;
}

// The path is emptied first, so every failure leaves an empty string. The name is checked before a
// folder is looked up for it: a missing or empty one gives SQLO_NO_INSTANCE, a malformed one
// SQLO_INSTANCE_NOT_VALID.
int folderOf(std::optional<std::string> name, char* path) {
    path[0] = '\0';
    if (!name || name->empty()) return SQLO_NO_INSTANCE;
    if (!kvt::isInstanceName(*name)) return SQLO_INSTANCE_NOT_VALID;
    std::optional<std::string> folder = kvt::instanceFolderOf(*name);
    if (!folder) return SQLO_NO_INSTANCE;
    return copyText(*folder, path, SQLO_PATH_SIZE) ? 0 : SQLO_AREA_TOO_SMALL;
}

// The current instance's name as the process gives it, valid or not.
std::optional<std::string> givenInstanceName() {
    // Needs a table row for this number, because the lookup's result is dereferenced directly.
    return kvt::processValue(*kvt::findEnvVariable(SQLO_ENV_KVTINSTANCE));
}

}  // namespace

extern "C" KVT_EXPORT int sqloInstallPath(int instance, char* path) {
    path[0] = '\0';
    if (instance != SQLO_THIS_INSTANCE) return SQLO_INSTANCE_NOT_VALID;
    const char* folder = registryValue(SQLO_ENV_INSTALL_PATH);
    // An unset install path and one too long for the caller's area give the same code.
    if (!folder || !copyText(folder, path, SQLO_PATH_SIZE)) return SQLO_NO_INSTALL_PATH;
    return 0;
}

extern "C" KVT_EXPORT int sqloInstancePath(int instance, char* path) {
    if (instance != SQLO_THIS_INSTANCE) {
        path[0] = '\0';
        return SQLO_INSTANCE_NOT_VALID;
    }
    return folderOf(givenInstanceName(), path);
}

extern "C" KVT_EXPORT int sqloQualifyInstancePath(char* path, const char* name) {
    // A null name must become an empty optional here, as a std::string cannot be built from null;
    // folderOf then answers SQLO_NO_INSTANCE.
    return folderOf(name ? std::optional<std::string>(name) : std::nullopt, path);
}

// Checks only the name and looks up no folder, so it can succeed where sqloInstancePath finds no
// instance.
extern "C" KVT_EXPORT int sqlogins(char* name) {
    name[0] = '\0';
    std::optional<std::string> given = givenInstanceName();
    if (!given || given->empty()) return SQLO_NO_INSTANCE;
    if (!kvt::isInstanceName(*given)) return SQLO_INSTANCE_NOT_VALID;
    copyText(*given, name, SQLO_INSTANCE_NAME_SIZE);
    return 0;
}

extern "C" KVT_EXPORT int sqloGetWorkDirectory(char* path) {
    path[0] = '\0';
    // Reading into a larger buffer first tells a path too long for the caller from a failed
    // getcwd.
    std::vector<char> folder(4096);
    if (!getcwd(folder.data(), folder.size())) return SQLO_CALL_FAILED;
    return copyText(folder.data(), path, SQLO_PATH_SIZE) ? 0 : SQLO_AREA_TOO_SMALL;
}

// `room` goes in as the buffer's size with the zero and comes out as the length without it: "/tmp"
// with room 100 sets it to 4. On failure it keeps its value.
extern "C" KVT_EXPORT int sqloqcurdrvdir(uint32_t drive, char* directory, uint32_t* room) {
    if (!directory || !room || *room == 0 || drive != 0) return SQLO_CALL_FAILED;
    directory[0] = '\0';
    std::vector<char> folder(4096);
    if (!getcwd(folder.data(), folder.size())) return SQLO_CALL_FAILED;
    const std::string text = folder.data();
    if (!copyText(text, directory, *room)) return SQLO_AREA_TOO_SMALL;
    *room = static_cast<uint32_t>(text.size());
    return 0;
}

extern "C" KVT_EXPORT int sqloqcurdrvname(char* drive, uint32_t size) {
    if (!drive || size == 0) return SQLO_CALL_FAILED;
    drive[0] = '\0';
    return 0;
}

extern "C" KVT_EXPORT int kvtQueueRunFolder(char* folder, size_t size) {
    if (!folder || size == 0) return SQLO_CALL_FAILED;
    folder[0] = '\0';
    std::string path;
    if (int32_t rc = kvt::queueRunFolder(path)) return rc;
    return copyText(path, folder, size) ? 0 : SQLO_AREA_TOO_SMALL;
}

extern "C" KVT_EXPORT int sqloGetEnvNodeNum(int* node) {
    std::optional<std::string> text = kvt::processValue(*kvt::findEnvVariable(SQLO_ENV_KVTNODE));
    // At most three digits and nothing else, so stoi can neither throw nor overflow: "007" gives
    // 7, while "-1" and "1000" are refused and leave *node alone.
    if (!text || text->empty() || text->size() > 3 || text->find_first_not_of("0123456789") != std::string::npos)
        return SQLO_ENV_NOT_SET;
    *node = std::stoi(*text);
    return 0;
}

extern "C" KVT_EXPORT int sqlogpid(SQLO_PID* ids) {
    // The kernel's thread id, not the pthread handle; in the main thread it equals the process id.
    ids->thread = static_cast<uint32_t>(syscall(SYS_gettid));
    ids->process = static_cast<uint32_t>(getpid());
    return 0;
}

extern "C" KVT_EXPORT int sqloAccountOf(uint32_t uid, char* user, size_t size, uint32_t* group) {
    if (size > 0) user[0] = '\0';
    // The strings of `entry` point into this buffer, so it must live until the name is copied. It
    // grows fourfold from 16384 to 1048576 bytes, four tries at most.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc = 0;
    // A directory service may need more room than the usual entry.
    while ((rc = getpwuid_r(static_cast<uid_t>(uid), &entry, scratch.data(), scratch.size(), &found)) == ERANGE &&
           scratch.size() < (1u << 20))
        scratch.resize(scratch.size() * 4);
    // A result of 0 with a null `found` means that no such user exists.
    if (rc != 0 || !found) return SQLO_CALL_FAILED;
    // Set before the name is copied, so the group is filled in even when the name does not fit.
    if (group) *group = static_cast<uint32_t>(found->pw_gid);
    return copyText(found->pw_name, user, size) ? 0 : SQLO_AREA_TOO_SMALL;
}

// Names the effective user, which differs from the real one in a set-user-id program.
extern "C" KVT_EXPORT int sqloguid(char* user, size_t size) {
    return sqloAccountOf(static_cast<uint32_t>(geteuid()), user, size, nullptr);
}

extern "C" KVT_EXPORT int sqloGetComputerName(char* name) {
    if (!name) return SQLO_CALL_FAILED;
    name[0] = '\0';
    std::string computer;
    if (const char* forced = registryValue(SQLO_ENV_COMPUTERNAME)) {
        computer = forced;
    } else {
        // The last byte is kept out of gethostname's reach and stays zero, since a truncated name
        // may arrive without a terminator.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0) return SQLO_CALL_FAILED;
        computer = host;
        // Only the part before the first dot is kept: "db1.example.com" gives "db1". A forced name
        // is not cut this way.
        computer.resize(computer.find('.') == std::string::npos ? computer.size() : computer.find('.'));
    }
    if (computer.empty()) return SQLO_CALL_FAILED;
    // A longer name is cut to the area's size less its zero, so this copy cannot fail.
    copyText(computer.substr(0, SQLO_COMPUTER_NAME_SIZE - 1), name, SQLO_COMPUTER_NAME_SIZE);
    return 0;
}

extern "C" KVT_EXPORT int sqlosignature(char* signature) {
    copyText("KVT01010", signature, SQLO_SIGNATURE_SIZE);  // version 1, release 1, modification 0
    return 0;
}

extern "C" KVT_EXPORT int sqlo_my_platform(void) { return SQLO_PLATFORM_THIS; }

extern "C" KVT_EXPORT const char* sqlo_my_product(void) { return "LKVT"; }

// The list is read anew at each call, one number to a line. If it cannot be opened, no line is
// read and the answer is 0.
extern "C" KVT_EXPORT int sqloIsProductInstalled(int product) {
    const char* folder = registryValue(SQLO_ENV_INSTALL_PATH);
    if (!folder) return 0;
    std::ifstream products(std::string(folder) + "/products");
    std::string line;
    while (std::getline(products, line)) {
        char* end = nullptr;
        int64_t listed = ossStrToSint64(line.c_str(), &end, 10);
        // The whole line must be the number, so an empty line or one with trailing text matches
        // nothing.
        if (end != line.c_str() && *end == '\0' && listed == product) return 1;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqloAmIAdminServer(void) { return sqloStr2Flag(registryValue(SQLO_ENV_ADMIN_SERVER)); }

namespace {
// One answer for the whole process, 1 until kvtSetAmIWin2K replaces it. Relaxed order is enough
// because no other data is published through it.
std::atomic<int> g_win2k{1};
}  // namespace

extern "C" KVT_EXPORT int sqloAmIWin2K(void) { return g_win2k.load(std::memory_order_relaxed); }
extern "C" KVT_EXPORT void kvtSetAmIWin2K(int answer) { g_win2k.store(answer, std::memory_order_relaxed); }

// No LDAP directory server is ever configured here.
extern "C" KVT_EXPORT int sqloIsLdapEnabled(void) { return 0; }

extern "C" KVT_EXPORT int sqloLdapSetValues(const char*, const char*, int, char**, char**, int, int, int) {
    return SQLO_LDAP_NOT_ENABLED;
}
extern "C" KVT_EXPORT int sqloLdapGetPreference_api(SQLO_LDAP_PREFERENCE*) { return SQLO_LDAP_NOT_ENABLED; }
extern "C" KVT_EXPORT int sqloLdapFindFirstPrefs_api(SQLO_LDAP_PREFERENCE*) { return SQLO_LDAP_NOT_ENABLED; }
extern "C" KVT_EXPORT int sqloLdapFindNextPrefs_api(SQLO_LDAP_PREFERENCE*) { return SQLO_LDAP_NOT_ENABLED; }
// Nothing to release, as the calls above hand out no values.
extern "C" KVT_EXPORT void sqloLdapFreeValue_api(char**) {}

extern "C" KVT_EXPORT int sqlo_create_init_app_data(int /*caller*/) {
    static std::once_flag once;
    // The refresh runs once per process, whoever calls first; concurrent callers wait here until
    // it has finished, and later calls return at once.
    std::call_once(once, sqlo_force_refresh_env);
    return 0;
}
