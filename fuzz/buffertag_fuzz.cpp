// libFuzzer target: formatted data blocks read from arbitrary bytes, and
// the same bytes as user data under the record boundary finder and the raw
// reader (see buffertagcheck.h).
#include "buffertagcheck.h"
#include "fuzztarget.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (sqltSetDiagLevel(0), true);  // the refusals' entries would fill the disk
    (void)quiet;
    (void)abortOnFailure("buffer tag", checkBufferTagInput(data, size));
    return abortOnFailure("record boundary", checkRecordBoundaryInput(data, size));
}
