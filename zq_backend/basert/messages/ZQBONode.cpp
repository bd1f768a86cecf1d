/*
 * Compares both names; descriptions, BAPIs and parameters may still differ.
 */
#include "ZQBONode.h"

#include "trace.h"

int ZQBONode::operator==(const ZQBONode& o) const {
    BasertTrace trace("ZQBONode::operator==");
    return InternalName == o.InternalName && ExternalName == o.ExternalName;
}
