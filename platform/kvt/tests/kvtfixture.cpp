// A library built as every engn library is (kvt_add_engn_library): one
// listed C function, one listed C++ function, and a function that asks to be
// visible but is not listed, which the version script keeps internal.
#include "kvtexport.h"

extern "C" KVT_EXPORT int kvtFixtureListed(int value) { return value + 1; }

extern "C" KVT_EXPORT int kvtFixtureUnlisted(int value) { return value - 1; }

namespace kvtfixture {
KVT_EXPORT int twice(int value) { return 2 * value; }
}  // namespace kvtfixture
