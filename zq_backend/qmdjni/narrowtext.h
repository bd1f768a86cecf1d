// The narrow (UTF-8) form of a Java text for a fixed field of the library:
// the 20-byte names of long texts and binary values, the 10-character
// object id. Cut on a character boundary, so that the field never holds
// half a character and never more than it has room for.
#pragma once

#include <cstddef>
#include <string>

#include "ZQSTRING.h"

namespace qmdjni {

// The longest beginning of text whose UTF-8 form fits in bytes.
std::string narrowWithin(const ZQSTRING& text, std::size_t bytes);

}  // namespace qmdjni
