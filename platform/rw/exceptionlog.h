// The exception log: one best-effort file that container destructors append a
// sentence to when destroying an element throws, so that no destructor ever
// leaves by an exception.
#pragma once

#include <string>

namespace rw {

// Path of the exception log: in $ZQS_LOGGING when set, else in the folder
// that the process's log folder set-up gave (setExceptionLogFolder); empty
// (no file) when neither is known. Never a shared temporary folder.
std::string exceptionLogPath();

// The process's log folder, once it is chosen: the exception log goes there
// when $ZQS_LOGGING is not set.
void setExceptionLogFolder(const std::string& folder);

// Appends text (no line end) to "exception.log", created 0600; a link in its
// place is not followed. Never fails and never throws: an unwritable or
// unknown folder, or a link, loses the text silently.
void appendExceptionLog(const char* text) noexcept;

}  // namespace rw
