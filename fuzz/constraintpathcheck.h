// Random two-key paths through the constraint classes' path parser, and
// random media and column-descriptor objects and table-space lists through
// the media list, descriptor and table-space list builders of the utility
// methods: the parser gives values of
// at most 257 and 129 bytes or refuses the path; each list's entries
// stay within their fields, are terminated, and match the object's count;
// a refusal leaves nothing behind (asan sees every buffer freed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ConstraintPathCheck {
    std::string failure;  // empty when every property held
};

// schema: the provider's schema file.
ConstraintPathCheck checkConstraintPathInput(const char* schema, const std::uint8_t* data, std::size_t size);
