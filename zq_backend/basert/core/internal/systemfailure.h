// Failure records of the operating-system domain, as the registry, message
// and event-log operations fill them.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Code, the system's error number as secondary code, domain Windows, the
// method name, the masked command line as executable name and the first two
// tokens; no host name.
ZQRC systemFailure(int code, int error, const char* method, const ZQSTRING& token1 = {},
                   const ZQSTRING& token2 = {});
