// The own columns of a map's row as every select of the class reads them:
// one row buffer, added to a select in the row's order.
#pragma once

#include <sql.h>

#include "DIRSelect.h"
#include "ZQRC.h"
#include "textbinding.h"

struct MapCols {
    // One integer result column with its indicator.
    struct Number {
        SQLINTEGER value = 0;
        SQLLEN indicator = SQL_NULL_DATA;
        bool isNull() const { return indicator == SQL_NULL_DATA; }
    };
    WideColumn typeText{10};
    WideColumn stepName{80};
    Number seq, flags1, flags2;
    WideColumn trans{80};
    WideColumn crel{128};

    // typeOfMap, BVName, seqNo, ATTR1FLAGS, ATTR2FLAGS, transName, iAttrCRELName.
    ZQRC addTo(DIRSelect& select);
};
