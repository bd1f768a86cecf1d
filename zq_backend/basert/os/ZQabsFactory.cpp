#include "ZQabsFactory.h"

#include "ZQNTFactory.h"
#include "trace.h"

std::atomic<ZQabsFactory*> ZQabsFactory::replacement{nullptr};

ZQabsFactory* ZQabsFactory::Instance() {
    BasertTrace trace("ZQabsFactory::ZQabsFactory()");
    // The first call may come from several threads at once; exactly one
    // platform factory is made, and it is never deleted.
    static ZQabsFactory* const platform = new ZQNTFactory;
    ZQabsFactory* const replaced = replacement.load();
    return replaced ? replaced : platform;
}

ZQabsFactory* ZQabsFactory::ReplaceInstance(ZQabsFactory* factory) {
    ZQabsFactory* const before = Instance();
    replacement.store(factory);
    return before;
}

ZQabsProcess* ZQabsFactory::CreateProcessW(const ZQSTRING&, const ZQSTRING&, const ZQSTRING&,
                                           int) const {
    return nullptr;
}
ZQabsThread* ZQabsFactory::CreateThread(ZQThreadRoutine, void*) const { return nullptr; }
ZQabsMutexSemaphore* ZQabsFactory::CreateMutexSemaphore(const ZQSTRING&) const { return nullptr; }
ZQabsEventSemaphore* ZQabsFactory::CreateEventSemaphore(const ZQSTRING&) const { return nullptr; }
ZQabsThreadControl* ZQabsFactory::CreateThreadControl() const { return nullptr; }
