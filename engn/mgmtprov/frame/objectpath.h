// Object paths: `Class.Key="value"`, or a class path, the class name alone.
// Only the class name and the first quoted value matter; key property
// names are not read and no escape is interpreted (a value ends at its
// second double quote).
#pragma once

#include "wbemcli.h"

// The work buffer of the parsers: paths of at most 261 characters.
inline constexpr size_t kPathWorkUnits = 262;
inline constexpr size_t kMaxPathUnits = kPathWorkUnits - 1;
// The key in the engine's 8-bit text, its terminator included.
inline constexpr size_t kKeyBytes = 128;

// The length of a path when it fits the work buffer; kPathWorkUnits when
// it is longer (the path is never read past that).
size_t wmiPathLength(const OLECHAR* path);

// className (room for kPathWorkUnits units; may be null) receives the text
// before the first full stop outside quotes, or the whole path; key (room
// for kKeyBytes; may be null) the first quoted value in the ANSI code page,
// written only when the path has two quotes, empty when the value takes 128
// bytes or more. Answers 0, or WBEM_E_INVALID_PARAMETER, writing nothing,
// for a null path or one longer than 261 characters.
HRESULT wmiParseObjectPath(const OLECHAR* path, OLECHAR* className, char* key);

// The same with a wide key (room for kPathWorkUnits units) in which each
// pair of backslashes becomes one. A path without a second quote is
// malformed: traced, nothing written, and still 0.
HRESULT wmiParseObjectPathW(const OLECHAR* path, OLECHAR* className, OLECHAR* key);
