// One input for the unload scanners' computations over page data, and the
// properties they must keep.
//
// Byte 0 picks the computation (its value modulo 5): 0 the long-field
// object's size from its unit 0, 1 the LOB allocation object's size from
// its page 0, 2 the long-field runs, 3 the table runs, 4 a routed
// request's area through the typed parameter, the request descriptor and
// the flat record. For 0 and 1, byte 1 picks the units per page and the
// rest is the page; for 2 and 3 the next bytes are the geometry (sizes,
// extent, limits, flags); for 4 the triplet count, then each triplet's
// length, flags and bytes, then the two indexes. A byte 0 of 250 or more
// takes the rest as a reconcile's ".rid" bytes (records of 12 bytes); one
// of 245 to 249, as an unload request's history block (its media type,
// then terminated location texts).
//
// Properties: nothing is read outside the input (the sanitizers see it);
// every refusal is -2412 (sizes), -2032 (a typed parameter) or 0x20040
// (the descriptor); ".rid" bytes are taken whole records only, each as
// its three words, nothing written past them; a history block is taken
// only when it is its type and whole terminated texts that fit an entry,
// each location its text, nothing written past the room; 'Q' writes only into the registered area; the runs of a scan cover the object in order,
// never overlap, never pass its end, the page limit or an extent boundary,
// never start on a long-field allocation page nor cross a group, and the
// scan ends within as many runs as the object has units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct UnloadObjectsCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

UnloadObjectsCheck checkUnloadObjectsInput(const std::uint8_t* data, std::size_t size);
