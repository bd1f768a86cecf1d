// Masking of secrets before anything is traced, printed or logged.
#pragma once

#include "RWCString.h"
#include "ZQSTRING.h"

// The connect string as 8-bit text with the value of every "PWD=" and
// "PASSWD=" key (any letter case) masked at its length. A value ends at the
// first ";" after it, else at a double quote, else at a blank, else at the end.
RWCString printConnectStr(const ZQSTRING& connectString);
// The same masking on the 16-bit text, one mask unit per unit: the result
// has the length of the connect string.
ZQSTRING maskConnectString(const ZQSTRING& connectString);

// Masks a zero-terminated text in place, keeping its length: digits become
// 'N', upper-case letters 'X', lower-case letters 'x', anything else '-'.
// Returns text.
char* MaskaString(char* text);

// The same masking on a wide text, as a new text.
ZQSTRING maskText(const ZQSTRING& text);
