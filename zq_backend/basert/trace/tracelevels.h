// The trace level of each component (ComponentEnum), process-wide. Every
// level is 0 until set; the configuration store sets them from its integer
// rows named "TRACELVL". Any thread reads them without a lock.
#pragma once

#include "ComponentEnum.h"

// 0 for a value outside the enumeration.
int traceLevel(ComponentEnum component);
// Ignored for a value outside the enumeration.
void setTraceLevel(ComponentEnum component, int level);
// Every level back to 0, as at the start of the process.
void resetTraceLevels();
