// Values between the engine's forms (valuetypes.def) and ODBC's C types,
// through kvt_values, with ODBC's rules: 01004 with the whole length for
// text cut short, 22003 for a number out of its target's range, 22018 for
// text that is no number, 22007 for a date or time that is not one.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

#include "sqlframes.h"

namespace kvtodbc {

// The text of an engine value (numbers as digits, dates and times in the
// ISO forms, character data as its UTF-8); false for bytes that are not a
// value of the type.
bool textOfValue(uint16_t type, int16_t scale, uint32_t precision, const std::string& bytes, std::string& text);

// The ODBC SQL type, column size, digits and display size of a description.
SQLSMALLINT sqlTypeOf(const kvt::sqlframe::Description& d);
SQLULEN columnSizeOf(const kvt::sqlframe::Description& d);
SQLLEN displaySizeOf(const kvt::sqlframe::Description& d);
std::string typeNameOf(uint16_t type);

// The result of a conversion into the application's buffer.
struct Converted {
    SQLRETURN rc = SQL_SUCCESS;
    const char* state = nullptr;  // the diagnostic's state when not success
    std::string message;
};

// Writes the value's text into the C type's buffer (`size` bytes for
// character and binary types); `length` gets the whole length (SQL_C_CHAR:
// of what is left from `offset`, SQLGetData's place).
Converted toCType(SQLSMALLINT cType, uint16_t type, const std::string& text, const std::string& bytes,
                  SQLPOINTER buffer, SQLLEN size, SQLLEN* length, uint64_t offset, uint64_t* consumed);

// The engine value of an application's parameter: false with the state
// when it cannot be one.
bool parameterOf(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data, SQLLEN length,
                 kvt::sqlframe::Parameter& out, Converted& failure);

}  // namespace kvtodbc
