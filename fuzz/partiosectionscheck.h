// One input for the receiving side of the partitioned load's input and
// output sub-agents' sections, and the rules its answer must keep.
//
// Byte 0 picks the section: 0 the pre-partitioning request, 1 its reply,
// 2 the mini buffer-manipulator request, 3 its reply, 4 the user exit
// request (byte 0 modulo 5). The rest is split
// into messages, each a 4-byte length (low byte first) and that many
// bytes, as the channel delivers them. The tree is received and ended: the
// answer must be 0 or one of the sections' refusals, a received request's
// path ends inside its field, and the pool holds afterwards exactly what it
// held before; a user exit request's text ends within its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct PartIOSectionsCheck {
    int section = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

PartIOSectionsCheck checkPartIOSectionsInput(const std::uint8_t* data, std::size_t size);
// The messages a real sender's transfer of section `section` (filled as
// the coordinator fills it) gives, framed as the check reads them.
std::vector<std::uint8_t> partIOSectionsSample(int section);
