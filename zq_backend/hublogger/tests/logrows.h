// Test support: the rows of a control table as texts.
#pragma once

#include <string>
#include <vector>

#include "ZQOdbcConnect.h"

// The rows the query answers, each column as UTF-8 text without trailing
// blanks (CHAR columns come padded), "<null>" for NULL; an empty list when
// the query fails.
std::vector<std::vector<std::string>> queryRows(ZQOdbcConnect& connection, const ZQSTRING& sql);
