// The connect and the driver's disconnect of one connection record, shared
// by the calls and by the connections an environment keeps.
#pragma once

#include <sql.h>

#include <string_view>

#include "handles.h"

namespace kvt::cli {

// Connects the record's own handle to `server` (the local data source when
// empty): quiesce, log-on, the driver's connect and the session statements;
// the connection then becomes the thread's current one.
SQLRETURN connect(ConnectionRecord& connection, std::string_view server, SQLCHAR* user, SQLSMALLINT userLength,
                  SQLCHAR* password, SQLSMALLINT passwordLength);
// Ends the driver's connection of the record's own handle, with its kept
// and (when the driver insists) its open statements.
SQLRETURN disconnectDriver(ConnectionRecord& connection);

}  // namespace kvt::cli
