/*
 * Compares the five foreign-key members in turn, stopping at the first that differs, and traces
 * each call.
 */
#include "ZQForeignKeyData.h"

#include "trace.h"

int ZQForeignKeyData::operator==(const ZQForeignKeyData& o) const {
    BasertTrace trace("ZQForeignKeyData::operator==");
    return FKTable_Name == o.FKTable_Name && FKTable_Qualifier == o.FKTable_Qualifier &&
           FKTable_Owner == o.FKTable_Owner && FK_Name == o.FK_Name &&
           FKColumn_Name == o.FKColumn_Name;
}
