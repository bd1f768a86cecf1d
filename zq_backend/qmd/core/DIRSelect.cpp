#include "DIRSelect.h"

ZQRC DIRSelect::addCol(const ZQSTRING& colName, int fCType, void* rgbValue, SQLLEN cbValueMax,
                       SQLLEN* pcbValue) {
    columns.push_back({colName, fCType, rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}

ZQRC DIRSelect::addCol(const ZQSTRING& colName, WideColumn& text) {
    return addCol(colName, SQL_C_WCHAR, text.data(), text.size(), text.indicator());
}

ZQRC DIRSelect::addParm(unsigned ipar, int fParamType, int fCType, int fSqlType,
                        SQLULEN cbColDef, int ibScale, void* rgbValue, SQLLEN cbValueMax,
                        SQLLEN* pcbValue) {
    parameters.push_back(
        {ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}

ZQRC DIRSelect::addParm(unsigned ipar, WideParameter& text, int sqlType, SQLULEN columnSize) {
    return addParm(ipar, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, columnSize, 0, text.data(),
                   text.length(), text.indicator());
}
