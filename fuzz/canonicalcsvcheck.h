// One input for the canonical CSV reader of kvteng and the properties it
// must keep.
//
// Byte 0 picks the columns (mod the layouts of canonicalcsvcheck.cpp: the
// integer types, DECIMAL, the floating types, dates and times, character
// and graphic data, nullable or not); the rest is the text of the rows.
//
// Properties: the reader reads nothing outside the text (the sanitizers see
// it); a refusal names a line of the text; an accepted text has a row per
// line, and every row written back field by field is its line again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CanonicalCsvCheck {
    bool accepted = false;  // the text read whole
    std::string failure;    // empty when every property held
};

CanonicalCsvCheck checkCanonicalCsvInput(const std::uint8_t* data, std::size_t size);
