// One input for the federated framework's packed option lists: arbitrary
// bytes through Catalog_Info::unpack_options. An accepted list must pack to
// exactly the same bytes; a refused one must leave the record without
// options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct QgOptionPackCheck {
    bool accepted = false;
    int options = 0;
    std::string failure;  // empty when every property held
};

QgOptionPackCheck checkQgOptionPackInput(const std::uint8_t* data, std::size_t size);
