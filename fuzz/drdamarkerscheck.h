// One input for the DRDA wrapper's input markers: a statement text with
// ":H<n> " markers, quotes, colons and digits, and a list of integer values
// each sent as a literal, bound, or null, through the literal substitution,
// the marker scan of the parameter binding and the pass-through rewrite,
// each compared with a reference scanner of its own.
//
// Byte 0: the number of values (1 to 40); bytes 1 to 5: per value one bit
// sending it as a literal (bit i of byte 1 + i / 8), byte 6 one bit per
// fifth value making it null; then the text (a zero byte read as a blank).
// After the substitution no marker of a literal value is left outside
// quotes; the scan binds exactly the reference's markers of the other
// values, numbered from 1 in text order, and fails at a marker past the
// list; the rewrite keeps the text's length and changes exactly the
// markers' ":H" and digits outside quotes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DrdaMarkersCheck {
    int markers = 0;      // markers outside quotes after the substitution
    int bound = 0;        // values the scan bound
    std::string failure;  // empty when every rule held
};

DrdaMarkersCheck checkDrdaMarkersInput(const std::uint8_t* data, std::size_t size);
