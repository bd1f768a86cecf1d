// Each thread's current connection, on which the platform's utilities and
// static SQL run: the last one the thread connected or set.
#pragma once

#include "handles.h"

namespace kvt::cli {

void makeCurrent(const ConnectionRecord& connection);
// The handle is being freed: it is no longer this thread's current one
// (other threads see that it is gone when they ask).
void forgetIfCurrent(SQLHDBC dbc);

}  // namespace kvt::cli
