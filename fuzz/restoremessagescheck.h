// One input for the restore agent's message handlers, and the properties
// they keep.
//
// Byte 0 picks the restore type (0, 4, 5 or 6), byte 1 the caller action
// (0, 1, 3, 10, 11, 100, 101 or 2), byte 2 the sessions (1 to 3) and the
// buffer manipulators (1 to 3). The rest is a run of records, each five
// bytes of head (even first byte: to sqludHandleMCMsg, odd: to
// sqludHandleBMMsg; the sender among the readers or manipulators; the kind
// (0 to 42); a 16-bit little-endian length word) and then that many bytes
// of message, cut to what is left and to the agent's 1780-byte area. The
// length word is written into the message as its sender claims it. A fixed
// agent block of real queues takes every record; its database folder does
// not exist, so nothing reaches a disk. Two kinds are kept from what needs
// a page store: a manipulator's end of a database or table-space restore
// is dropped, and a header's buffer size is cut to 64 KB. Every answer is
// 0 or a code below 100000 in size, the state stays 0, 1, 2 or 4, the
// sqlca's tokens stay within their 70 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RestoreMessagesCheck {
    int handled = 0;       // records given to a handler
    int answered = 0;      // of them, answered with a code other than 0
    std::string failure;   // empty when every property held
};

RestoreMessagesCheck checkRestoreMessagesInput(const std::uint8_t* data, std::size_t size);
