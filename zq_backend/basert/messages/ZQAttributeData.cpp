/*
 * Compares columns up to the first difference; C type, scale, precision, nullability and offset do
 * not count.
 */
#include "ZQAttributeData.h"

#include "trace.h"

int ZQAttributeData::operator==(const ZQAttributeData& o) const {
    BasertTrace trace("ZQAttributeData::operator==");
    return TableName == o.TableName && TableQualifier == o.TableQualifier &&
           ColumnName == o.ColumnName && SQLType == o.SQLType && Remarks == o.Remarks &&
           Number == o.Number;
}
