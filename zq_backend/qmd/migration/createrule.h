// The create rule of the default objects and the migrations: an object
// whose create meets a duplicate (-803: the class reports 3105) exists
// already, which is no failure; the steps after the create then use the
// stored object, read back, rather than the refused one.
#pragma once

#include "ZQRC.h"

namespace qmd {

// Whether the create failed only because the object is stored already.
bool isDuplicate(const ZQRC& rc);

}  // namespace qmd
