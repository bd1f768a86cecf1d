#include "launch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "childprocess.h"
#include "utf8.h"

namespace qmdjni {

namespace {

// How often the wait looks whether the child has ended while its pipe stays
// open: a program that leaves a process of its own holding the pipe ends
// the wait when it ends, not when that process does.
constexpr int kEndCheckMs = 100;
constexpr int kPipeBytes = 1 << 20;

struct Pipe {
    int fds[2] = {-1, -1};
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void closeEnd(int i) {
        close(fds[i]);
        fds[i] = -1;
    }
};

// The wait status as launch reports it.
int statusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

enum class Drained { Empty, End };

// Reads and discards what the pipe holds: Empty when it holds no more for
// now, End at its end (every writer gone) or when it fails. The bytes go
// to /dev/null by splice where the system takes it (no copy through this
// process), else through a buffer.
Drained discard(int fd, int devNull) {
    char buffer[64 * 1024];
    bool splicing = devNull >= 0;
    for (;;) {
        const ssize_t n = splicing ? splice(fd, nullptr, devNull, nullptr, 1 << 20, SPLICE_F_NONBLOCK)
                                   : read(fd, buffer, sizeof buffer);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && splicing && errno == EINVAL) {
            splicing = false;
            continue;
        }
        return n < 0 && errno == EAGAIN ? Drained::Empty : Drained::End;
    }
}

// Reaps pid, without blocking unless asked; true once it is reaped, with
// its status (-1 for a wait that failed).
bool reaped(pid_t pid, bool block, int& result) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) return false;
    result = got < 0 ? -1 : statusOf(status);
    return true;
}

// Drains the pipe until its end or the child's, then reaps the child. A
// child that has ended has written all it will: what the pipe holds then
// is the last of it, even while a process the child left holds it open.
int drainAndWait(pid_t pid, int fd) {
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int result = -1;
    bool ended = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kEndCheckMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && discard(fd, devNull) == Drained::End) break;
        if ((ended = reaped(pid, false, result))) {
            (void)discard(fd, devNull);
            break;
        }
    }
    if (!ended) reaped(pid, true, result);
    if (devNull >= 0) close(devNull);
    return result;
}

}  // namespace

int launch(std::u16string_view commandLine) {
    if (commandLine.size() > kMaxCommandLine) return -1;
    std::vector<std::string> args;
    try {
        args = win::splitCommandLine(rw::utf16ToUtf8(commandLine));
    } catch (const std::bad_alloc&) {
        return ENOMEM;  // not 0, which would read as the program's success
    }
    Pipe pipe;
    // Only the caller's end reads without blocking: the child's writes block
    // as a program's standard output does.
    if (pipe2(pipe.fds, O_CLOEXEC) != 0 || fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK) != 0) return errno;
    // A larger pipe lets a program that writes much switch less often to
    // the drain; where the system refuses, the default size does.
    (void)fcntl(pipe.fds[0], F_SETPIPE_SZ, kPipeBytes);
    win::ChildOptions options;
    options.newSession = true;
    options.input = win::ChildStream::null();
    options.output = win::ChildStream::descriptor(pipe.fds[1]);
    options.error = win::ChildStream::descriptor(pipe.fds[1]);
    int error = 0;
    const pid_t pid = win::spawnChild(args, options, error);
    // The child has its copy; the end comes when the last writer goes.
    pipe.closeEnd(1);
    if (pid < 0) return error;
    return drainAndWait(pid, pipe.fds[0]);
}

}  // namespace qmdjni
