// Random table-space descriptor object trees (types, counts, names of any
// length, sizes, node lists, each setting present or not) decoded from the
// input and read by the management provider's descriptor readers: the
// reading succeeds; the storage clause is either one that the SQL store's
// parser takes in a CREATE TABLESPACE (when there are container descriptors
// and each holds a container) or -1241 naming one of the builder's fields with "PREP_TBS";
// the engine record holds every container in order; nothing stays allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TableSpaceDescriptorCheck {
    std::string failure;  // empty when every property held
};

// schema: the provider's schema file.
TableSpaceDescriptorCheck checkTableSpaceDescriptorInput(const char* schema, const std::uint8_t* data,
                                                         std::size_t size);
