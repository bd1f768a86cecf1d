// kvtcmd: the command window. It adds its record {its pid, its pid} to the
// window file KVTCLP.DAT of the queues' run folder (0600, written under the
// file's lock), runs a program with the layer's variable 41 (the window's
// process id) set in its environment, the command lines started from it
// finding their back end by that id, and removes its record when the
// program ends. The program is its arguments, else $SHELL (else /bin/sh).
// Its exit status is the program's.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clprecords.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqloenv.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqloproc.h"
#include "sqlotime.h"

namespace {

constexpr int kLockTries = 2000;  // 1 ms apart

std::string windowFile() {
    char folder[SQLO_PATH_SIZE] = {};
    if (kvtQueueRunFolder(folder, sizeof folder) != 0) return "";
    return std::string(folder) + "/KVTCLP.DAT";
}

// The window file, open and locked; -1 when it cannot be had.
SQLO_FHANDLE openLocked(const std::string& name) {
    if (name.empty()) return -1;
    SQLO_FHANDLE handle = -1;
    const int rc = sqloopenp(name.c_str(), SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_CREATE | SQLO_OPEN_KEEP,
                             0600, &handle);
    if (rc != 0 && rc != static_cast<int>(SQLO_FILE_EXISTED)) return -1;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (sqloflock(handle, 1, 0) == 0) return handle;
        sqlorest(1);
    }
    sqloclose(handle);
    return -1;
}

void unlock(SQLO_FHANDLE handle) {
    sqloflock(handle, 3, 0);
    sqloclose(handle);
}

std::vector<uint8_t> record(uint32_t pid) {
    std::vector<uint8_t> r(CLP_CMDWIN_SIZE);
    kvtPut32(r.data(), r.size(), CLPF_cmdwin_value, pid);
    kvtPut32(r.data(), r.size(), CLPF_cmdwin_key, pid);
    return r;
}

bool addRecord(const std::string& name, uint32_t pid) {
    const SQLO_FHANDLE handle = openLocked(name);
    if (handle < 0) return false;
    const std::vector<uint8_t> r = record(pid);
    size_t written = 0;
    const bool ok = sqlochgfileptr(handle, 0, 0, 2, nullptr) == 0 && sqlowrite(handle, r.data(), r.size(), &written) == 0;
    unlock(handle);
    return ok;
}

// Rewrites the file without this window's records.
void removeRecord(const std::string& name, uint32_t pid) {
    const SQLO_FHANDLE handle = openLocked(name);
    if (handle < 0) return;
    std::vector<uint8_t> kept;
    uint8_t r[CLP_CMDWIN_SIZE];
    size_t count = 0;
    while (sqloread(handle, r, sizeof r, &count) == 0 && count == sizeof r) {
        uint32_t key = 0;
        kvtGet32(r, sizeof r, CLPF_cmdwin_key, &key);
        if (key != pid) kept.insert(kept.end(), r, r + sizeof r);
    }
    size_t written = 0;
    if (sqlonewsize(handle, 0, 0) == 0 && sqlochgfileptr(handle, 0, 0, 0, nullptr) == 0 && !kept.empty())
        sqlowrite(handle, kept.data(), kept.size(), &written);
    unlock(handle);
}

// The argument block of the program: its words, each ended by a zero, and
// an empty one at the end.
std::string argumentBlock(int argc, char** argv, std::string& program) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    if (words.empty()) {
        const char* shell = std::getenv("SHELL");
        words.push_back(shell && *shell ? shell : "/bin/sh");
    }
    program = words[0];
    std::string block;
    for (const std::string& w : words) block += w + std::string(1, '\0');
    return block + std::string(1, '\0');
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t pid = static_cast<uint32_t>(getpid());
    const std::string name = windowFile();
    if (!addRecord(name, pid)) {
        std::fprintf(stderr, "kvtcmd: the window file %s cannot be written\n", name.c_str());
        return 2;
    }
    setenv(sqloGetEnvName(SQLO_ENV_COMMAND_WINDOW_PID), std::to_string(pid).c_str(), 1);
    // The program gets a terminal's interrupt; the window outlives it.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    std::string program;
    const std::string block = argumentBlock(argc, argv, program);
    SQLO_RESULTCODES result{};
    SQLO_PROCESS_ID child = 0;
    int status = 127;
    if (sqloexec2(program.c_str(), block.data(), nullptr, SQLO_EXEC_FOREGROUND, 255, &result, &child, 0) == 0 &&
        sqlowchd(child, &result) == 0) {
        status = result.exitCode;
    } else {
        std::fprintf(stderr, "kvtcmd: %s cannot be started\n", program.c_str());
    }
    removeRecord(name, pid);
    return status;
}
