// A library that leaves a marker when a process loads it: its constructor
// appends the process's id to the file that CFGA_MARKER_FILE names. The
// import tests put it where a folder that a profile names would make a
// process of the instance load it from.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

__attribute__((constructor)) static void leaveMarker() {
    const char* file = getenv("CFGA_MARKER_FILE");
    if (!file) return;
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = "loaded by " + std::to_string(getpid()) + "\n";
    (void)!write(fd, line.data(), line.size());
    close(fd);
}
