// The engine's operating-system layer (libkvtsys.so). It grows with the
// libraries that call it; so far it prepares the SQL communication area
// (reason codes and tokens: sqlz.h; trace and logs: sqlt.h).
#pragma once

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sets an sqlca to success: the eye-catcher "SQLCA   " and the length 136,
// SQLCODE 0, no tokens, counters 0, the module, the warning flags and the
// SQLSTATE blank (a caller that sets an error fills the SQLSTATE or leaves
// it blank for completion).
void sqloinca(struct sqlca* ca);

// Completes an sqlca whose SQLSTATE is still blank: the SQLSTATE of its
// SQLCODE from tables/sqlstates.def, 01000 for a warning and 58004 for an
// error without a row. A state already set stays.
void sqlofica(struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
