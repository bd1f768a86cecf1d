// The tests' clause grammar (clauses.gram) and what its statements read:
// clpt_install puts it into the parser record in place of the front end's.
#pragma once

#include <cstdint>
#include <string>

#include "clpt_grammar.h"

namespace clptest {

// The clause that writes `value` (`width` bytes) at `offset` of cmd_parms.
std::string poke(uint32_t offset, uint32_t width, uint64_t value);

}  // namespace clptest
