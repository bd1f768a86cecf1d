// Tapes: the layer has no tape device, so every tape call is a device
// error that the callers map to their own codes; none reports success.
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlopipe.h"

extern "C" KVT_EXPORT int sqloOpenTape(const char*, uint32_t, int* handle) {
    if (handle) *handle = -1;
    return SQLO_DEVICE_ERROR;
}

extern "C" KVT_EXPORT int sqloInitTape(const char*, uint32_t) { return SQLO_DEVICE_ERROR; }

extern "C" KVT_EXPORT int sqloSetTapePosition(const char*, uint32_t) { return SQLO_DEVICE_ERROR; }

extern "C" KVT_EXPORT int sqloCloseTape(int) { return SQLO_DEVICE_ERROR; }
