// DIRId: the 10-character id of a stored metadata object (column rztid),
// kept as 8-bit text with its terminator so that statements bind it as a
// character buffer. "XXXXXXXXXX" is the unset id. Ids that the library
// gives out are ten decimal digits with leading zeros. Two ids are the same
// id when their first 10 characters are.
#pragma once

#include <cstddef>

#include "ZQSTRING.h"

class DIRId {
public:
    static constexpr std::size_t kLength = 10;
    // The largest id of the ten-digit form.
    static constexpr unsigned long long kMaxNumber = 9999999999ULL;

    DIRId();  // unset
    // The 8-bit form of the text; a text of more than 10 characters keeps
    // its first 10 (no id of the system is longer).
    explicit DIRId(const ZQSTRING& text);

    // The characters, for binding; writing through the pointer changes the id.
    const char* getValue() const { return value_; }
    char* getValue() { return value_; }
    // Copies a terminated text, cut to 10 characters; null makes the id empty.
    void setValue(const char* text);
    // The number in the ten-digit form ("%010llu"); numbers above kMaxNumber
    // are the caller's error and keep their last ten digits.
    void setNumber(unsigned long long number);
    // A pseudo-random number from 0 to 32767 in the ten-digit form; the first
    // draw of the process seeds the generator with the time. Inserts take
    // their ids from the control database's allocator instead (objectids.h).
    void setRandom();
    ZQSTRING toString() const;

    // "XXXXXXXXXX", or "0000000000", which no allocator gives out.
    bool isUnset() const;

    friend bool operator==(const DIRId& a, const DIRId& b);

private:
    char value_[kLength + 1];
};
