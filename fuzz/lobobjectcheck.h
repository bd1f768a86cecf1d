// One input for the readers of the long-field, LOB and block-map objects'
// bytes, and the properties they must keep.
//
// Byte 0 picks the reader (its value modulo 7): 0 a LOB descriptor, 1 a
// long-field descriptor, 2 the LOB allocation object's control page, 3 a LOB
// bitmap page, 4 a block-map page, 5 the LOB data object's first page, 6 a
// long-field allocation page. Byte 1 picks the page size (2 KB to 32 KB) and
// byte 2 the page number; the rest is the bytes (cut at, or filled with
// zeros to, what the reader takes).
//
// Properties: no reader reads outside its bytes (the sanitizers see it). A
// descriptor that is accepted holds a length its units cover, units inside
// the object and outside its header or allocation pages, and encodes back to
// the same bytes; a page header that is accepted keeps its counts within the
// page and encodes back to what decodes the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LobObjectCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

LobObjectCheck checkLobObjectInput(const std::uint8_t* data, std::size_t size);
