// The result file of the instance start and stop commands, written with the
// option DATA for the program that ran them:
// <instance>/tmp/<command>.<process id in lower-case hex>, 0600, holding an
// i32 word (0; -1 when no sqlca could be made) and, after 0, the 136-byte
// sqlca, field by field, little-endian. It is written through the safe
// writer (a new temporary file, O_EXCL|O_NOFOLLOW, renamed over the name),
// so a reader sees all of it or nothing.
#pragma once

#include <cstdint>
#include <string>

#include "instlayout.h"
#include "sqlca.h"

namespace kvtpeers {

// The file's path for the command run by process `pid`.
std::string resultFilePath(const kvt::inst::InstanceLayout& layout, const std::string& command, int pid);

// Writes the file: the sqlca after word 0, or word -1 alone when ca is null.
int32_t writeResultFile(const std::string& path, const struct sqlca* ca);

}  // namespace kvtpeers
