// The helper program of the layer's process tests: runs one scenario in the
// folder given, so that a test can end it at a kill point or start a peer.
//
//   kvtsys_child <folder> alloc                  exit 0 when a block comes, 3 when not
//   kvtsys_child <folder> killpoint <name> <n>   n passes, a file "pass<i>" before each
//   kvtsys_child <folder> safewrite <file> <text> exit 0 when written, 4 for a full disk
//   kvtsys_child <folder> pipewrite <name> <bytes> writes the bytes i % 251 into the named pipe
//   kvtsys_child <folder> pregset <name> <value>  sets the variable in the current instance's profile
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || chdir(argv[1]) != 0) return 1;
    std::string command = argv[2];
    if (command == "alloc") return allocate();
    if (command == "killpoint" && argc == 5) return passKillPoint(argv[3], std::atoi(argv[4]));
    if (command == "safewrite" && argc == 5) return safeWrite(argv[3], argv[4]);
    if (command == "pipewrite" && argc == 5) return pipeWrite(argv[3], std::strtoul(argv[4], nullptr, 10));
    if (command == "pregset" && argc == 5) return profileSet(argv[3], argv[4]);
    return 1;
}
