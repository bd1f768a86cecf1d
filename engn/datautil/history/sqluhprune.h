// The prune's and the expiry's steps, with the configuration's values
// given, for the routines of the history and their tests.
#pragma once

#include <cstdint>

#include "sqluhist.h"

namespace kvt::history {

// Marks 'E' the backups beyond the `keep` newest full database backups
// (and what lies before them), in an open file.
int expireBackups(SQLUH_HANDLE& handle, uint16_t keep);
// The local time stamp `days` before `now` (seconds), 15 bytes; -1 gives
// "00000101000000".
void retentionTimestamp(int days, int64_t now, char* buffer);

}  // namespace kvt::history
