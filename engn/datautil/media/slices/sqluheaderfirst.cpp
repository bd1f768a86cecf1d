// First slice of the partition header calls as the media reader calls
// them: -2038 with the name as token until the partitioned load brings them.
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"

namespace {
int notYet(const char* name) {
    sqltData(1204, 991, std::strlen(name), name);
    return -2038;
}
}  // namespace

extern "C" int sqlu_header_skip(SQLU_XFER_BUFFER*, uint32_t*) { return notYet("sqlu_header_skip"); }
extern "C" int sqlu_header_alloc(SQLU_XFER_BUFFER*, uint32_t) { return notYet("sqlu_header_alloc"); }
