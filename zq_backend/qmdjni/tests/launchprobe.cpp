// The program that QMDApp.launch's tests start. Arguments, in any order:
//   --report PATH   writes what it found: whether standard input is at its
//                   end ("stdin=eof"), its open descriptors ("fds=0 1 2")
//                   and each argument it got ("arg=...")
//   --out N, --err N   writes N bytes to standard output, standard error
//   --linger MS     leaves a process that holds standard output open for MS
//                   milliseconds after this one ends
//   --signal S      ends by the signal S
//   --exit N        ends with the status N (the default 0)
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string standardInput() {
    char c;
    const ssize_t n = read(0, &c, 1);
    return n == 0 ? "eof" : n > 0 ? "data" : "error";
}

// The open descriptors, but the one that lists them.
std::string openDescriptors() {
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return "?";
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        list += (list.empty() ? "" : " ") + std::string(entry->d_name);
    }
    closedir(dir);
    return list;
}

void writeBytes(int fd, long count) {
    std::vector<char> block(64 * 1024, 'x');
    while (count > 0) {
        const ssize_t n = write(fd, block.data(), static_cast<std::size_t>(std::min<long>(count, block.size())));
        if (n <= 0) std::exit(90);
        count -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string input = standardInput();
    const std::string fds = openDescriptors();
    int status = 0, signalNumber = 0;
    long lingerMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--report") {
            FILE* report = std::fopen(value, "w");
            if (!report) return 91;
            std::fprintf(report, "stdin=%s\nfds=%s\n", input.c_str(), fds.c_str());
            for (int a = 1; a < argc; ++a) std::fprintf(report, "arg=%s\n", argv[a]);
            std::fclose(report);
        } else if (option == "--out") {
            writeBytes(1, std::atol(value));
        } else if (option == "--err") {
            writeBytes(2, std::atol(value));
        } else if (option == "--linger") {
            lingerMs = std::atol(value);
        } else if (option == "--signal") {
            signalNumber = std::atoi(value);
        } else if (option == "--exit") {
            status = std::atoi(value);
        }
    }
    if (lingerMs > 0 && fork() == 0) {
        usleep(static_cast<useconds_t>(lingerMs * 1000));
        _exit(0);
    }
    if (signalNumber) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
    return status;
}
