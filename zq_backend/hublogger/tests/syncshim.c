/* The logger's flushes counted, loaded into hublogger with LD_PRELOAD: each
 * fsync or fdatasync of the file named by ZQ_SYNC_FILE appends one line to
 * the file named by ZQ_SYNC_COUNT. Everything else goes to the C library
 * untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* Counts the flush when the descriptor is the watched file. */
static void count(int fd) {
    const char* watched = getenv("ZQ_SYNC_FILE");
    const char* counter = getenv("ZQ_SYNC_COUNT");
    if (!watched || !*watched || !counter || !*counter) return;
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) return;
    path[length] = '\0';
    if (strcmp(path, watched) != 0) return;
    const int out = open(counter, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0) return;
    (void)!write(out, "sync\n", 5);
    close(out);
}

int fsync(int fd) {
    count(fd);
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    count(fd);
    return NEXT(fdatasync)(fd);
}
