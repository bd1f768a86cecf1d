// Tapes: the layer has no tape device, so every tape call is a device
// error that the callers map to their own codes; none reports success.
// The tape fault hook ("tape:N:RESULT") makes the Nth initialise or
// position call answer RESULT instead, so that callers' other codes can be
// reached.
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlopipe.h"

namespace {

int tapeAnswer() {
    int result = 0;
    return kvtFaultTape(&result) ? result : SQLO_DEVICE_ERROR;
}

}  // namespace

extern "C" KVT_EXPORT int sqloOpenTape(const char*, uint32_t, int* handle) {
    if (handle) *handle = -1;
    return SQLO_DEVICE_ERROR;
}

extern "C" KVT_EXPORT int sqloInitTape(const char*, uint32_t) { return tapeAnswer(); }

extern "C" KVT_EXPORT int sqloSetTapePosition(const char*, uint32_t) { return tapeAnswer(); }

extern "C" KVT_EXPORT int sqloCloseTape(int) { return SQLO_DEVICE_ERROR; }
