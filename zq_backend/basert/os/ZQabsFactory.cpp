#include "ZQabsFactory.h"

#include <mutex>

#include "ZQNTFactory.h"
#include "trace.h"

ZQabsFactory* ZQabsFactory::instance = nullptr;

ZQabsFactory* ZQabsFactory::Instance() {
    BasertTrace trace("ZQabsFactory::ZQabsFactory()");
    // The first call may come from several threads at once; exactly one
    // factory is made, and it is never deleted.
    static std::once_flag once;
    std::call_once(once, [] { instance = new ZQNTFactory; });
    return instance;
}

ZQabsProcess* ZQabsFactory::CreateProcessW(const ZQSTRING&, const ZQSTRING&, const ZQSTRING&,
                                           int) const {
    return nullptr;
}
ZQabsThread* ZQabsFactory::CreateThread(ZQThreadRoutine, void*) const { return nullptr; }
ZQabsMutexSemaphore* ZQabsFactory::CreateMutexSemaphore(const ZQSTRING&) const { return nullptr; }
ZQabsEventSemaphore* ZQabsFactory::CreateEventSemaphore(const ZQSTRING&) const { return nullptr; }
ZQabsThreadControl* ZQabsFactory::CreateThreadControl() const { return nullptr; }
