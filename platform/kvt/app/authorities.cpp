// sqluadau: the authorities of the calling process's user, from the
// instance's ownership and the administration groups of its dbm.cfg.
#include <grp.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "attachment.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "outcome.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqloinst.h"
#include "sqlu.h"

namespace kvt::app {

namespace {

// The tokens of the administration groups and the room of their values.
constexpr int32_t kSysadmGroup = 39, kSysctrlGroup = 63, kSysmaintGroup = 62;
constexpr std::size_t kGroupRoom = 9;

// The name of the group `gid`, read reentrantly; empty when the system knows none.
std::string groupName(gid_t gid) {
    std::vector<char> scratch(16384);
    struct group entry {};
    struct group* found = nullptr;
    int rc = 0;
    while ((rc = getgrgid_r(gid, &entry, scratch.data(), scratch.size(), &found)) == ERANGE &&
           scratch.size() < (1u << 20))
        scratch.resize(scratch.size() * 4);
    return rc == 0 && found ? found->gr_name : "";
}

// The names of the groups of the process's user (its primary group first).
Outcome userGroups(std::vector<std::string>& names) {
    char user[256];
    uint32_t primaryGroup = 0;
    if (sqloAccountOf(static_cast<uint32_t>(geteuid()), user, sizeof user, &primaryGroup) != 0)
        return Outcome(SQLE_RC_PARAMETER_NOT_VALID, {"user"});
    const gid_t primary = static_cast<gid_t>(primaryGroup);
    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // A user of more groups tells how many: the list is read again at that size.
    while (getgrouplist(user, primary, groups.data(), &count) < 0) groups.resize(static_cast<std::size_t>(count));
    groups.resize(static_cast<std::size_t>(count));
    for (const gid_t gid : groups)
        if (std::string name = groupName(gid); !name.empty()) names.push_back(std::move(name));
    return Outcome();
}

bool inGroup(const std::vector<std::string>& groups, const char* configured) {
    if (!*configured) return false;  // no group configured: nobody holds it through one
    for (const std::string& name : groups)
        if (strcasecmp(name.c_str(), configured) == 0) return true;
    return false;
}

Outcome authorities(sql_authorizations* record) {
    if (!record || record->sql_authorizations_len != SQL_AUTHORIZATIONS_SIZE)
        return badParameter("sql_authorizations_len");
    char groups[3][kGroupRoom] = {};
    kvtCfgItem items[] = {{kSysadmGroup, groups[0], 0}, {kSysctrlGroup, groups[1], 0}, {kSysmaintGroup, groups[2], 0}};
    kvtCfgRequest request{3, items, 2, nullptr};
    sqlca ca;
    if (kvtCfgGet(SQLE_API_VERSION, &request, &ca) != 0 || ca.sqlcode < 0) return Outcome::of(ca);
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named(attachedInstance(), layout) != 0) return Outcome(SQLE_RC_NO_INSTANCE);
    struct stat folder;
    const bool owner = stat(layout->folder().c_str(), &folder) == 0 && folder.st_uid == geteuid();
    std::vector<std::string> names;
    if (Outcome outcome = userGroups(names); outcome.failed()) return outcome;
    std::memset(reinterpret_cast<char*>(record) + sizeof record->sql_authorizations_len, 0,
                sizeof *record - sizeof record->sql_authorizations_len);
    record->sql_sysadm_auth = owner ? 1 : 0;
    record->sql_sysadm_grp_auth = inGroup(names, groups[0]) ? 1 : 0;
    record->sql_sysctrl_grp_auth = inGroup(names, groups[1]) ? 1 : 0;
    record->sql_sysmaint_grp_auth = inGroup(names, groups[2]) ? 1 : 0;
    return Outcome();
}

}  // namespace

}  // namespace kvt::app

extern "C" KVT_EXPORT int sqluadau(struct sql_authorizations* authorizations, struct sqlca* ca) {
    return kvt::app::report(ca, [&] { return kvt::app::authorities(authorizations); });
}
