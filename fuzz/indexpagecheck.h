// One input for the index manager's readers of index object pages, and the
// properties they must keep.
//
// Byte 0 picks the page the rest is (cut at, or filled with zeros to, 4096
// bytes; its first 48 bytes, the page store's header, are not used): bits
// 0-1: 0 or 1 the root of an index of a few hundred keys (a leaf, or an
// interior page over the leaves), 2 the meta-index (page 1), 3 the
// free-page map (page 0). The page goes into a fresh index object in the
// place picked, through the page cache, and the object is then checked
// (kvtIndexCheck), scanned whole, and given one insert and one delete.
//
// Properties: no reader reads outside the page (the sanitizers see it); a
// page that the page checks pass has every entry inside the page; every
// call answers 0, its own refusals, or SQLI_BAD_INDEX_PAGE (or the map's
// and meta-index's refusals), never a crash; when the check finds no fault,
// the scan gives as many entries as the check counted, in order, and an
// insert keeps the check clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IndexPageCheck {
    bool accepted = false;  // the check found the object sound
    std::string failure;    // empty when every property held
};

IndexPageCheck checkIndexPageInput(const std::uint8_t* data, std::size_t size);
