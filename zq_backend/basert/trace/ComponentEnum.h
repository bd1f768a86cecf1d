// The components that own configuration rows and trace levels.
#pragma once

#include "ZQSTRING.h"

enum ComponentEnum : int {
    COMP_NONE = 0,    // none; also the value of any unknown text
    COMP_QMD = 1,     // the metadata library
    COMP_RTK = 2,     // the server
    COMP_AGENT = 3,   // the agents
    COMP_ZQODBC = 4,  // the ODBC layer
    COMP_LOG = 5,     // the logger
};
inline constexpr int kComponentCount = 6;

// "NONE" for every value outside 1 to 5.
ZQSTRING ComponentEnumToString(ComponentEnum component);
// Exact match (case counts); COMP_NONE when nothing matches.
ComponentEnum ComponentEnumFromString(const ZQSTRING& text);
