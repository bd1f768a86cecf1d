// The named constants of the engine platform's number tables (tables/*.def).
// Each table is the one place where a family of numbers is written; code uses
// these names, never the bare numbers. platform/kvt/README.md shows the tables
// (rendered by scripts/kvttables).
#pragma once

#include <stdint.h>

#define KVT_NUMBER(name, value, meaning) inline constexpr int32_t name = static_cast<int32_t>(value);
#define KVT_ENV(name, number, variable, type, levels, default_, meaning) inline constexpr int32_t name = (number);
// A reason code's columns restate parts of its value; the build checks them.
#define KVT_REASON_ERROR 1u
#define KVT_REASON_SUCCESS 0u
#define KVT_REASON(name, value, error, class_, component, sqlcode, token, meaning) \
    inline constexpr int32_t name = static_cast<int32_t>(value);                 \
    static_assert(((value) >> 31) == KVT_REASON_##error && (((value) >> 24) & 0x7F) == (class_) && \
                      (((value) >> 16) & 0xFF) == (component),                      \
                  #name ": the error bit, class and component columns match the value");
#include "codepages.def"
#include "fileattributes.def"
#include "kvtenv.def"
#include "memoryflags.def"
#include "messageresults.def"
#include "openoptions.def"
#include "ossoptions.def"
#include "parameters.def"
#include "processes.def"
#include "queueoptions.def"
#include "reasoncodes.def"
#undef KVT_NUMBER
#undef KVT_ENV
#undef KVT_REASON
#undef KVT_REASON_ERROR
#undef KVT_REASON_SUCCESS
