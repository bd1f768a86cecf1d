// One input for the readers of the DDL records that the nodes of a
// database over several nodes exchange (ddlwire.h) and the properties they
// must keep.
//
// The input's first byte chooses the reader: even, a fetch's answer (a run
// of records); odd, a forwarded statement. The rest is the peer's bytes.
//
// Properties: no reader reads outside the bytes (the sanitizers see it); a
// refused answer leaves no records; accepted records are in rising sequence
// order, each within the limits, their ids' text reads as ids or is
// refused whole, and the records written again read back the same; an
// accepted forward is within the limits and written again gives the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PartDdlCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

PartDdlCheck checkPartDdlInput(const std::uint8_t* data, std::size_t size);
