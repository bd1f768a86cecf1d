// The routines that the tools' natives share: the client API's one-time
// start and the trace of the library.
#pragma once

#include <jni.h>

#include "sqlca.h"

namespace toolsjni {

// The trace flag word of the library (byte 412 of g_sqltCompTraceFlags)
// and the function ids it traces under.
constexpr int kTraceWord = 412 / 4;
constexpr unsigned kOpenAttachmentId = 0x1B38002E;
constexpr unsigned kMessageFactoryId = 0x1B3800B0;

// Zeroes the sqlca; the first call of the process starts the client API
// (sqleCommonInitializationForAPIs with the sqlca, then ossOneTimeOnly),
// once whatever its outcome, even when threads call at once. Answers the
// start's SQL code on the first call, 0 on every later one.
int toolsInitApi(struct sqlca* ca);

}  // namespace toolsjni
