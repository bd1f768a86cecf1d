// The control database a service program works on, as its arguments or
// the registry's service parameters give it.
#pragma once

#include "ZQSTRING.h"

struct ServiceParameters {
    ZQSTRING database;
    ZQSTRING qualifier;
    ZQSTRING userId;
    ZQSTRING password;
    // Set when no parameter was given: the service parameters are read.
    bool fromRegistry = false;
};
