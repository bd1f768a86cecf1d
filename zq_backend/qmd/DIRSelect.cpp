#include "DIRSelect.h"

ZQRC DIRSelect::addCol(const ZQSTRING& colName, int fCType, void* rgbValue, SQLLEN cbValueMax,
                       SQLLEN* pcbValue) {
    columns.push_back({colName, fCType, rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}

ZQRC DIRSelect::addParm(unsigned ipar, int fParamType, int fCType, int fSqlType,
                        SQLULEN cbColDef, int ibScale, void* rgbValue, SQLLEN cbValueMax,
                        SQLLEN* pcbValue) {
    parameters.push_back(
        {ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}
