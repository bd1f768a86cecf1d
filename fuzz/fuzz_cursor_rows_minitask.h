// The mini task's half of fuzz_cursor_rows: byte streams from peers into
// the mini task's serve loop over socketpairs, with a cursor whose
// relational block holds test handles.
//
// checkMiniTaskInput takes the input after fuzz_cursor_rows' first byte
// (odd for this half; checkMiniTaskServeInput of cursorrowscheck.h takes
// the whole input): byte 0 is the number of test handles the cursor holds
// (0 to 63), byte 1 where the stream splits between two peers (0: one
// peer); the rest are the peers' bytes. The serve loop may end only with 0
// or a refusal of its own (-6555 a short header or payload, -3012 a header
// naming no handler or a payload over its bound, SQLR_LOCATOR_NOT_VALID,
// SQLCODE -423, a handle the cursor does not hold); it frees no more
// handles than the cursor held, never one of another block, and never
// reads past its buffer (the sanitizer builds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqlusMiniTaskServe.h"

struct MiniTaskServeRun {
    int result = 0;
    uint32_t freed = 0;     // handles the free handler freed
    uint32_t messages = 0;  // messages handed to a handler
    bool stopped = false;   // the end message came
    std::string failure;    // empty when every rule held
};

// Each string is one peer's bytes, written and then closed; the server of
// `cursor` serves them on a receiving socket of that many adopted peers.
MiniTaskServeRun serveMiniTaskStreams(const std::vector<std::string>& peers, const sqlusMiniTaskCursor& cursor,
                                      const char* queueName = "");
// The n test handles of a fresh relational block (its key owned by the
// caller): their numbers.
std::vector<uint32_t> makeTestHandles(void* relational, uint32_t count);

MiniTaskServeRun checkMiniTaskInput(const std::uint8_t* data, std::size_t size);
