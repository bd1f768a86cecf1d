// fuzz_cursor_rows' second half: byte streams into the mini task's serve
// loop (a stub until the mini task is built).
#include "cursorrowscheck.h"

CursorRowsCheck checkMiniTaskServeInput(const std::uint8_t*, std::size_t) { return {}; }
