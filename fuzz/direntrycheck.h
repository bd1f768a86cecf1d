// One database directory entry (1964 bytes; shorter inputs are padded with
// zero bytes) built into a JQZKVT_Database instance, compared with a
// reference written here from the entry's layout and the class's rules:
// which properties are set by the entry type and the fields' first bytes,
// each text read within its field and trimmed of trailing white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DirEntryCheck {
    std::string failure;  // empty when the instance is as the reference says
};

// schema: the provider's schema file.
DirEntryCheck checkDirEntryInput(const char* schema, const std::uint8_t* data, std::size_t size);
