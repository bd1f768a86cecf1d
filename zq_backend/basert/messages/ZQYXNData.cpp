#include "ZQYXNData.h"

#include "trace.h"

int ZQYXNData::operator==(const ZQYXNData& o) const {
    BasertTrace trace("ZQYXNData::operator==");
    return SchemaName == o.SchemaName && Number1 == o.Number1 && Number2 == o.Number2 &&
           DataImportName == o.DataImportName;
}
