// The "--" comments of a stored statement, removed before the statement is
// embedded or run.
#pragma once

#include "ZQSTRING.h"

namespace qmd {

// text without its "--" comments: each from "--" through the line feed that
// ends its line. A "--" inside a quoted literal ('...') or a delimited
// identifier ("...") is text, not a comment; a comment in the last line (no
// line feed after it) stays as it is.
ZQSTRING removeSQLComments(const ZQSTRING& text);

}  // namespace qmd
