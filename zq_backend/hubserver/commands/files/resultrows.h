// The rows that a view-file or sample command's reply brought, for the
// accessors of their lists: copies of the rows, of their columns and the
// count of rows received, empty and 0 without a command. Each traces only
// its entry, under the accessor's method name.
#pragma once

#include <string_view>

#include "RWTValSlist.h"
#include "ZQColAttrData.h"
#include "ZQResultSetData.h"

class ZQabsCommand;

RWTValSlist<ZQResultSetData> resultRowsOf(const ZQabsCommand* command, std::string_view method);
RWTValSlist<ZQColAttrData> resultColumnsOf(const ZQabsCommand* command, std::string_view method);
int rowsReceivedOf(const ZQabsCommand* command, std::string_view method);
