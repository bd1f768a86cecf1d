/*
 * Compares two parameters up to the first difference; RfcStruct, RfcField and the short
 * description do not count either.
 */
#include "ZQBapiParam.h"

#include "trace.h"

int ZQBapiParam::operator==(const ZQBapiParam& o) const {
    BasertTrace trace("ZQBapiParam::operator==");
    return InternalName == o.InternalName && ExternalName == o.ExternalName &&
           ParamUsage == o.ParamUsage && Number1 == o.Number1 && Number2 == o.Number2 &&
           Number3 == o.Number3 && Number4 == o.Number4 && RfcName == o.RfcName;
}
