// The text of a profile registry file: one variable a line, "NAME=value",
// in the order they were set. Lines without '=' are kept by nobody: a reader
// skips them and a writer drops them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt {

using ProfileEntries = std::vector<std::pair<std::string, std::string>>;

// The variables of a file's text.
ProfileEntries parseProfile(std::string_view text);

// The variables of the file at `path`; none when it does not exist or cannot be read.
ProfileEntries readProfile(const std::string& path);

// The value of `name`, when the entries hold it.
std::optional<std::string> profileValue(const ProfileEntries& entries, std::string_view name);

// The file's text for `entries`.
std::string renderProfile(const ProfileEntries& entries);

}  // namespace kvt
