// sqleintr_api: the interrupt of the running administration request.
#include "kvtexport.h"
#include "sqleapp.h"

// Each exchange with a node ends within its bounded reply wait, so there is
// nothing to end from outside; the call is safe in a signal handler.
extern "C" KVT_EXPORT int sqleintr_api(void) { return 0; }
