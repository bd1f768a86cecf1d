/* A full disk for the logger's tests, loaded into hublogger with LD_PRELOAD:
 * while the file named by ZQ_ENOSPC_FLAG exists, writes and flushes to files
 * whose path begins with ZQ_ENOSPC_UNDER fail with ENOSPC. Everything else
 * goes to the C library untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* True when the descriptor's file lies under the folder and the flag is set. */
static int diskFull(int fd) {
    const char* under = getenv("ZQ_ENOSPC_UNDER");
    const char* flag = getenv("ZQ_ENOSPC_FLAG");
    if (!under || !*under || !flag || access(flag, F_OK) != 0) return 0;
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) return 0;
    path[length] = '\0';
    return strncmp(path, under, strlen(under)) == 0;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buffer, size_t count) {
    if (diskFull(fd)) return errno = ENOSPC, -1;
    return NEXT(write)(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (diskFull(fd)) return errno = ENOSPC, -1;
    return NEXT(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    if (diskFull(fd)) return errno = ENOSPC, -1;
    return NEXT(pwrite64)(fd, buffer, count, offset);
}

int fsync(int fd) {
    if (diskFull(fd)) return errno = ENOSPC, -1;
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    if (diskFull(fd)) return errno = ENOSPC, -1;
    return NEXT(fdatasync)(fd);
}
