// AttributeRecord: the stored part of a column (the 22 own columns of
// ATTRIBUTE) with the defaults of a new column.
#pragma once

#include <cstdint>

#include "ZQSTRING.h"

struct AttributeRecord {
    ZQSTRING IRName;
    ZQSTRING DRName;
    ZQSTRING nativeDataType;
    ZQSTRING ODBCDataType;
    std::int32_t scale = 0;
    std::int32_t precDigits = 0;
    std::int32_t isText = 0;
    std::int32_t isNull = 0;
    std::int32_t offset = 0;
    std::int32_t segLevel = 0;
    ZQSTRING elmntName;
    std::int32_t uomType = 0;
    std::int32_t uomValue = 0;
    std::int32_t seqNo = 0;
    ZQSTRING transName;
    ZQSTRING largeDRSchemaName;
    ZQSTRING largeDRTableName;
    ZQSTRING largeName;
    std::int32_t ordinalNo = 0;
    ZQSTRING colType;
    std::int32_t isEditionCol = 0;
    std::int32_t colLength = 0;
};
