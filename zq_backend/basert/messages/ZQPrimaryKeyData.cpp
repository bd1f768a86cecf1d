/*
 * Equal means the same table name, qualifier, key name and column name; each comparison is traced.
 */
#include "ZQPrimaryKeyData.h"

#include "trace.h"

int ZQPrimaryKeyData::operator==(const ZQPrimaryKeyData& o) const {
    BasertTrace trace("ZQPrimaryKeyData::operator==");
    return Table_Name == o.Table_Name && Table_Qualifier == o.Table_Qualifier &&
           PK_Name == o.PK_Name && Column_Name == o.Column_Name;
}
