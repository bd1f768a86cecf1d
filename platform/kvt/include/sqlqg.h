// The federated engine's error record (libkvtapp.so): the error that a
// wrapper's operation raises, kept for the calling thread (the agent) until
// the engine takes it or forgets it.
//
// sqlqgError records the routine's name (its first 8 bytes go to the
// sqlca's sqlerrp, blank padded), the SQL code and the tokens, joined as
// sqlegsca joins them (one 0xFF between two, within the 70 bytes of
// sqlerrmc), and answers the SQL code, which the operation then returns.
// After the count come, per token, its length (an int; -1: zero-terminated)
// and its text (a null text is empty). While an error is recorded a further
// raise records nothing and answers its own code: the engine reports the
// first failure of a statement.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The largest number of tokens a raise keeps (later ones are dropped).
#define SQLQG_MAX_TOKENS 15

int sqlqgError(const char* routine, int32_t sqlcode, int count, ...);
// The same with the tokens in a va_list, for callers that pass theirs on.
int sqlqgErrorV(const char* routine, int32_t sqlcode, int count, va_list tokens);
// The numeric form: the component and the function number stand for the
// routine's name ("C<component>F<function>" in sqlerrp), one token.
int sqlqgErrorNum(uint32_t component, uint32_t function, int32_t sqlcode, int count, ...);
// Forgets the calling thread's recorded error.
void sqlqgErrorreset(void);
// Non-zero while the calling thread has an error recorded.
int sqlqgErrortest(void);
// Copies the recorded error into `ca` (a cleared sqlca, SQL code 0, when
// none is recorded); answers its SQL code.
int32_t sqlqgGetError(struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
