// libFuzzer target: the first byte picks the half. Even: transfer rows of a
// cursor load into the partitioning side's row reader; odd: byte streams
// into the mini task's serve loop (fuzz_cursor_rows_minitask.h).
#include "fuzz_cursor_rows_minitask.h"
#include "fuzztarget.h"
#include "sqlt.h"

// The transfer-rows half: none yet.
static int fuzzCursorRows(const std::uint8_t*, std::size_t) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (sqltSetDiagLevel(0), true);  // the refusals' entries would fill the disk
    (void)quiet;
    if (size < 1) return 0;
    if (data[0] % 2 == 0) return fuzzCursorRows(data + 1, size - 1);
    return abortOnFailure("mini task", checkMiniTaskInput(data + 1, size - 1));
}
