#include "ZQRfcStElemDesc.h"

#include "trace.h"

int ZQRfcStElemDesc::operator==(const ZQRfcStElemDesc& o) const {
    BasertTrace trace("ZQRfcStElemDesc::operator==");
    return StructureName == o.StructureName && ElementName == o.ElementName;
}
