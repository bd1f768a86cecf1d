#include "recordtext.h"

#include <algorithm>
#include <cstring>

namespace kvt::app {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '@' || c == '#' || c == '$' || c == '_'; }

}  // namespace

std::optional<std::string> directoryName(const char* text) {
    if (!text) return std::nullopt;
    const size_t length = strnlen(text, kNameWidth + 1);
    if (length == 0 || length > kNameWidth || isDigit(text[0])) return std::nullopt;
    std::string name(text, length);
    if (!std::all_of(name.begin(), name.end(), isNameCharacter)) return std::nullopt;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::optional<std::string> boundedText(const char* text, size_t limit) {
    if (!text) return std::string();
    const size_t length = strnlen(text, limit + 1);
    if (length > limit) return std::nullopt;
    return std::string(text, length);
}

std::optional<std::string> fieldText(const char* field, size_t width) {
    const size_t length = strnlen(field, width);
    if (length == width) return std::nullopt;
    return std::string(field, length);
}

void putPadded(char* field, size_t width, std::string_view text) {
    const size_t length = std::min(width, text.size());
    std::memcpy(field, text.data(), length);
    std::memset(field + length, ' ', width - length);
}

void putTerminated(char* field, size_t width, std::string_view text) {
    const size_t length = std::min(width, text.size());
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, width - length);
}

std::string paddedText(const char* field, size_t width) {
    std::string text(field, strnlen(field, width));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace kvt::app
