// The file transfer command of the user exit tests: writes into its pipe
// and exits with the code it was given.
//   uxtransfer copy PIPE CODE SOURCE   the source file's bytes, once
//   uxtransfer echo PIPE CODE ARG...   each further argument, ended by a zero
//   uxtransfer hold PIPE PIDFILE       its process id into PIDFILE, then
//                                      a line into the pipe every 10 ms until
//                                      it is ended
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int copy(int out, const char* source) {
    const int in = open(source, O_RDONLY);
    if (in < 0) return 90;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0 || !writeAll(out, buffer, size_t(n))) return 91;
    }
}

int hold(int out, const char* pidFile) {
    const std::string temporary = std::string(pidFile) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return 92;
    std::fprintf(f, "%d\n", int(getpid()));
    std::fclose(f);
    if (std::rename(temporary.c_str(), pidFile) != 0) return 93;
    const char line[] = "1,\"held\"\n";
    for (;;) {
        if (!writeAll(out, line, sizeof line - 1)) return 94;
        usleep(10000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 99;
    const std::string mode = argv[1];
    const int out = open(argv[2], O_WRONLY);
    if (out < 0) return 98;
    int rc = 0;
    if (mode == "copy") rc = argc < 5 ? 99 : copy(out, argv[4]);
    else if (mode == "echo")
        for (int i = 4; i < argc && rc == 0; ++i) rc = writeAll(out, argv[i], std::strlen(argv[i]) + 1) ? 0 : 95;
    else if (mode == "hold") rc = hold(out, argv[3]);
    else rc = 97;
    close(out);
    return rc != 0 ? rc : std::atoi(argv[3]);
}
