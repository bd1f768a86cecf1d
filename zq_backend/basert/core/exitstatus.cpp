#include "exitstatus.h"

#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr std::string_view kMarker = ": exit code ";

struct Entry {
    int code;
    int status;
};
// Codes with a status of their own; every other code but 0 is a failure.
constexpr Entry kTable[] = {
    {0, kExitSuccess},
    {5002, kExitUsage},
    {9171, kExitNotService},
};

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
        const std::string line =
            std::string(program_invocation_short_name) + std::string(kMarker) + std::to_string(code) + "\n";
        // Unbuffered, and whole or not at all as far as the system allows.
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
    }
    _exit(exitStatusFor(code));
}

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
