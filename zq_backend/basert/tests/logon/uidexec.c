/* Test aid preloaded behind uid_wrapper: uid_wrapper hands its faked ids on
 * to an exec'd program only as they stood at fork, so a child that changes
 * user between fork and exec would run as the old user. This hands the ids
 * as they stand at exec on instead, so the exec'd program sees the change. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <grp.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define MAX_GROUPS 64

static int isWrapperId(const char* entry) {
    return strncmp(entry, "UID_WRAPPER_INITIAL_", 20) == 0;
}

int execve(const char* path, char* const argv[], char* const envp[]) {
    int (*real)(const char*, char* const[], char* const[]) =
        (int (*)(const char*, char* const[], char* const[]))dlsym(RTLD_NEXT, "execve");
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid, groups[MAX_GROUPS];
    getresuid(&ruid, &euid, &suid);
    getresgid(&rgid, &egid, &sgid);
    int ngroups = getgroups(MAX_GROUPS, groups);
    if (ngroups < 0) ngroups = 0;

    static char ids[8][64];
    static char groupText[MAX_GROUPS * 12 + 32];
    snprintf(ids[0], sizeof ids[0], "UID_WRAPPER_INITIAL_RUID=%u", ruid);
    snprintf(ids[1], sizeof ids[1], "UID_WRAPPER_INITIAL_EUID=%u", euid);
    snprintf(ids[2], sizeof ids[2], "UID_WRAPPER_INITIAL_SUID=%u", suid);
    snprintf(ids[3], sizeof ids[3], "UID_WRAPPER_INITIAL_RGID=%u", rgid);
    snprintf(ids[4], sizeof ids[4], "UID_WRAPPER_INITIAL_EGID=%u", egid);
    snprintf(ids[5], sizeof ids[5], "UID_WRAPPER_INITIAL_SGID=%u", sgid);
    snprintf(ids[6], sizeof ids[6], "UID_WRAPPER_INITIAL_GROUPS_COUNT=%d", ngroups);
    size_t used = (size_t)snprintf(groupText, sizeof groupText, "UID_WRAPPER_INITIAL_GROUPS=");
    for (int i = 0; i < ngroups; ++i)
        used += (size_t)snprintf(groupText + used, sizeof groupText - used, "%s%u", i ? "," : "",
                                 groups[i]);

    static char* env[4096];
    size_t n = 0;
    for (size_t i = 0; envp[i] && n < 4096 - 9; ++i)
        if (!isWrapperId(envp[i])) env[n++] = envp[i];
    for (int i = 0; i < 7; ++i) env[n++] = ids[i];
    if (ngroups > 0) env[n++] = groupText;
    env[n] = NULL;
    return real(path, argv, env);
}
