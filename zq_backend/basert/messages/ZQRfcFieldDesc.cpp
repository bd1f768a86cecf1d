#include "ZQRfcFieldDesc.h"

#include "trace.h"

int ZQRfcFieldDesc::operator==(const ZQRfcFieldDesc& o) const {
    BasertTrace trace("ZQRfcFieldDesc::operator==");
    return Number1 == o.Number1 && Number2 == o.Number2 && ValueType == o.ValueType;
}
