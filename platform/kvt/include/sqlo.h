// The engine's operating-system layer (libkvtsys.so). It grows with the
// libraries that call it; so far it prepares the SQL communication area.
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

#ifdef __cplusplus
}  // extern "C"
#endif
