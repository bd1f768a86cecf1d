// A PAM service of a test's own for a child process that logs its callers
// on (win::logonUser): pam_wrapper's pam_matrix with a password file of the
// test's accounts, and, for accounts the system does not have, nss_wrapper
// with those accounts under this process's user and group ids. The child
// gets the wrappers through environment(). The including program defines
// PAM_WRAPPER_LIBRARY and PAM_WRAPPER_MODULE_DIR, and NSS_WRAPPER_LIBRARY
// when it makes accounts.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"

namespace zqtest {

struct PamTestAccount {
    std::string user, password;
    bool made = false;  // an account of the test's own (nss_wrapper)
};

class PamTestService {
public:
    explicit PamTestService(const std::vector<PamTestAccount>& accounts) {
        std::string passdb, passwdFile, groupFile;
        // The process's own account first: a look-up of its id still finds it.
        if (const passwd* me = getpwuid(geteuid()))
            passwdFile = std::string(me->pw_name) + ":x:" + ids() + ":" + me->pw_gecos + ":" + me->pw_dir + ":" +
                         me->pw_shell + "\n";
        groupFile = "zqtest:x:" + std::to_string(getegid()) + ":\n";
        bool made = false;
        for (const PamTestAccount& a : accounts) {
            passdb += a.user + ":" + a.password + ":" + kService + "\n";
            if (a.made) passwdFile += a.user + ":x:" + ids() + ":Test:/nonexistent:/bin/false\n";
            made = made || a.made;
        }
        const std::string module =
            std::string(PAM_WRAPPER_MODULE_DIR) + "/pam_matrix.so passdb=" + scratch_.write("passdb", passdb);
        scratch_.folder("pam");
        scratch_.write(std::string("pam/") + kService, "auth required " + module + "\naccount required " + module + "\n");
        std::string preload = PAM_WRAPPER_LIBRARY;
        environment_ = {{"PAM_WRAPPER", "1"},
                        {"PAM_WRAPPER_SERVICE_DIR", scratch_.file("pam")},
                        {"ZQ_PAM_SERVICE", kService},
                        // the wrappers' deep binding and the sanitizers' interception exclude each other
                        {"UID_WRAPPER_DISABLE_DEEPBIND", "1"},
                        {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
#ifdef NSS_WRAPPER_LIBRARY
        if (made) {
            preload = std::string(NSS_WRAPPER_LIBRARY) + ":" + preload;
            environment_.insert(environment_.end(), {{"NSS_WRAPPER_PASSWD", scratch_.write("passwd", passwdFile)},
                                                     {"NSS_WRAPPER_GROUP", scratch_.write("group", groupFile)},
                                                     {"NSS_WRAPPER_DISABLE_DEEPBIND", "1"}});
        }
#else
        (void)made;
#endif
        environment_.insert(environment_.begin(), {"LD_PRELOAD", preload});
    }
    PamTestService(const PamTestService&) = delete;
    PamTestService& operator=(const PamTestService&) = delete;

    const std::vector<std::pair<std::string, std::string>>& environment() const { return environment_; }

private:
    static constexpr const char* kService = "kvttest";
    static std::string ids() { return std::to_string(geteuid()) + ":" + std::to_string(getegid()); }

    ScratchFolder scratch_{"pamtest"};
    std::vector<std::pair<std::string, std::string>> environment_;
};

}  // namespace zqtest
