#include "profilefile.h"

#include <fstream>
#include <iterator>

namespace kvt {

ProfileEntries parseProfile(std::string_view text) {
    ProfileEntries entries;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        size_t equals = line.find('=');
        if (equals == 0 || equals == std::string_view::npos) continue;
        entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return entries;
}

ProfileEntries readProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return parseProfile(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

std::optional<std::string> profileValue(const ProfileEntries& entries, std::string_view name) {
    for (const auto& [entryName, value] : entries)
        if (entryName == name) return value;
    return std::nullopt;
}

std::string renderProfile(const ProfileEntries& entries) {
    std::string text;
    for (const auto& [name, value] : entries) text += name + "=" + value + "\n";
    return text;
}

}  // namespace kvt
