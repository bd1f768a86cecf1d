/*
 * Two column records match only when the name and both numbers agree.
 */
#include "ZQColAttrData.h"

#include "trace.h"

int ZQColAttrData::operator==(const ZQColAttrData& o) const {
    BasertTrace trace("ZQColAttrData::operator==");
    return ColName == o.ColName && Number1 == o.Number1 && Number2 == o.Number2;
}
