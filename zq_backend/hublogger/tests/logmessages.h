// Test support: log messages with every value set.
#pragma once

#include "ZQLogMessage.h"

// A message of the kind with distinct values in every field; its return code
// is 7155 (secondary -204, domain WhsQMD) with host, method, SQLSTATE,
// system message, comment and one token.
ZQLogMessage fullLogMessage(int kind);
