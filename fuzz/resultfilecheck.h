// One result file of the instance start and stop commands through the
// management provider's reader: the first input byte chooses what stands
// under the file's name (a regular file, a link to one, a pipe), the rest
// is the file's content. The reader must answer 0, -1 or -1652 as the
// content calls for, give the sqlca the content holds, and leave nothing
// under the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ResultFileCheck {
    std::string failure;  // empty when the reader did as it should
};

ResultFileCheck checkResultFileInput(const std::uint8_t* data, std::size_t size);
