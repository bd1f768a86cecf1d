// File steps shared by the history routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqluhist.h"

namespace kvt::history {

// Writes every byte; a full disk also writes administration-log message 8501.
int writeAll(SQLO_FHANDLE file, const void* bytes, size_t length, uint32_t function);
int seekTo(SQLO_FHANDLE file, uint64_t offset);
int position(SQLO_FHANDLE file, uint64_t& at);
int fileSize(SQLO_FHANDLE file, uint64_t& size);
bool growBuffer(SQLUH_READ_BUFFER& buffer, uint32_t size);

}  // namespace kvt::history
