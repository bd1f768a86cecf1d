#include "exitstatus.h"

#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "zqcodes.h"

namespace {

constexpr std::string_view kMarker = ": exit code ";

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

// Appends text to the line at end, cut at its last byte; returns the new end.
char* append(char* end, char* last, std::string_view text) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(last - end));
    std::memcpy(end, text.data(), n);
    return end + n;
}

// Writes "<program><text>\n" to standard error in one write, unbuffered and
// without allocating, so that it works when memory is exhausted too.
void writeProgramLine(std::string_view text) {
    char line[512];
    char* const last = line + sizeof line - 1;  // room for the line end
    char* end = append(line, last, program_invocation_short_name);
    end = append(end, last, text);
    *end++ = '\n';
    for (const char* p = line; p < end;) {
        const ssize_t n = write(STDERR_FILENO, p, static_cast<std::size_t>(end - p));
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) p += n;
    }
}

}  // namespace

int exitStatusFor(int code) {
    for (const Entry& e : kTable)
        if (e.code == code) return e.status;
    return kExitFailure;
}

void exitWithCode(int code) {
    std::cout.flush();
    std::fflush(nullptr);
    if (code != 0) {
        char text[64];
        char* end = append(text, text + sizeof text, kMarker);
        end = std::to_chars(end, text + sizeof text, code).ptr;
        writeProgramLine(std::string_view(text, static_cast<std::size_t>(end - text)));
    }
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

bool lastExitCode(std::string_view errorText, int& code) {
    bool found = false;
    while (!errorText.empty()) {
        const std::size_t end = errorText.find('\n');
        const std::string_view line = errorText.substr(0, end);
        errorText = end == std::string_view::npos ? std::string_view() : errorText.substr(end + 1);
        const std::size_t at = line.rfind(kMarker);
        if (at == std::string_view::npos) continue;
        const std::string_view digits = line.substr(at + kMarker.size());
        int value = 0;
        const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && rest == digits.data() + digits.size()) {
            code = value;
            found = true;
        }
    }
    return found;
}
