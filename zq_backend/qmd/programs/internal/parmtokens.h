// The parameter-token grammar of program instances: a token is an "&"
// followed by its token text, the characters up to the first stop
// character. Token names compare exactly (case counts); a name written
// with "PARENT." is a token text of its own, whose getter reads the parent
// step. These pure functions serve UDPInstance's substitution, its value
// getters and the notification program's parameter string.
#pragma once

#include <string_view>

#include "ZQSTRING.h"

namespace parmtokens {

// The number of characters of the token text at the start of text: up to
// the end, "=", ";", ",", a double or single quote, a line feed, ")" or
// the program's delimiter (only a one-character delimiter stops a token).
std::size_t tokenLength(std::u16string_view text, std::u16string_view delimiter);

// One of the 29 names that a notification's subject and message may use
// and that become "PARENT." tokens there.
bool isNotificationKeyword(std::u16string_view tok);

// The "PARENT." form: the token text begins with "PARENT".
bool isParentForm(std::u16string_view tok);

// text with a backslash before every double quote that has none directly
// before it.
ZQSTRING escapeDoubleQuotes(const ZQSTRING& text);

}  // namespace parmtokens
