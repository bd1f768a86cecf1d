// One schema text through the schema reader, and the properties it must
// keep: a refused text names a line and column inside the text and loads
// nothing; a loaded text's classes all have known types, and every class
// hands out class objects whose properties Get and enumerate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MofSchemaCheck {
    bool loaded = false;
    std::string failure;  // empty when every property held
};

MofSchemaCheck checkMofSchemaInput(const std::uint8_t* data, std::size_t size);
