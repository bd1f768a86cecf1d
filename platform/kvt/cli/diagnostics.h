// The diagnostics of a handle's last call as the library hands them out:
// its own records when it answered the call, else the driver manager's,
// each with its native code normalised to the engine's SQL code and its
// message whole.
#pragma once

#include <sql.h>

#include <optional>
#include <string_view>
#include <vector>

#include "handles.h"

namespace kvt::cli {

// Record `number` (from 1) of the handle's last call, its native code
// normalised; nothing when there is no such record.
std::optional<Diagnostic> readDiagnostic(const HandleRecord& record, int number);
// The driver manager's records of a handle, normalised, to keep them
// across the further calls that the library makes on it.
std::vector<Diagnostic> driverRecords(SQLSMALLINT type, SQLHANDLE handle);
// Copies `text` into `buffer` of `size` bytes, terminated and cut on a
// character boundary; true when the text was cut (a null buffer asks for
// the length only and cuts nothing).
bool copyText(std::string_view text, SQLCHAR* buffer, SQLLEN size);

}  // namespace kvt::cli
