// Log-on as another user, in place of the operating system's log-on call:
// the password is checked through PAM (authentication and account checks),
// and the account's ids are looked up for a child that is to run under it.
// The password is never written anywhere; the caller's copies are its own.
//
// PAM service: $ZQ_PAM_SERVICE, else "login".
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace win {

// The account a child runs under after a log-on.
struct LogonToken {
    std::string user;  // the account's name, as PAM settled it
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary groups, the primary one included
};

// Logs user on (in domain, when not empty: "domain\user") with password.
// Returns 0 and fills token; else EACCES (password or account refused),
// ENOENT (no such account), ENOMEM, or EIO (PAM itself failed); reason then
// holds PAM's text.
int logonUser(const std::string& user, const std::string& domain, const std::string& password,
              LogonToken& token, std::string& reason);

// Whether this process may start a child under another account: it runs as
// root or holds both CAP_SETUID and CAP_SETGID.
bool canChangeUser();

}  // namespace win
