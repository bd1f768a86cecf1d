// The configuration value MIGRATELEVEL of component QMD: how far a control
// database was migrated. The release-6 migration reads it to know whether
// it is behind the database; the release-6 and release-7.2 migrations
// write their level as their very last action.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// Whether the value names the release-6 level or a later one
// ("MIGRATELEVEL71", "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75",
// "MIGRATELEVEL80"); a missing value is no level.
bool releaseSixDone();
// The levels that the release-6 and release-7.2 migrations write, and the
// level of a database that release 7.2 left.
inline constexpr const char* kReleaseSixLevel = "MIGRATELEVEL71";
inline constexpr const char* kReleaseSevenTwoLevel = "MIGRATELEVEL75";
inline constexpr const char* kReleaseSevenTwoStartLevel = "MIGRATELEVEL72";

// The value held in memory; empty when there is none or it holds no text.
ZQSTRING currentLevel();

// Sets the level (empty short name) in memory and writes that row into the
// caller's unit of work (ZQConfiguration::writeVariable).
ZQRC recordLevel(const char* level);

}  // namespace qmd
