// The file transfer command of the coordinator's user exit tests, called as
// a load calls it: DIRECTORY HOST PIPE COUNT NAME...; copies the i-th
// NAME's bytes into the FIFO PIPE.00i. HOST a number: the exit code after
// the copy; "never": it exits 5 without opening a pipe; "hold": its process
// id into DIRECTORY/uxload.pid, then a line into PIPE.000 every 10 ms until
// it is ended.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int copy(const char* from, const std::string& to) {
    const int in = open(from, O_RDONLY);
    if (in < 0) return 90;
    const int out = open(to.c_str(), O_WRONLY);
    if (out < 0) return 91;
    char buffer[65536];
    int rc = 0;
    for (ssize_t n; rc == 0 && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) rc = 92;
        for (ssize_t at = 0; rc == 0 && at < n;) {
            const ssize_t w = write(out, buffer + at, size_t(n - at));
            if (w <= 0) rc = 93;
            else at += w;
        }
    }
    close(in);
    close(out);
    return rc;
}

// The pid file is renamed into place, so a reader never sees half of it.
int hold(const std::string& directory, const std::string& pipe) {
    const std::string pidFile = directory + "/uxload.pid", temporary = pidFile + ".part";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return 94;
    std::fprintf(f, "%d\n", int(getpid()));
    std::fclose(f);
    if (std::rename(temporary.c_str(), pidFile.c_str()) != 0) return 95;
    const int out = open((pipe + ".000").c_str(), O_WRONLY);
    if (out < 0) return 96;
    const char line[] = "1,\"held\",\"x\"\n";
    while (write(out, line, sizeof line - 1) == ssize_t(sizeof line - 1)) usleep(10000);
    return 97;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 99;
    const std::string host = argv[2];
    if (host == "never") return 5;
    if (host == "hold") return hold(argv[1], argv[3]);
    const int count = std::atoi(argv[4]);
    if (count != argc - 5) return 98;
    for (int i = 0; i < count; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", i);
        if (const int rc = copy(argv[5 + i], argv[3] + std::string(suffix))) return rc;
    }
    return host.find_first_not_of("0123456789") == std::string::npos ? std::atoi(host.c_str()) : 0;
}
