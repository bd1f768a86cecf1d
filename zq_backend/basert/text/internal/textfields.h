// Splitting of ";"-separated texts.
#pragma once

#include "ZQSTRING.h"

// The next field of text from position. A non-empty field adds 1 to count
// and moves position past its separator (to 0 after the last field). done
// becomes 1 when no separator follows. An empty field changes neither
// position nor count: callers stop on done, or step over the separator.
ZQSTRING getAString(const ZQSTRING& text, unsigned& position, unsigned& count, int& done);
