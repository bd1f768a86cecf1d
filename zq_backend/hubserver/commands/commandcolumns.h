// The column records that the select and insert commands send beside their
// statements: one per column map of the step, in the maps' order, each with
// the ODBC SQL type (from the column's ODBC type name and text flag), the C
// type, the scale, the precision (a text's length) and the nullable flag of
// the map's input column (select) or output column (insert); table and
// column names stay empty.
//
// The select side skips token and literal maps (kinds 0 and 1) and maps
// without an input column; the insert side skips token maps only, and a map
// without an output column fails it. Every call into the metadata library
// holds its lock.
#pragma once

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQRC.h"

class Attribute;
class BusinessView;

enum class MapSide { Input, Output };

// Appends the records to columns. On failure: the failure, and in
// failedMap the message number of the map that failed (7022 for an input
// column that cannot be read, 7021 for an output column that cannot be read
// or is missing), 0 when the map list itself could not be read.
ZQRC appendMapColumns(BusinessView& step, MapSide side, RWTValSlist<ZQAttributeData>& columns, int& failedMap);

// The type fields of a column's record: the ODBC SQL type (from the ODBC
// type name and text flag), the C type, the scale, the precision and the
// nullable flag, read under the metadata lock (the conversions read the
// library's type tables). Names and the offset stay as they are.
ZQRC typedColumnRecord(const Attribute& column, ZQAttributeData& record);
