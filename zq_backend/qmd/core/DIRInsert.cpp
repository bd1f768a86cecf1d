/*
 * Collects column descriptions in call order, storing the callers' buffer pointers rather than the
 * values behind them.
 */
#include "DIRInsert.h"

#include <sqlext.h>

ZQRC DIRInsert::add(ZQSTRING colName, int fParamType, int fCType, int fSqlType,
                    SQLULEN cbColDef, int ibScale, void* rgbValue, SQLLEN cbValueMax,
                    SQLLEN* pcbValue) {
    elements.push_back({std::move(colName), fParamType, fCType, fSqlType, cbColDef, ibScale,
                        rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}

ZQRC DIRInsert::add(ZQSTRING colName, WideParameter& text, int sqlType, SQLULEN columnSize) {
    // The length is copied here, so a text changed after this call would no longer match its
    // element.
    return add(std::move(colName), SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, columnSize, 0,
               text.data(), text.length(), text.indicator());
}
