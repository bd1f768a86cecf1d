// The row buffer of a table list: the table's own columns and, for the
// list of a step's source tables with their link counts (a statement of its
// own), the count and the common columns.
#pragma once

#include <sql.h>

#include "DIRSelect.h"
#include "drcolumns.h"

struct DRListRow {
    DRKVT2Cols_t columns;
    SQLSMALLINT linkCount = 0;
    SQLLEN linkCountInd = 0;
    DIRCommonRow common;
};
