// One input for the load copy restore's message handlers: byte 0 picks
// the sender (the buffer manipulator or one of two media readers), byte 1
// the agent state (2, 4 or another), byte 2 the sender's previous message
// kind, byte 3 the message kind; the rest are the message's bytes after
// its head, in an area of the agent's read size. Each input meets a fresh
// run of a fixed control block with real queues and no threads. The
// handler answers 0 or one of its results; the sequence table, the buffer
// size, the readers started and the table-space list stay within their
// bounds; nothing is read or written outside the area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadCopyMessageCheck {
    int32_t result = 0;
    uint32_t kind = 0;
    std::string failure;  // empty when every property held
};

LoadCopyMessageCheck checkLoadCopyMessageInput(const std::uint8_t* data, std::size_t size);
