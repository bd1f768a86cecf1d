// The statement recorder (kvtcliRecordStatements): off until a test
// switches it on, then it keeps the texts the calls receive.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

#include "calls.h"

namespace kvt::cli {

// Whether the recorder is on: callers build a text to record only then.
bool recording();
// Whether the recorder keeps the executions of prepared statements too (level 2).
bool recordingExecutions();
// Keeps a text that went to connection `dbc` through `call`; the caller has
// masked any password in it.
void recordStatement(SQLHDBC dbc, Call call, std::string_view text);

}  // namespace kvt::cli
