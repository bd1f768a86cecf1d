// One input for the configuration profile's reader: the bytes are a
// profile file, read into the configuration library's session (code 4)
// and handed out (code 107) in system-only mode. What the reader must keep
// with any file: every text of an entry and a node within its field and
// terminated, section names within their 255 characters, the data-source
// type 1 or 2, a node's protocol one the reader sets with its detail, and
// the lists released whole (codes 174 and 169).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProfileReadCheck {
    bool accepted = false;  // the read answered 0
    std::string failure;    // empty when every property held
};

// Starts the process's session in system-only mode when there is none.
ProfileReadCheck checkProfileReadInput(const std::uint8_t* data, std::size_t size);
