#include "runfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

int32_t queueRunFolder(std::string& folder) {
    if (instanceName()) return instanceRunFolderChecked(folder);
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    return checked(base + "/kvtrun-" + std::to_string(geteuid()), folder);
}

}  // namespace kvt
