// DIRInsert: the columns with which a metadata class describes its own part
// of a row to DIRBase::SQLInsert and DIRBase::SQLUpdate, each with its
// parameter binding. The buffers belong to the caller and must stay valid
// until the statement has run.
#pragma once

#include <sql.h>

#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

struct DIRInsertElem {
    ZQSTRING colName;
    int fParamType;      // parameter direction (SQL_PARAM_INPUT)
    int fCType;          // ODBC C type
    int fSqlType;        // ODBC SQL type
    SQLULEN cbColDef;    // column size
    int ibScale;         // decimal digits
    void* rgbValue;      // the caller's value buffer
    SQLLEN cbValueMax;   // its length
    SQLLEN* pcbValue;    // the caller's length/indicator word, may be null
};

class DIRInsert {
public:
    // table: "prefix.table", qualified by the caller.
    explicit DIRInsert(const ZQSTRING& table) : table(table) {}

    // Appends one column; always success.
    ZQRC add(ZQSTRING colName, int fParamType, int fCType, int fSqlType, SQLULEN cbColDef,
             int ibScale, void* rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue);
    // Appends a text column, bound as wide input of SQL type sqlType.
    ZQRC add(ZQSTRING colName, WideParameter& text, int sqlType, SQLULEN columnSize);

    ZQSTRING table;
    std::vector<DIRInsertElem> elements;  // in the order added
};
