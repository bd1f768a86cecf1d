/*
 * Compares both names; equal objects may hold different StringList entries.
 */
#include "ZQBOName.h"

#include "trace.h"

int ZQBOName::operator==(const ZQBOName& o) const {
    BasertTrace trace("ZQBOName::operator==");
    return InternalBOName == o.InternalBOName && ExternalBOName == o.ExternalBOName;
}
