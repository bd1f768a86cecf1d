// ZQabsFactory: the one process-wide maker of the runtime's operating-system
// objects (threads, sleeps, processes, mutexes, events). Every object a
// creator returns belongs to the caller, who deletes it through the abstract
// pointer (memory exhaustion ends the program, see exitstatus.h). The factory
// itself lives until the process ends and may be used by any thread.
#pragma once

#include <atomic>

#include "ZQSTRING.h"
#include "ZQabsEventSemaphore.h"
#include "ZQabsMutexSemaphore.h"
#include "ZQabsProcess.h"
#include "ZQabsThread.h"
#include "ZQabsThreadControl.h"

class ZQabsFactory {
public:
    // The process-wide factory, made on the first call (safe from any thread).
    static ZQabsFactory* Instance();
    // For tests: makes factory the process-wide one (null: the platform's
    // again) and returns the one before. Call it while no other thread makes
    // objects.
    static ZQabsFactory* ReplaceInstance(ZQabsFactory* factory);

    virtual ~ZQabsFactory() = default;
    // A process object for the program, not started.
    virtual ZQabsProcess* CreateProcessW(const ZQSTRING& program, const ZQSTRING& folder,
                                         const ZQSTRING& arguments, int newConsole) const;
    // A thread object for the routine and its argument, not started.
    virtual ZQabsThread* CreateThread(ZQThreadRoutine routine, void* argument) const;
    // A mutex, already created or opened by name; its state tells which.
    virtual ZQabsMutexSemaphore* CreateMutexSemaphore(const ZQSTRING& name) const;
    // An event, already created or opened by name; its state tells which.
    virtual ZQabsEventSemaphore* CreateEventSemaphore(const ZQSTRING& name) const;
    virtual ZQabsThreadControl* CreateThreadControl() const;

private:
    static std::atomic<ZQabsFactory*> replacement;
};
