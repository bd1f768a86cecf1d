// The named constants of the engine platform's number tables (tables/*.def).
// Each table is the one place where a family of numbers is written; code uses
// these names, never the bare numbers. platform/kvt/README.md shows the tables
// (rendered by scripts/kvttables).
#pragma once

#include <stdint.h>

#define KVT_NUMBER(name, value, meaning) inline constexpr int32_t name = static_cast<int32_t>(value);
#include "codepages.def"
#include "messageresults.def"
#include "openoptions.def"
#include "parameters.def"
#include "queueoptions.def"
#include "reasoncodes.def"
#include "registryvariables.def"
#undef KVT_NUMBER
