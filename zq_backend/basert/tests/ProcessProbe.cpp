// A child program for the process tests: reports on standard output who it
// runs as, its arguments, its session, one environment variable and the
// descriptors it inherited above 2, then "ready". With --wait as its first
// argument it then waits until it is killed; with --until-usr1 it waits for
// SIGUSR1 and then exits with status 0.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
volatile sig_atomic_t g_released = 0;
void release(int) { g_released = 1; }
}  // namespace

int main(int argc, char** argv) {
    // Set before "ready", so a signal sent after it is never lost.
    if (argc > 1 && std::strcmp(argv[1], "--until-usr1") == 0) {
        struct sigaction act {};
        act.sa_handler = release;
        sigaction(SIGUSR1, &act, nullptr);
    }
    std::printf("pid %d\n", static_cast<int>(getpid()));
    std::printf("uid %u\ngid %u\n", getuid(), getgid());
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
    groups.resize(static_cast<std::size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
    std::string list;
    for (gid_t g : groups) {
        if (!list.empty()) list += ',';
        list += std::to_string(g);
    }
    std::printf("groups %s\n", list.c_str());
    std::printf("session %d\n", getsid(0) == getpid() ? 1 : 0);
    const char* mark = std::getenv("ZQ_PROBE_MARK");
    std::printf("mark %s\n", mark ? mark : "");
    for (int i = 1; i < argc; ++i) std::printf("arg %s\n", argv[i]);
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(dir)) std::printf("fd %d\n", fd);
        }
        closedir(dir);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "--wait") == 0)
        for (;;) pause();
    if (argc > 1 && std::strcmp(argv[1], "--until-usr1") == 0)
        while (!g_released) pause();
    return 0;
}
