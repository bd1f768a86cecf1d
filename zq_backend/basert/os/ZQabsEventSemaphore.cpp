#include "ZQabsEventSemaphore.h"

#include "trace.h"

ZQabsEventSemaphore::ZQabsEventSemaphore(const ZQSTRING& name) : name(name) {
    BasertTrace trace("ZQabsEventSemaphore::ZQabsEventSemaphore ()");
}

ZQabsEventSemaphore::~ZQabsEventSemaphore() {
    BasertTrace trace("ZQabsEventSemaphore::~ZQabsEventSemaphore ()");
}

ZQRC ZQabsEventSemaphore::Wait(std::uint32_t) { return ZQRC(); }
ZQRC ZQabsEventSemaphore::Signal() { return ZQRC(); }
ZQRC ZQabsEventSemaphore::SetSignal() { return ZQRC(); }
ZQRC ZQabsEventSemaphore::ResetSignal() { return ZQRC(); }
