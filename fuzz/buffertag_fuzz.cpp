// libFuzzer target: formatted data blocks read from arbitrary bytes (see
// buffertagcheck.h).
#include "buffertagcheck.h"
#include "fuzztarget.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (sqltSetDiagLevel(0), true);  // the refusals' entries would fill the disk
    (void)quiet;
    return abortOnFailure("buffer tag", checkBufferTagInput(data, size));
}
