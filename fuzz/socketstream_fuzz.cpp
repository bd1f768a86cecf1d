// libFuzzer target: byte streams cut at random points into the chunk
// carry-over of the media controller's socket input, and formatted data
// blocks read by a receiving data socket over socketpairs (see
// socketstreamcheck.h).
#include "fuzztarget.h"
#include "socketstreamcheck.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (sqltSetDiagLevel(0), true);  // the refusals' entries would fill the disk
    (void)quiet;
    (void)abortOnFailure("chunk carry", checkChunkCarryInput(data, size));
    return abortOnFailure("socket read", checkSocketReadInput(data, size));
}
