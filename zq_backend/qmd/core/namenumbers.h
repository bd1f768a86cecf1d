// How default names are numbered, "<before><n><after>": the names that could
// collide are fetched with a bound LIKE pattern of their exact beginning and
// their numbers read here, so that "%" and "_" in a name are plain
// characters and a name whose number is not a number is simply no candidate.
#pragma once

#include <string>

#include "ZQSTRING.h"

namespace qmd {

// LIKE pattern for "starts with text", with "!" as the escape character
// (the statement says ESCAPE '!').
ZQSTRING startsWithPattern(const ZQSTRING& text);
// The number between before and after in name, when that is all digits
// (leading zeros allowed, at most nine of them).
bool numberIn(const std::u16string& name, const ZQSTRING& before, const ZQSTRING& after, long& number);

}  // namespace qmd
