// First slice of the client-data reader as the media reader calls it:
// -2038 with the name as token until client loads bring it.
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"

namespace {
int notYet(const char* name) {
    sqltData(1204, 993, std::strlen(name), name);
    return -2038;
}
}  // namespace

extern "C" int sqlulRemOpenQueue(SQLU_REMLD_CB*) { return notYet("sqlulRemOpenQueue"); }
extern "C" int sqlulRemCloseQueue(SQLU_REMLD_CB*) { return 0; }
extern "C" int sqlulRemNextFile(SQLU_REMLD_CB*) { return notYet("sqlulRemNextFile"); }
extern "C" int sqlulRemGetData(SQLU_REMLD_CB*, uint32_t, void*, uint32_t* copied) {
    *copied = 0;
    return notYet("sqlulRemGetData");
}
