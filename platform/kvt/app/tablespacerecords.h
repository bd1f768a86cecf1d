// The table-space records of a database descriptor ("SQLTS001": 36 bytes,
// then 268 bytes a container), read field by field and turned into the
// CREATE TABLESPACE statement that the SQL store's executor makes the table
// space from: the descriptor's containers, extent and prefetch sizes,
// overhead and transfer rate, with the same path rule as any statement.
#pragma once

#include <string>

#include "outcome.h"

namespace kvt::app {

// At most this many containers are read from one record.
inline constexpr int kMaxDescriptorContainers = 256;

// The statement of table space `name` ("REGULAR", "SYSTEM TEMPORARY", ...
// as `kind`) from the record at `record`; an empty statement for a null
// record. The parameter's name in the outcome of a record that cannot be
// read.
Outcome tableSpaceStatement(const void* record, const std::string& name, const std::string& kind,
                            const char* parameter, std::string& statement);

}  // namespace kvt::app
