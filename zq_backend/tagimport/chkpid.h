// Commit checkpoint numbers: the n of ":COMMIT.CHKPID(n)", and the number a
// restarted import resumes after. Full 64-bit width, never negative.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

using Chkpid = std::uint64_t;

// The number that text writes in decimal: digits only, at least one, no
// sign, no blanks, within Chkpid's range; nothing otherwise.
std::optional<Chkpid> parseChkpid(std::u16string_view text);
