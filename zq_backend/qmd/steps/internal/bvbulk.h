// What the step's bulk writers of columns and maps share (bvbulkcopy.cpp,
// bvbulkmaps.cpp, bvmaprelations.cpp, bvtargetcolumnmaps.cpp,
// bvliteralmaps.cpp): the bound values of one new map row, the stamp that
// every row of one call carries, and the literal a new column's filler map
// starts with.
#pragma once

#include <sql.h>

#include <cstdint>

#include "DIRId.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

// The bound values of one map row of a multi-row insert; alive, and never
// moved, until its statement has run. The expression writer keeps a map's
// expression in name.
struct MultiMap_t {
    char newId[DIRId::kLength + 1] = {};
    WideParameter updatedBy, name, shortDescription, typeOfMap, bvName, transName, iAttrCRELName;
    SQLINTEGER seqNo = 0;
};

namespace bvbulk {

// The updater (the logged-on user's id, empty while nobody is logged on)
// and the time of the rows of one call, taken once.
struct RowStamp {
    RowStamp();
    ZQSTRING updatedBy;
    TimeStamp time;
    SQL_TIMESTAMP_STRUCT odbc{};
};

// A statement that wrote no row where a row was due: the no-data failure
// of the statement (2011, secondary code 100) with the method's name.
ZQRC noRowWritten(const char* method);

// The expression of the literal map that fills a new column of the ODBC
// type for a step that does not read it: "'0'" for the character types,
// "0" for the numeric, date, time and large-object types listed, empty
// for any other type. Types compare exactly.
ZQSTRING literalExpression(const ZQSTRING& odbcType);

}  // namespace bvbulk
