// One input for the receiving side of the read-file, clean-up and
// restart-state sub-agents' sections, and the rules its answer must keep.
//
// Byte 0 picks the section: 0 the read-file request, 1 its reply, 2 the
// clean-up request, 3 the restart-state request. The rest is split into
// messages, each a 4-byte length (low byte first) and that many bytes, as
// the channel delivers them. The tree is received and ended: the answer is
// 0 or one of the sections' refusals; a received reply never holds more
// than 1 MiB of data nor more than its part 1 announced; a request's
// served length is at most 1 MiB; the pool holds afterwards exactly what
// it held before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PartRfSectionsCheck {
    int section = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

PartRfSectionsCheck checkPartRfSectionsInput(const std::uint8_t* data, std::size_t size);
// The messages a real sender's transfer of section `section` gives, framed
// as the check reads them.
std::vector<std::uint8_t> partRfSectionsSample(int section);
