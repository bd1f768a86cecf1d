// The canonical CSV form of table rows, the one text that kvteng load-rows
// reads and kvteng dump writes (and that a reference harness writes from
// another database): one row a line, LF ends, fields separated by ',';
// integers as digits (a '-' in front, no leading zeros); DECIMAL with
// exactly its scale's fraction digits; REAL and DOUBLE in the shortest form
// that reads back to the same number; DATE yyyy-mm-dd, TIME hh:mm:ss,
// TIMESTAMP yyyy-mm-dd hh:mm:ss.ffffff; character and graphic data in
// double quotes with a quote doubled (CHAR and GRAPHIC with their padding);
// NULL an empty field without quotes. Anything else is not canonical and
// is refused, with its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqlz.h"

namespace kvt::tools {

// A field read into the bytes of a value of its column's type (the row
// builder's input): numbers in native order, DECIMAL packed with the
// column's precision and scale, dates and times in the engine's form,
// graphic data in UTF-16BE.
struct CsvValue {
    bool null = false;
    uint16_t type = 0;
    int16_t length = 0;
    std::string bytes;
};

struct CsvFault {
    size_t line = 0;  // from 1
    std::string why;
};

// Every line of `text` against the columns; false and the first fault
// when a line is not canonical (nothing of the text is to be loaded then).
bool readCanonicalCsv(std::string_view text, const std::vector<SQLD_COLUMN>& columns,
                      std::vector<std::vector<CsvValue>>& rows, CsvFault& fault);

// A value as its canonical field; false for bytes that do not read.
bool writeCanonicalField(const SQLD_COLUMN& column, const sqlz_value& value, std::string& out);
// The whole value of a long-field or LOB column (its bytes read through
// its manager) as its field: CLOB, LONG VARCHAR and BLOB in double quotes
// as their bytes stand, DBCLOB and LONG VARGRAPHIC (UTF-16BE) as UTF-8
// text; false for another type or graphic data that does not read.
bool writeCanonicalLongField(const SQLD_COLUMN& column, const std::string& bytes, std::string& out);

}  // namespace kvt::tools
