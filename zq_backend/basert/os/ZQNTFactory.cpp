#include "ZQNTFactory.h"

#include <utility>

#include "ZQNTEventSemaphore.h"
#include "ZQNTMutexSemaphore.h"
#include "ZQNTProcess.h"
#include "ZQNTThread.h"
#include "ZQNTThreadControl.h"
#include "trace.h"

namespace {

// Writes the creator's enter and exit lines, then builds the object, so that
// the object's own constructor lines follow the creator's exit line.
template <class T, class... Args>
T* traceAndMake(std::string_view method, Args&&... args) {
    { BasertTrace trace(method); }
    return new T(std::forward<Args>(args)...);
}

}  // namespace

ZQabsProcess* ZQNTFactory::CreateProcessW(const ZQSTRING& program, const ZQSTRING& folder,
                                          const ZQSTRING& arguments, int newConsole) const {
    return traceAndMake<ZQNTProcess>("ZQNTFactory::CreateProcess()", program, folder, arguments,
                                     newConsole);
}

ZQabsThread* ZQNTFactory::CreateThread(ZQThreadRoutine routine, void* argument) const {
    return traceAndMake<ZQNTThread>("ZQNTFactory::CreateThread()", routine, argument);
}

ZQabsMutexSemaphore* ZQNTFactory::CreateMutexSemaphore(const ZQSTRING& name) const {
    return traceAndMake<ZQNTMutexSemaphore>("ZQNTFactory::CreateMutexSemaphore()", name);
}

ZQabsEventSemaphore* ZQNTFactory::CreateEventSemaphore(const ZQSTRING& name) const {
    return traceAndMake<ZQNTEventSemaphore>("ZQNTFactory::CreateEventSemaphore()", name);
}

ZQabsThreadControl* ZQNTFactory::CreateThreadControl() const {
    return traceAndMake<ZQNTThreadControl>("ZQNTFactory::CreateThreadControl()");
}
