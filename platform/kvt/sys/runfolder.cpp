#include "runfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "instpaths.h"
#include "kvtnumbers.h"
#include "oserrors.h"

namespace kvt {

int32_t privateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return reasonOfError(errno, folder.c_str());
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return reasonOfError(errno, folder.c_str());
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) return SQLO_ACCESS_DENIED;
    return 0;
}

namespace {

int32_t checked(const std::optional<std::string>& run, std::string& folder) {
    if (!run) return SQLO_NO_INSTANCE;
    if (int32_t rc = privateFolder(*run)) return rc;
    folder = *run;
    return 0;
}

}  // namespace

int32_t instanceRunFolderChecked(std::string& folder) { return checked(instanceRunFolder(), folder); }

int32_t runFolderOfInstance(const std::string& name, std::string& folder) {
    if (!isInstanceName(name)) return SQLO_INSTANCE_NOT_VALID;
    std::optional<std::string> instance = instanceFolderOf(name);
    return checked(instance ? std::optional<std::string>(*instance + "/run") : std::nullopt, folder);
}

namespace {

// The user's home folder: $HOME, else the password database's.
std::optional<std::string> homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home);
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        *found->pw_dir != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace

int32_t queueRunFolder(std::string& folder) {
    if (instanceName()) return instanceRunFolderChecked(folder);
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    const std::string shared = base + "/kvtrun-" + std::to_string(geteuid());
    if (privateFolder(shared) == 0) {
        folder = shared;
        return 0;
    }
    // Anyone may make the name in the temporary folder first (a folder of
    // another user, a link, one open to others); the user's own home holds
    // the one that no one else can take. Every process of the user finds the
    // name taken alike, so they all meet there.
    std::optional<std::string> home = homeFolder();
    return checked(home ? std::optional<std::string>(*home + "/.kvtrun") : std::nullopt, folder);
}

}  // namespace kvt
