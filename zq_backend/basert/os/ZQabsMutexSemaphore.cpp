#include "ZQabsMutexSemaphore.h"

#include "trace.h"

ZQabsMutexSemaphore::ZQabsMutexSemaphore(const ZQSTRING& name) : name(name) {}

ZQabsMutexSemaphore::~ZQabsMutexSemaphore() {
    BasertTrace trace("ZQabsMutexSemaphore::~ZQabsMutexSemaphore()");
}

ZQRC ZQabsMutexSemaphore::Acquire() { return ZQRC(); }
ZQRC ZQabsMutexSemaphore::Release() { return ZQRC(); }
