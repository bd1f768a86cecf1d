// Test support: whether another account can run a program of the build. It
// cannot when the checkout lies in a folder private to this account (a
// mktemp -d folder, a home folder of mode 0700); tests that start a build
// program under another account skip then and say why. POSIX only.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zqtest {

// Whether `program` is executable by the account, its whole path
// traversed: asked in a child that has become that account. Needs the
// privilege to change user; false without it.
inline bool runnableBy(uid_t uid, gid_t gid, const std::string& program) {
    const char* path = program.c_str();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit.
        if (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
        _exit(access(path, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zqtest
