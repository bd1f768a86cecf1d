// The configuration value MIGRATELEVEL of component QMD: how far a control
// database was migrated. The release-6 migration reads it to know whether
// it is behind the database, and writes "MIGRATELEVEL71" as its very last
// action.
#pragma once

#include "ZQRC.h"

namespace qmd {

// Whether the value names the release-6 level or a later one
// ("MIGRATELEVEL71", "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75",
// "MIGRATELEVEL80"); a missing value is no level.
bool releaseSixDone();
// Sets "MIGRATELEVEL71" (empty short name) in memory and writes that row
// into the caller's unit of work (ZQConfiguration::writeVariable).
ZQRC recordReleaseSix();

}  // namespace qmd
