/*
 * Compares two BAPIs text by text, case included, so descriptions or parameters may differ between
 * equal entries.
 */
#include "ZQBOBapi.h"

#include "trace.h"

int ZQBOBapi::operator==(const ZQBOBapi& o) const {
    BasertTrace trace("ZQBOBapi::operator==");
    return InternalName == o.InternalName && ExternalName == o.ExternalName &&
           Number == o.Number && CreatedRelease == o.CreatedRelease && RfcName == o.RfcName &&
           ObsoletedRelease == o.ObsoletedRelease;
}
