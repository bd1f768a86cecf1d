// The relation names of the relation collections, each distinct name kept
// once for the life of the process: a collection points at its name instead
// of holding a copy, so that an object with several collections costs no
// allocation for their names. The names are the classes' own fixed
// vocabulary (a few dozen), so the table stays small. Any thread may ask.
#pragma once

#include <string>
#include <string_view>

namespace qmd {

// The kept copy of name: the same object for the same text, never destroyed.
const std::string& relationName(std::string_view name);

}  // namespace qmd
