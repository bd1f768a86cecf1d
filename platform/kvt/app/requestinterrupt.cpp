// sqleintr_api: the interrupt of the running administration request.
#include "kvtexport.h"
#include "sqleapp.h"
#include "utilitychannel.h"

// The other exchanges with a node end within their bounded reply wait, so
// only a running utility request has something to end: its node gets
// INTERRUPT and the utility ends with its interrupt code. Safe in a signal
// handler (one send per running request, no lock).
extern "C" KVT_EXPORT int sqleintr_api(void) {
    (void)kvt::app::interruptRunningUtilities();
    return 0;
}
