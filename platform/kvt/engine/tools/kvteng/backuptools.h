// kvteng's commands about backups: checksum (the digest of every file of a
// database and of every container, with --pages each page's number, LSN
// and CRC-32C), loghead (the log control field by field) and the backup
// state of the pools (pools --backup). Each answers the tool's exit status.
#pragma once

#include <string>

#include "sqlb.h"

namespace kvt::tools {

int checksum(const std::string& folder, bool pages);
int loghead(const std::string& folder);
int backupState(SQLB_GLOBALS* globals);

}  // namespace kvt::tools
