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
// Keeps a text that went to connection `dbc` through `call`; the caller has
// masked any password in it.
void recordStatement(SQLHDBC dbc, Call call, std::string_view text);

}  // namespace kvt::cli
