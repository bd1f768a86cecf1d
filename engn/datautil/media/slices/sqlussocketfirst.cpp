// First slice of socket media as the media reader calls them: -2038 with
// the name as token until the partitioned load's data sockets bring them.
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"

namespace {
int notYet(const char* name) {
    sqltData(1204, 992, std::strlen(name), name);
    return -2038;
}
}  // namespace

extern "C" int sqlusInitSocketMedia(sqlumciblkh*, void*) { return notYet("sqlusInitSocketMedia"); }
extern "C" int sqlusSocketMediaRead(sqlumciblkh*, void*, uint32_t* length, int32_t*) {
    *length = 0;
    return notYet("sqlusSocketMediaRead");
}
extern "C" int sqlusSocketMediaClose(void*, int32_t* result) {
    *result = 0;
    return 0;
}
extern "C" int sqlumCarryPartialRecord(sqlumciblkh*, SQLU_XFER_BUFFER*, uint32_t* length) {
    *length = 0;
    return notYet("sqlumCarryPartialRecord");
}
