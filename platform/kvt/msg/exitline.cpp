#include "exitline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace kvt {

namespace {

constexpr std::string_view kMarker = ": exit code ";

// Appends text to the line at end, cut at last; returns the new end.
char* append(char* end, char* last, std::string_view text) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(last - end));
    std::memcpy(end, text.data(), n);
    return end + n;
}

}  // namespace

void writeExitCodeLine(std::string_view program, int code) {
    char line[512];
    char* const last = line + sizeof line - 16;  // room for the code and the line end
    char* end = append(line, last, program);
    end = append(end, last, kMarker);
    end = std::to_chars(end, line + sizeof line - 1, code).ptr;
    *end++ = '\n';
    for (const char* p = line; p < end;) {
        const ssize_t n = write(STDERR_FILENO, p, static_cast<std::size_t>(end - p));
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) p += n;
    }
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

}  // namespace kvt
