#include "ZQabsMutexSemaphore.h"

ZQabsMutexSemaphore::ZQabsMutexSemaphore(const ZQSTRING& name) : name(name) {}

ZQabsMutexSemaphore::~ZQabsMutexSemaphore() {}

ZQRC ZQabsMutexSemaphore::Acquire() { return ZQRC(); }
ZQRC ZQabsMutexSemaphore::Release() { return ZQRC(); }
