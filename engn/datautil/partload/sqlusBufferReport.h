// The diagnostic line of the buffer module's routines (its files share it).
#pragma once

#include <stdint.h>

// One error entry with the module "sqlusBufferFormat": always 0.
int sqlusBufferReport(const char* text, int32_t number, int32_t line);
