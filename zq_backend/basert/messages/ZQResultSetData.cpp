#include "ZQResultSetData.h"

#include "trace.h"

int ZQResultSetData::operator==(const ZQResultSetData& o) const {
    constexpr const char* kMethod = "ZQResultSetData::operator==";
    if (getDebugBasert() > 3) traceEnter(kBasertTs, kMethod);
    if (!(StringList == o.StringList)) return 0;
    // The exit line is written only for equal rows.
    if (getDebugBasert() > 3) traceExit(kBasertTs, kMethod);
    return 1;
}

std::uint32_t ZQResultSetData::Size() const {
    BasertTrace trace("ZQResultSetData::Size()");
    std::uint32_t units = 0;
    for (const ZQSTRING& value : StringList) units += static_cast<std::uint32_t>(value.size());
    return units;
}
