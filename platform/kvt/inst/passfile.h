// The file that holds a store user's password (KVT_PG_PASSFILE, a data
// source's KvtPassFile): read only when it is a regular file of the
// process's own user, closed to group and others, so that no one else can
// have planted or read it.
#pragma once

#include <cstdint>
#include <string>

namespace kvt::inst {

// The password: the file's first line without its end. SQLO_NOT_FOUND when
// the file is missing, SQLO_ACCESS_DENIED for a link, another kind of file,
// another owner or a mode open to group or others, SQLO_CALL_FAILED for a
// file longer than a password can be.
int32_t readPassFile(const std::string& path, std::string& password);

// Zeroes a text that held a password, then empties it.
void wipeSecret(std::string& text);

}  // namespace kvt::inst
