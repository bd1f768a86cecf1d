// One input for the readers of the load's log-record bodies and of the
// location file's content, and the rules their answers must keep.
//
// Byte 0 picks the reader: 0 the load start body (its checks, then the walk
// over its six object slots), 1 the temporary-file record body, 2 the
// location file's content (bytes 1-4: the table-space and table ids it
// must name). The rest is the body, handed over in a buffer of exactly its
// length, so that a read past it is caught. A refusal must be 0x87040055
// (bodies) or -3508 (content); what is accepted must keep the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadLogRecCheck {
    int reader = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

LoadLogRecCheck checkLoadLogRecInput(const std::uint8_t* data, std::size_t size);
