// The state of a step list with a statement of its own (the cascade walk,
// the steps made from triggered programs): its statement, its row buffer
// (the common columns included) and the walk's cascade condition. The
// statement comes last, so that it goes before the buffer it binds.
#pragma once

#include <sql.h>

#include "BusinessView.h"
#include "ListFrame.h"
#include "bvcolumns.h"

struct BusinessView::OwnList {
    BVBuffer buffer;
    SQLSMALLINT condition = 0;
    SQLLEN conditionInd = SQL_NULL_DATA;
    qmd::ListCursor rows;
};
