#include "exitstatus.h"

#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "exitline.h"
#include "zqcodes.h"

namespace {

struct Entry {
    int code;
    int status;
};
// Codes with a status of their own; every other code but 0 is a failure.
constexpr Entry kTable[] = {
    {0, kExitSuccess},
    {zqcode::kUsage, kExitUsage},
    {zqcode::kNotService, kExitNotService},
};

// Writes "<program><text>\n" to standard error in one write, unbuffered and
// without allocating, so that it works when memory is exhausted too.
void writeProgramLine(std::string_view text) {
    char line[512];
    const std::string_view program = program_invocation_short_name;
    const std::size_t n = std::min(program.size(), sizeof line - text.size() - 1);
    std::memcpy(line, program.data(), n);
    std::memcpy(line + n, text.data(), text.size());
    line[n + text.size()] = '\n';
    for (const char* p = line, *end = line + n + text.size() + 1; p < end;) {
        const ssize_t written = write(STDERR_FILENO, p, static_cast<std::size_t>(end - p));
        if (written <= 0 && errno != EINTR) break;
        if (written > 0) p += written;
    }
}

constexpr int kMaxExitFlushes = 8;
std::atomic<void (*)()> exitFlushes[kMaxExitFlushes] = {};
std::atomic<int> exitFlushCount{0};
std::atomic<bool> exitFlushesRun{false};

}  // namespace

int exitStatusFor(int code) {
    for (const Entry& e : kTable)
        if (e.code == code) return e.status;
    return kExitFailure;
}

void addExitFlush(void (*flush)()) {
    const int slot = exitFlushCount.fetch_add(1);
    if (slot < kMaxExitFlushes) exitFlushes[slot].store(flush);
}

void exitWithCode(int code) {
    // Once per end: a flush that itself ends the program does not run them again.
    if (!exitFlushesRun.exchange(true)) {
        const int count = std::min(exitFlushCount.load(), kMaxExitFlushes);
        for (int i = 0; i < count; ++i)
            if (void (*flush)() = exitFlushes[i].load()) flush();
    }
    std::cout.flush();
    std::fflush(nullptr);
    if (code != 0) kvt::writeExitCodeLine(program_invocation_short_name, code);
    _exit(exitStatusFor(code));
}

void endOutOfMemory() {
    writeProgramLine(": out of memory");
    exitWithCode(zqcode::kOutOfMemory);
}

namespace {
// From the moment basert is loaded, a failed new ends the program.
const struct OutOfMemoryHandler {
    OutOfMemoryHandler() { std::set_new_handler(endOutOfMemory); }
} outOfMemoryHandler;
}  // namespace

bool lastExitCode(std::string_view errorText, int& code) { return kvt::lastExitCode(errorText, code); }
