// The return codes of the runtime and the programs, each described once in
// zqcodes.def: a named constant per code, and the table of all of them.
// A library or program with codes of its own describes them the same way,
// in a .def file of its own read with ZQ_CODE_CONSTANT and ZQ_CODE_ENTRY.
//
// Adding a code: a ZQ_CODE line (constant, number, domain, one-line meaning)
// and its text in msg/kvttkl.msg; the catalogue tests fail until it has one.
#pragma once

#include <span>

#include "ZQRC.h"

// One described code.
struct CodeInfo {
    int number;
    const char* name;  // the constant's name
    ZQRC::domainType domain;
    const char* meaning;
};

// A ZQ_CODE line as a named constant, and as a row of a CodeInfo table.
#define ZQ_CODE_CONSTANT(constant, value, domainName, text) inline constexpr int constant = value;
#define ZQ_CODE_ENTRY(constant, value, domainName, text) \
    {.number = value, .name = #constant, .domain = ZQRC::domainName, .meaning = text},

namespace zqcode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "zqcodes.def"
#undef ZQ_CODE
}  // namespace zqcode

// Every code of zqcodes.def, in its order.
std::span<const CodeInfo> runtimeCodes();
