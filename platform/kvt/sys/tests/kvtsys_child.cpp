// The helper program of the layer's process tests: runs one scenario in the
// folder given, so that a test can end it at a kill point or start a peer.
//
//   kvtsys_child <folder> alloc                  exit 0 when a block comes, 3 when not
//   kvtsys_child <folder> killpoint <name> <n>   n passes, a file "pass<i>" before each
//   kvtsys_child <folder> safewrite <file> <text> exit 0 when written, 4 for a full disk
//   kvtsys_child <folder> pipewrite <name> <bytes> writes the bytes i % 251 into the named pipe
//   kvtsys_child <folder> pregset <name> <value>  sets the variable in the current instance's profile
//   kvtsys_child <folder> nlckappend <file> <tag> <n> <rotate>
//                                                appends n lines "<tag> <i>" under the file's named
//                                                lock; with rotate 1 it renames the file away to
//                                                "<file>.<tag>.<i>" and re-creates it after every tenth
//   kvtsys_child <folder> loadmodule <name>      exit 0 when the library loads, 5 when it is not found
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kvtfault.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlopipe.h"
#include "sqlomem.h"
#include "sqlomod.h"
#include "sqlonlck.h"
#include "sqlopreg.h"

namespace {

int allocate() {
    void* block = nullptr;
    int rc = sqlogmblk(nullptr, 16, 0, &block);
    if (rc == 0) return sqlofmblkEx(block) == 0 ? 0 : 2;
    return rc == SQLO_NO_MEMORY ? 3 : 2;
}

int passKillPoint(const std::string& name, int passes) {
    for (int i = 1; i <= passes; ++i) {
        if (std::FILE* f = std::fopen(("pass" + std::to_string(i)).c_str(), "w")) std::fclose(f);
        KVT_KILLPOINT(name.c_str());
    }
    return 0;
}

int safeWrite(const std::string& file, const std::string& text) {
    int rc = kvtSafeWrite(file.c_str(), text.data(), text.size(), 0600);
    return rc == 0 ? 0 : rc == SQLO_DEVICE_FULL ? 4 : 2;
}

int pipeWrite(const char* name, size_t bytes) {
    SQLO_NPHANDLE pipe = nullptr;
    if (sqloOpenNamedPipe(name, 0, &pipe) != 0) return 2;
    std::vector<unsigned char> piece(65536);
    int rc = 0;
    for (size_t sent = 0; sent < bytes && rc == 0;) {
        size_t n = std::min(piece.size(), bytes - sent);
        for (size_t i = 0; i < n; ++i) piece[i] = static_cast<unsigned char>((sent + i) % 251);
        rc = sqloWriteNamedPipe(pipe, piece.data(), n, nullptr);
        sent += n;
    }
    return sqloCloseNamedPipe(pipe) == 0 && rc == 0 ? 0 : 2;
}

int profileSet(const char* name, const char* value) {
    SQLO_PREG_HANDLE registry = nullptr;
    if (sqloPRegMachineOpen(0, &registry) != 0) return 2;
    int rc = sqloPRegSetValue(registry, SQLO_PREG_INSTANCE, nullptr, name, value);
    return sqloPRegMachineClose(registry) == 0 && rc == 0 ? 0 : 2;
}

// One line appended under the named lock, through a descriptor opened for
// it alone: the file may have been renamed and re-created since.
int appendLine(const std::string& file, const std::string& line) {
    int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 2;
    bool whole = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return close(fd) == 0 && whole ? 0 : 2;
}

int namedLockAppend(const std::string& file, const std::string& tag, int lines, bool rotate) {
    SQLO_NLCK lock;
    if (sqloNLCKInit(&lock, file.c_str()) != 0) return 2;
    int rc = 0;
    for (int i = 1; i <= lines && rc == 0; ++i) {
        if (sqloNLCKLock(&lock, SQLO_NLCK_NO_LIMIT) != 0) return 2;
        rc = appendLine(file, tag + " " + std::to_string(i) + "\n");
        if (rc == 0 && rotate && i % 10 == 0) {
            std::string away = file + "." + tag + "." + std::to_string(i);
            if (rename(file.c_str(), away.c_str()) != 0) rc = 2;
            int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || close(fd) != 0) rc = 2;
        }
        if (sqloNLCKUnlock(&lock) != 0) rc = 2;
    }
    return sqloNLCKTerm(&lock) == 0 ? rc : 2;
}

int loadModule(const char* name) {
    SQLO_MODULE module{};
    std::snprintf(module.name, sizeof module.name, "%s", name);
    int rc = sqloLoadModule(&module, nullptr, 0);
    if (rc == 0) return sqloUnloadModule(&module) == 0 ? 0 : 2;
    return rc == SQLO_NOT_FOUND ? 5 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || chdir(argv[1]) != 0) return 1;
    std::string command = argv[2];
    if (command == "alloc") return allocate();
    if (command == "killpoint" && argc == 5) return passKillPoint(argv[3], std::atoi(argv[4]));
    if (command == "safewrite" && argc == 5) return safeWrite(argv[3], argv[4]);
    if (command == "pipewrite" && argc == 5) return pipeWrite(argv[3], std::strtoul(argv[4], nullptr, 10));
    if (command == "pregset" && argc == 5) return profileSet(argv[3], argv[4]);
    if (command == "nlckappend" && argc == 7)
        return namedLockAppend(argv[3], argv[4], std::atoi(argv[5]), std::string(argv[6]) == "1");
    if (command == "loadmodule" && argc == 4) return loadModule(argv[3]);
    return 1;
}
