// The keyword table of the file type modifiers, in the order the parse
// tests it: where one keyword begins with another, the longer is tested
// (exactly) first.
#pragma once

#include <stddef.h>

#include "sqluFileTMod.h"

// What a keyword does.
enum class ModEffect {
    flag,          // `field` = 1
    stripTrailing, // `stripTrailing` = 1 (STRIPTNULLS also pads with NUL)
    padWithZero,   // `padChar` = NUL
    noRowWarnings, // `rowWarnings` = 0
    delimiter,     // `field` = 1 and the delimiter character is stepped over
    noEffect,
    freeSpace,     // TOTALFREESPACE, PAGEFREESPACE, INDEXFREESPACE
    recLen,
    codePage,
    clientBufSize,
    dumpFile,
    dumpFileAccessAll,
    nullIndChar,
    noTypeId,
    dateTimeFormat,
};

// When a second occurrence is a repeat.
enum class ModRepeat { never, whenSet, pageFreeSpace, dumpFile, codePage, rowWarnings, padChar, nullIndChar };

struct ModKeyword {
    const char* name = nullptr;
    bool prefix = false;                 // matches any token that begins with it
    const char* fileTypes = nullptr;     // the codes that take it; null: all but `notFileTypes`
    const char* notFileTypes = nullptr;  // null: none
    ModEffect effect = ModEffect::noEffect;
    int32_t sqluFileTModOptions::*field = nullptr;  // the word it sets or tests
    ModRepeat repeat = ModRepeat::never;
    int32_t formatKind = 0;              // SQLU_FORMAT_* of a format keyword
};

extern const ModKeyword sqluModKeywords[];
extern const size_t sqluModKeywordCount;
