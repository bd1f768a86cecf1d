// Masking of secrets before anything is traced, printed or logged.
#pragma once

#include "RWCString.h"
#include "ZQSTRING.h"

// The connect string as 8-bit text with every secret value masked at its
// length. Keys and keywords match in any letter case:
//   - "PWD=", "PASSWD=", "PASSWORD=", blanks allowed around "=": a value in
//     double or single quotes or in braces ends at its closing mark (a
//     doubled one stands for itself); any other ends at the first ";" after
//     it, else at a double quote, else at a blank, else at the end;
//   - "PWD:", "PASSWD:", "PASSWORD:" ("Password: value"), "IDENTIFIED BY
//     value", "USER name USING value" and a command-line word "-pvalue":
//     a quoted or braced value as above, any other to the first blank, line
//     end or ";";
//   - the password of a URL's "user:password@host".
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
