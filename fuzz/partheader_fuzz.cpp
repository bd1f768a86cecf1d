// libFuzzer target: partition file headers and map file texts from
// arbitrary bytes (see partheadercheck.h).
#include "fuzztarget.h"
#include "partheadercheck.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (sqltSetDiagLevel(0), true);  // the refusals' entries would fill the disk
    (void)quiet;
    return abortOnFailure("partition header", checkPartHeaderInput(data, size));
}
