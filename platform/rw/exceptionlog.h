// The exception log: one best-effort file that container destructors append a
// sentence to when destroying an element throws, so that no destructor ever
// leaves by an exception.
#pragma once

#include <string>

namespace rw {

// Folder of the exception log: $ZQS_LOGGING, else "/tmp".
std::string exceptionLogPath();

// Appends text (no line end) to "exception.log", created 0600; a link in its
// place is not followed. Never fails and never throws: an unwritable folder
// or a link loses the text silently.
void appendExceptionLog(const char* text) noexcept;

}  // namespace rw
