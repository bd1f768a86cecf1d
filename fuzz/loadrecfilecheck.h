// One input for the load copy restore's location file and control block:
// the bytes as a KVTLOADREC file looked up for a fixed control block, and
// the same bytes as a control block read back from the log, checked before
// its media are chosen. The look-up answers only its codes; a found entry's
// count is within 999, its locations terminated within their entries and
// its numbers within five digits; a block the check takes is read within
// its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadrecFileCheck {
    int32_t result = 0;
    bool lccbAccepted = false;
    std::string failure;  // empty when every property held
};

LoadrecFileCheck checkLoadrecFileInput(const std::uint8_t* data, std::size_t size);
