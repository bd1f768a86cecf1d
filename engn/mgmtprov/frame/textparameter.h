// Text parameters that must not be cut: a value longer than its buffer
// would otherwise read as present but empty (an empty password, an empty
// path), so it is refused by name, never echoed.
#pragma once

#include <cstddef>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// A text in-parameter of at most `size - 1` bytes into buffer: the buffer,
// or null when it is absent. One that does not fit is refused as a
// parameter error naming the property under `operation` (kind 0, 87,
// SQLCODE -1042) and answers null with *refused set.
char* wmiReadTextParameter(IWbemClassObject* object, const char16_t* property, char* buffer, size_t size,
                           const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err, bool* refused);
