// Texts that the control database can store as they are given: no zero
// unit (a driver ends the text there, so "anna" and "anna\0evil" would be
// one name) and no UTF-16 surrogate without its partner (each back end
// stores one differently, so the text would not read back as written).
// Setters and look-ups (every text parameter of a select) refuse any other
// text with the length code (3110) before any SQL.
#pragma once

#include <string_view>

namespace qmd {

bool isStorableText(std::u16string_view text);

}  // namespace qmd
