// One input for the load agent's answer to a message of one of its EDUs,
// and the properties it must keep.
//
// Byte 0 picks the sender (mod 11): the agent itself, the media reader,
// formatter 0 or 1, the RIDder, the buffer manipulator, the media writer,
// the three scanners, or a thread the load does not know. Byte 1 picks the
// agent state word (mod 6: 0, 2, 3, 4, 5, 11). Byte 2's bits: 0 the media
// carry their own buffer size (file type the number 5), 1 a media
// controller has still to confirm its media, 2 the number of media is
// known (byte 3, 0 to 255), 3 a warning of the rows was counted and 4
// the first media header is still to come. Bytes
// 4-7 are the kind (little-endian, mod 64) and the rest, up to 1760 bytes,
// the record from offset 16 on. The record goes through the agent's queue
// read and, when the read accepts it, to the response routine of the
// sender's EDU type, on a load of two formatters, a RIDder, a buffer
// manipulator and a media writer whose EDUs do not run.
//
// Nothing is read or written outside the blocks (the sanitizers watch);
// the state word is one the loop knows, every queue state is 0 to 5, the
// check-in string holds only '3' and zero bytes from medium 1 on, the
// number of media stays within 1000 and no count of running EDUs goes
// below zero; the load's memory all goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadAgentMsgCheck {
    bool answered = false;  // the read accepted the record and a response ran
    std::string failure;    // empty when every property held
};

LoadAgentMsgCheck checkLoadAgentMessage(const std::uint8_t* data, std::size_t size);
