// One input for the readers of the load's pages and blocks that come from
// disk: byte 0 picks the page size (4, 8, 16 or 32 KB), the rest is the
// page (zeros behind it). The FSCR readers of page 0 and of page 500 give
// entries inside the page or none; the index build's walk over the page's
// records gives records inside the page, at rising slots, and ends; the
// RID and DLR block checks take a block only with a count inside its room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadPageCheck {
    std::string failure;  // empty when every rule held
};

LoadPageCheck checkLoadPage(const std::uint8_t* data, std::size_t size);
