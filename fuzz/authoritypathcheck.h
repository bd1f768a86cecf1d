// Random two-key paths through the authority classes' path parser, and
// random instances of the package, index, table-space and table authority
// classes (privilege values and column-authority elements) against random
// current rows through the PutInstance workers' reading and planning: the
// parser never writes past its buffers and gives back the values of a
// well-formed path (empty past 257 and 129 bytes); a plan is either
// statements that the store's parser takes, at most three, or a parameter
// error (kind 0, code 87) and no statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AuthorityPathCheck {
    std::string failure;  // empty when every property held
};

// schema: the provider's schema file.
AuthorityPathCheck checkAuthorityPathInput(const char* schema, const std::uint8_t* data, std::size_t size);
