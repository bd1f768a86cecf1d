// One input for the delimited and positional readers, and the rules their
// answers must keep.
//
// Byte 0: bit 0 ASC (else DEL), bit 1 FASTPARSE, bit 2 IMPLIEDDECIMAL, then
// for DEL bit 3 KEEPBLANKS, bit 4 NOCHARDEL, bit 5 DELPRIORITYCHAR, bit 6
// NODOUBLEDEL, bit 7 record-keeping mode; for ASC bit 3 NOCHECKLENGTHS,
// bit 4 RECLEN (the record's length), bit 5 BINARYNUMERICS, bit 6
// PACKEDDECIMAL, bit 7 ZONEDDECIMAL. Byte 1: bits 0-1 the column delimiter
// (',', ';', '|', tab), bit 2 the quote as character delimiter, bit 3
// STRIPTBLANKS, bit 4 STRIPTNULLS, bit 5 null indicators (ASC), bit 6 the
// input cut into two files, bit 7 LOBSINFILE (location names, one LOB path
// that holds no file). Bytes 2-3 the transfer-buffer size (1 to
// 8192), byte 4 the cut (its share of 256), byte 5 the column count (1 to
// 12); per column three bytes: the type (SMALLINT, INTEGER, BIGINT,
// DECIMAL, DOUBLE, REAL, CHAR, VARCHAR, DATE, TIME, TIMESTAMP, GRAPHIC,
// VARGRAPHIC, CLOB, BLOB, LONG VARCHAR, DBCLOB, or an unknown type), its
// length or precision, and bit 0 nullable, bits 1-6 the ASC field's width
// (1 to 64). The rest is the input, read to its end. Every answer must be a
// code of the readers' tables, nothing read past a buffer (each stands
// alone in its block) or written past the field buffer, the record buffer
// or a value's area, nothing leaked and no buffer handed back twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DelAscCheck {
    bool asc = false;
    int buildResult = 0;
    size_t rows = 0;      // rows delivered
    size_t rejected = 0;  // rows rejected
    std::string failure;  // empty when every rule held
};

DelAscCheck checkDelAscInput(const std::uint8_t* data, std::size_t size);
