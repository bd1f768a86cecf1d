// The log folder: where programs put their log files, the event log and the
// fallback files.
#pragma once

#include "ZQSTRING.h"

// The first of $ZQS_LOGGING, $TEMP and $TMPDIR that names a folder this
// process can read and write, else "/tmp"; always ends in "/".
ZQSTRING setupLogDir();
