// Names that the migrations form from the names of older objects: they
// must fit the 80 bytes that a name column holds in its UTF-8 form, cut on
// a character boundary, and a step's name must be its own.
#pragma once

#include <cstddef>

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

inline constexpr std::size_t kMigratedNameBytes = 80;

// head followed by tail within bytes of UTF-8, head cut at its end on a
// character boundary so that the whole fits; when tail alone takes every
// byte, the beginning of tail that fits.
ZQSTRING fitText(const ZQSTRING& head, const ZQSTRING& tail, std::size_t bytes);
// The same within the 80 bytes of a name.
ZQSTRING fitName(const ZQSTRING& head, const ZQSTRING& tail);
// The name of the step made from a trigger: the owning step's name, " - "
// and the trigger's name, fitted; a trigger name of 77 bytes or more leaves
// no room for the owner and gives the beginning of the trigger name.
ZQSTRING triggerStepName(const ZQSTRING& owner, const ZQSTRING& trigger);
// name, or when a step has it already the first of name fitted with " (2)",
// " (3)", ... that no step has; a failed look-up in rc.
ZQSTRING unusedStepName(const ZQSTRING& name, ZQRC& rc);

}  // namespace qmd
