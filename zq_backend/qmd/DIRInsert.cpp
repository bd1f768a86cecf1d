#include "DIRInsert.h"

ZQRC DIRInsert::add(ZQSTRING colName, int fParamType, int fCType, int fSqlType,
                    SQLULEN cbColDef, int ibScale, void* rgbValue, SQLLEN cbValueMax,
                    SQLLEN* pcbValue) {
    elements.push_back({std::move(colName), fParamType, fCType, fSqlType, cbColDef, ibScale,
                        rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}
