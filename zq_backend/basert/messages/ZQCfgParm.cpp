/*
 * Compares two configuration rows across all five data members, so a difference in either value
 * counts.
 */
#include "ZQCfgParm.h"

#include "trace.h"

int ZQCfgParm::operator==(const ZQCfgParm& o) const {
    BasertTrace trace("ZQCfgParm::operator==");
    return CfgName == o.CfgName && CfgComp == o.CfgComp && CfgValType == o.CfgValType &&
           CfgValChar == o.CfgValChar && CfgValInt == o.CfgValInt;
}
