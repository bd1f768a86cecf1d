// First slice of the load's IXF pre-parser as the media reader calls it:
// -2038 with its name as token until the partitioned load brings it.
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"

extern "C" int sqlulppParse(int32_t, uint8_t, uint32_t, int32_t, SQLU_XFER_BUFFER*, uint8_t*, uint32_t*,
                            sqlumPreparseState*, int32_t*) {
    static const char kName[] = "sqlulppParse";
    sqltData(1204, 990, std::strlen(kName), kName);
    return -2038;
}
