// One input for the tag-file reader, and the properties it must keep.
//
// The input is a tag file, byte for byte. It is read from its start, then
// again from the first and from the last checkpoint that the first reading
// committed, as a restarted import reads it. Every reading ends at the end
// of the file (13004) or with one of the tag language's failures (13003,
// 13217, 13221, 13222, 13239), in the import's domain; a tag set's kind is
// one of the three or 13218. A restarted reading hands out what the first
// reading handed out from some tag set on, every set after its checkpoint
// included, and ends as the first one did (or, when no tag set followed the
// checkpoint, with 13239).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TagReaderCheck {
    bool readToEnd = false;  // the first reading ended at the end of the file
    int sets = 0;            // tag sets the first reading handed out
    int commits = 0;         // checkpoints it committed
    std::string failure;     // empty when every property held
};

TagReaderCheck checkTagReaderInput(const std::uint8_t* data, std::size_t size);
