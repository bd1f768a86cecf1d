#include "logon.h"

#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace win {

namespace {

constexpr int kCapSetgid = 6;  // capability numbers of linux/capability.h
constexpr int kCapSetuid = 7;

struct Answers {
    const std::string* user;
    const std::string* password;
};

// Frees the first n answers of a PAM conversation, wiping each.
void freeAnswers(pam_response* answers, int n) {
    for (int i = 0; i < n; ++i) {
        if (char* text = answers[i].resp) {
            explicit_bzero(text, std::strlen(text));
            std::free(text);
        }
    }
    std::free(answers);
}

// Answers PAM's prompts: the password where input is hidden, the user name
// where it is shown; informational messages need no answer.
int converse(int n, const pam_message** messages, pam_response** out, void* data) {
    const auto* answers = static_cast<const Answers*>(data);
    if (n <= 0) return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(n, sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < n; ++i) {
        const std::string* text = nullptr;
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF: text = answers->password; break;
            case PAM_PROMPT_ECHO_ON: text = answers->user; break;
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO: continue;
            default: freeAnswers(replies, i); return PAM_CONV_ERR;
        }
        replies[i].resp = strdup(text->c_str());
        if (!replies[i].resp) {
            freeAnswers(replies, i);
            return PAM_BUF_ERR;
        }
    }
    *out = replies;
    return PAM_SUCCESS;
}

int errorOfPam(int pamCode) {
    switch (pamCode) {
        case PAM_AUTH_ERR:
        case PAM_USER_UNKNOWN:
        case PAM_MAXTRIES:
        case PAM_CRED_INSUFFICIENT:
        case PAM_AUTHINFO_UNAVAIL:
        case PAM_ACCT_EXPIRED:
        case PAM_NEW_AUTHTOK_REQD:
        case PAM_PERM_DENIED: return EACCES;
        case PAM_BUF_ERR: return ENOMEM;
        default: return EIO;
    }
}

std::string pamService() {
    const char* env = std::getenv("ZQ_PAM_SERVICE");
    return env && *env ? env : "login";
}

// Checks the password and the account through PAM; on success name holds
// the user name that PAM settled on (a module may map it).
int checkWithPam(const std::string& user, const std::string& password, std::string& name,
                 std::string& reason) {
    Answers answers{&user, &password};
    const pam_conv conversation{&converse, &answers};
    pam_handle_t* pam = nullptr;
    int rc = pam_start(pamService().c_str(), user.c_str(), &conversation, &pam);
    if (rc != PAM_SUCCESS) {
        reason = "PAM could not start";
        return EIO;
    }
    rc = pam_authenticate(pam, PAM_SILENT);
    if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(pam, PAM_SILENT);
    if (rc == PAM_SUCCESS) {
        const void* item = nullptr;
        rc = pam_get_item(pam, PAM_USER, &item);
        if (rc == PAM_SUCCESS) name = item ? static_cast<const char*>(item) : user;
    }
    if (rc != PAM_SUCCESS) reason = pam_strerror(pam, rc);
    pam_end(pam, rc);
    return rc == PAM_SUCCESS ? 0 : errorOfPam(rc);
}

// Fills the account's ids and groups from the user database.
int lookUpAccount(LogonToken& token, std::string& reason) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc;
    while ((rc = getpwnam_r(token.user.c_str(), &entry, buffer.data(), buffer.size(), &found)) ==
           ERANGE)
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found) {
        reason = "no such account";
        return rc != 0 ? rc : ENOENT;
    }
    token.uid = entry.pw_uid;
    token.gid = entry.pw_gid;
    int count = 16;
    token.groups.resize(count);
    // A short list gives -1 and the number needed in count.
    while (getgrouplist(token.user.c_str(), token.gid, token.groups.data(), &count) < 0)
        token.groups.resize(std::max<std::size_t>(count, token.groups.size() * 2));
    token.groups.resize(count);
    return 0;
}

}  // namespace

int logonUser(const std::string& user, const std::string& domain, const std::string& password,
              LogonToken& token, std::string& reason) {
    const std::string account = domain.empty() ? user : domain + "\\" + user;
    token = LogonToken{};
    if (int rc = checkWithPam(account, password, token.user, reason); rc != 0) return rc;
    return lookUpAccount(token, reason);
}

bool canChangeUser() {
    if (geteuid() == 0) return true;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        constexpr std::string_view kEffective = "CapEff:";
        if (line.compare(0, kEffective.size(), kEffective) != 0) continue;
        const unsigned long long caps = std::strtoull(line.c_str() + kEffective.size(), nullptr, 16);
        const unsigned long long needed = (1ULL << kCapSetuid) | (1ULL << kCapSetgid);
        return (caps & needed) == needed;
    }
    return false;
}

}  // namespace win
