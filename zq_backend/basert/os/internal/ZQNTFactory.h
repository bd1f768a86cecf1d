// ZQNTFactory: the factory of this platform's operating-system objects.
// Internal to basert; users reach it through ZQabsFactory::Instance.
#pragma once

#include "ZQabsFactory.h"

class ZQNTFactory : public ZQabsFactory {
public:
    ZQabsProcess* CreateProcessW(const ZQSTRING& program, const ZQSTRING& folder,
                                 const ZQSTRING& arguments, int newConsole) const override;
    ZQabsThread* CreateThread(ZQThreadRoutine routine, void* argument) const override;
    ZQabsMutexSemaphore* CreateMutexSemaphore(const ZQSTRING& name) const override;
    ZQabsEventSemaphore* CreateEventSemaphore(const ZQSTRING& name) const override;
    ZQabsThreadControl* CreateThreadControl() const override;
};
