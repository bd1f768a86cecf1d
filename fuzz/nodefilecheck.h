// One input for the node file's parser, and the properties it must keep:
// the input is the file's content. A refused file names a line that is
// there and yields none; an accepted one yields lines that the writer's
// format reads back as the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct NodeFileCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

NodeFileCheck checkNodeFileInput(const std::uint8_t* data, std::size_t size);
