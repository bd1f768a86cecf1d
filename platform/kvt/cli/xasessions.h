// The calling thread's XA sessions (kvtcliSetXaSession): the XA switch's
// own connection to a data source, over which an SQLConnect of the same
// thread to that data source without a user gives a handle.
#pragma once

#include <sql.h>

#include <memory>
#include <string_view>

#include "handles.h"

namespace kvt::cli {

// The session of the calling thread for `dataSource`, or null.
SQLHDBC xaSessionOf(std::string_view dataSource);
// Makes `alias` a handle over the session (it is ended with the session).
void joinXaSession(SQLHDBC session, const std::shared_ptr<ConnectionRecord>& alias);
// The connection that a call on `record` reaches: the session of a handle
// over one, else its own.
inline SQLHDBC target(const ConnectionRecord& record) {
    const SQLHDBC over = record.over();
    return over ? over : record.handle();
}

}  // namespace kvt::cli
