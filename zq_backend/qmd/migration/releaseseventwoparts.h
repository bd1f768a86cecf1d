// The object steps of the release-7.2 migration (releaseseventwo.h).
#pragma once

#include "ZQRC.h"

namespace qmd {

// The steps made from trigger programs take their parent's sources,
// targets and program-managed tables where they have none of their own.
ZQRC completeTriggerSteps();
// Each source's connect string is stored in its enciphered column; the
// write that stores it empties the clear one.
ZQRC encipherConnectStrings();
// User programs in built-in groups move to the group "<name>(2)".
ZQRC moveUserPrograms();

}  // namespace qmd
