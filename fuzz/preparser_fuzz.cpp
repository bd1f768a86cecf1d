// libFuzzer target: the input pre-parser over arbitrary data cut at
// arbitrary points, and the same bytes as blocks under the record readers
// (see preparsercheck.h).
#include "fuzztarget.h"
#include "preparsercheck.h"
#include "sqlt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (sqltSetDiagLevel(0), true);
    (void)quiet;
    (void)abortOnFailure("pre-parser", checkPreParserInput(data, size));
    return abortOnFailure("record readers", checkRecordReaderInput(data, size));
}
