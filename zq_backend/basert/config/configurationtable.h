// The table of the configuration store (ZQConfiguration): prefix.configuration
// with the text columns component, name, short_name, type (one letter: "C"
// text, "N" number) and value_char, and the number value_int, and its unique
// index CONFIGURATIONI1 on component and name. Built through the
// connection's dialect; nothing here commits.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

inline constexpr const char* kConfigurationTable = "configuration";

// Widths of the text columns in characters, for the store's read buffers.
struct ConfigurationWidths {
    static constexpr int component = 10, name = 20, shortName = 20, type = 1, valueChar = 200;
};

// Fails with -601 when the table exists.
ZQRC createConfigurationTable(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Fails with -601 when the index exists.
ZQRC createConfigurationIndex(ZQOdbcConnect& connection, const ZQSTRING& prefix);
