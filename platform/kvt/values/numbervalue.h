// A value of any numeric type in one of two forms, exact (integers and
// decimals) or floating, so that each conversion between numeric types is a
// load of the source and a store into the target.
#pragma once

#include <cstdint>

#include "packeddecimal.h"
#include "sqlz.h"

namespace kvt::values {

struct Number {
    bool floating = false;
    Exact exact;       // when !floating
    double real = 0;   // when floating
};

// Whether `type` is one of the numeric types (SMALLINT, INTEGER, DECIMAL,
// DOUBLE, REAL, BIGINT).
bool isNumericType(uint16_t type);

// The width of a floating-point value: its length word decides between 4 and
// 8 bytes; another length goes by the type (DOUBLE 8, REAL 4).
int floatWidth(const sqlz_value& value);

// Whether a value's length word covers the bytes its type reads or writes:
// a DECIMAL a valid shape, the other numbers, dates and times at least their
// width (so that no conversion goes past a value's declared length), any
// other type a length of 0 or more.
bool lengthCoversType(const sqlz_value& value);

// The number a non-null numeric value holds: 0, SQLR_NOT_A_NUMBER (a packed
// digit above 9), SQLO_CALL_FAILED (a decimal shape that is not valid).
int loadNumber(const sqlz_value& value, Number& number);

// Writes `number` into target.data in the target's numeric type and length
// word: 0, SQLR_NUMBER_OVERFLOW, SQLR_NOT_A_NUMBER (a NaN into an exact
// type), SQLO_CALL_FAILED; nothing is written on failure.
int storeNumber(const Number& number, const sqlz_value& target);

// The exact value of a float's shortest text (0.3 is 3 at scale 1), so that
// a float becomes the decimal its text shows: 0, SQLR_NOT_A_NUMBER (NaN),
// SQLR_NUMBER_OVERFLOW (infinite, or more than 38 digits before the point).
int exactOfFloat(double real, Exact& exact);

// The text of a number into `text` (room for kNumberTextSize): an exact one
// as digits with the point before its scale's last digits ("-12.50",
// "0.05"), a float in its shortest form that reads back as the same float
// ("1.5E0", "-2.5E-7"); its length.
inline constexpr int kNumberTextSize = 48;
int textOfNumber(const Number& number, char* text);

}  // namespace kvt::values
