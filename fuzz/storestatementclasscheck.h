// One input for the SQL store's statement classifier, and the properties
// it must keep.
//
// The input's first byte chooses the store (even SQLite, odd PostgreSQL);
// the rest is a statement's text, handed over in a buffer of exactly its
// size, so that a read past its end is a sanitizer's report. Whatever the
// text, the classifier's class, first word, stacked statement and write
// targets, and its calls of CHAR with one argument, equal those of a
// reference scan written here, char by char, from the back ends' lexical
// rules; its offsets lie within the text; and the text it writes for the
// back end holds no such call and reads as the same kind of statement,
// one statement still; so does the text in the store's spelling of the
// engine's special registers, hexadecimal literals and delimited names,
// which a second spelling leaves as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct StoreStatementClassCheck {
    bool stacked = false;
    bool writes = false;
    bool charCalls = false;
    std::string failure;  // empty when every property held
};

StoreStatementClassCheck checkStoreStatementClassInput(const std::uint8_t* data, std::size_t size);
