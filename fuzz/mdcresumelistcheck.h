// One input for the reader of an MDC load's resume list (the blocks an
// INSERT load continues, read back by TERMINATE and RESTART): byte 0 the
// extent size, the rest the file. A list that reads names only pages inside
// an extent of a block other than 0 and writes back to the same bytes;
// anything else is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MdcResumeListCheck {
    std::string failure;  // empty when every rule held
};

MdcResumeListCheck checkMdcResumeList(const std::uint8_t* data, std::size_t size);
