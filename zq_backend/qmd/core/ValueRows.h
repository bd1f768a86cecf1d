// ValueRows: the rows that hold one named value of one metadata object in a
// control table keyed by the value's name (CHAR(20)) and the owner's id:
// the long texts (RZTSTRINGS, DIRString) and the byte values (BINARYDATA,
// DIRBinary). Statements run on the caller's connection.
#pragma once

#include "DIRId.h"
#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

struct ValueRows {
    const char* table;
    const char* name;  // terminated, at most 19 bytes
    DIRId owner;

    // head + "prefix.table" + tail.
    ZQRC statement(const ZQOdbcConnect& c, const char* head, const char* tail,
                   ZQSTRING& sql) const;
    // Binds the name and the owner's id as parameters 1 and 2.
    ZQRC bindKey(ZQOdbcCursor& cursor) const;
    // Deletes the rows; none is no failure.
    ZQRC remove(ZQOdbcConnect& c) const;
};

}  // namespace qmd
