// One input for the readers of a load's pending entries as recovery reads
// them back from a commit record, and the rules their answers must keep.
//
// Byte 0 picks the reader: 0 the object list of an entry (444 bytes, the
// rest zero), 1 the page 0 record's constraint update over a table
// descriptor record (the record's first 48 bytes, then the 128-byte
// record), 2 the names of a temporary-file record (bytes 1-4 the table
// space and table, then the name). Each buffer holds exactly its bytes, so
// that a read past it is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PendingEntryCheck {
    int reader = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

PendingEntryCheck checkPendingEntryInput(const std::uint8_t* data, std::size_t size);
