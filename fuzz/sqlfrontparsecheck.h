// One input for the engine dialect's DDL parser, and the properties it
// must keep.
//
// The input is one statement's text, handed over in a buffer of exactly its
// size, so that a read past its end is a sanitizer's report. Whatever the
// text: a refusal names one of the parser's codes and a token that stands in
// the text where it says; a parsed statement prints to a canonical text that
// parses to the same statement and prints the same again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SqlFrontParseCheck {
    bool parsed = false;
    int32_t sqlCode = 0;  // the refusal's code
    std::string failure;  // empty when every property held
};

SqlFrontParseCheck checkSqlFrontParseInput(const std::uint8_t* data, std::size_t size);
