// Accounts from the kernel's credentials and the user database.
#include "peeraccount.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace win {

namespace {

// The account of uid: its name and supplementary groups (the primary one
// included) when the user database knows it.
LogonToken accountOf(uid_t uid, gid_t gid) {
    LogonToken account;
    account.uid = uid;
    account.gid = gid;
    account.user = std::to_string(uid);
    account.groups = {gid};
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return account;
    account.user = entry.pw_name;
    int count = 16;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(entry.pw_name, gid, groups.data(), &count) < 0) {
        groups.resize(std::size_t(count));
        if (getgrouplist(entry.pw_name, gid, groups.data(), &count) < 0) return account;
    }
    groups.resize(std::size_t(count));
    account.groups = groups;
    return account;
}

}  // namespace

int peerAccount(int socket, LogonToken& account) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return errno;
    if (address.ss_family != AF_UNIX) return EINVAL;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return errno;
    if (credentials.pid == 0) return EINVAL;  // not connected
    account = accountOf(credentials.uid, credentials.gid);
    return 0;
}

LogonToken processAccount() { return accountOf(geteuid(), getegid()); }

int accountNamed(const std::string& user, LogonToken& account) {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return ENOENT;
    account = accountOf(entry.pw_uid, entry.pw_gid);
    return 0;
}

}  // namespace win
