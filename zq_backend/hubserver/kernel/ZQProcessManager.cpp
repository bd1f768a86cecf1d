/*
 * Keeps the started steps of all processes in one list and answers each question by scanning it,
 * so a process exists here only through the entries that carry its name. Callers reach the one
 * instance through getInstance; an entry begins with run status 0, setStepStatus records its
 * result, and getProcessStatus counts the results afresh on each call. The lookups that can fail
 * note their outcome inside a Held scope and report after it closes, so reporting does not
 * lengthen the time the mutex is held.
 */
#include "ZQProcessManager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ZQabsFactory.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "registryslot.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMutexName = "ZQProcessManagerMutex";

void traceMutex(std::string_view what, const ZQRC& rc) {
    if (kernelTraceLevel() > 3) kernelTidLine(std::string(what) + std::to_string(rc.GetCode()));
}

void reportProcessNotFound(ZQRC& rc, const char* method, const ZQSTRING& processName) {
    if (kernelTraceLevel() > 3) kernelTidLine("Process not found, process name = " + processName.toAscii());
    logKernelError(rc, method, srvcode::kProcessNotFound, ZQSTRING(), 0, {processName});
}

}  // namespace

// The table's mutex for one operation's scope, each step traced.
class ZQProcessManager::Held {
public:
    explicit Held(ZQabsMutexSemaphore& mutex) : mutex_(mutex) { traceMutex("Acquire mutex rc = ", mutex_.Acquire()); }
    ~Held() { traceMutex("Release mutex rc = ", mutex_.Release()); }
    // A copy would release the same mutex a second time from its destructor.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    ZQabsMutexSemaphore& mutex_;
};

ZQProcessManager::ZQProcessManager() : mutex(ZQabsFactory::Instance()->CreateMutexSemaphore(kMutexName)) {
    KernelTrace trace("ZQProcessManager::Constructor");
}

ZQProcessManager* ZQProcessManager::getInstance() {
    KernelTrace trace("ZQProcessManager::getInstance");
    return RegistrySlot<ZQProcessManager>::get([] { return new ZQProcessManager; });
}

void ZQProcessManager::resetForTests() { RegistrySlot<ZQProcessManager>::reset(); }

void ZQProcessManager::addStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName,
                               const ZQSTRING& targetStepName, std::shared_ptr<ZQabsEventSemaphore> eventSemaphore,
                               ZQRC) {
    KernelTrace trace("ZQProcessManager::addStep");
    Held held(*mutex);
    // Built in place, which avoids a copy of the entry and its trace lines; the semaphore
    // reference passed in moves into the entry.
    steps.emplace_back(processName, sourceStepName, targetStepName, std::move(eventSemaphore));
}

void ZQProcessManager::deleteStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName,
                                  const ZQSTRING& targetStepName, ZQRC) {
    KernelTrace trace("ZQProcessManager::deleteStep");
    Held held(*mutex);
    auto entry = std::find_if(steps.begin(), steps.end(), [&](const ZQProcessStep& s) {
        return s.processName == processName && s.sourceStepName == sourceStepName &&
               s.targetStepName == targetStepName;
    });
    // The check is needed because erasing end() is undefined.
    if (entry != steps.end()) steps.erase(entry);
}

void ZQProcessManager::deleteProcessSteps(const ZQSTRING& processName, ZQRC) {
    KernelTrace trace("ZQProcessManager::deleteProcessSteps");
    Held held(*mutex);
    steps.remove_if([&](const ZQProcessStep& s) { return s.processName == processName; });
}

void ZQProcessManager::setStepStatus(const ZQSTRING& processName, const ZQSTRING& sourceStepName,
                                     const ZQSTRING& targetStepName, int status, ZQRC rc) {
    static constexpr const char* kMethod = "ZQProcessManager::setStepStatus";
    KernelTrace trace(kMethod);
    bool found = false;
    {
        Held held(*mutex);
        // Finished entries are passed over, so a step entered twice under the same names is
        // settled one entry per call: with statuses 1 and 0, the next call changes the second.
        auto entry = std::find_if(steps.begin(), steps.end(), [&](const ZQProcessStep& s) {
            return s.processName == processName && (sourceStepName.empty() || s.sourceStepName == sourceStepName) &&
                   s.targetStepName == targetStepName && s.runStatus == 0;
        });
        // Only the flag leaves the scope: once the mutex is released another thread may erase the
        // entry, and the iterator would dangle.
        if ((found = entry != steps.end())) entry->runStatus = status;
    }
    if (found) return;
    if (kernelTraceLevel() > 3) {
        kernelTidLine("Step not found, target step = " + targetStepName.toAscii());
        kernelTidLine("\tsource step = " + sourceStepName.toAscii());
        kernelTidLine("\tprocess = " + processName.toAscii());
    }
    logKernelError(rc, kMethod, srvcode::kProcessStepNotFound, targetStepName, 0, {sourceStepName, processName});
}

int ZQProcessManager::getProcessStatus(const ZQSTRING& processName, ZQRC rc) {
    KernelTrace trace("ZQProcessManager::getProcessStatus");
    int counts[3] = {};  // entries per run status 0, 1 and 2
    {
        Held held(*mutex);
        // The range test also guards the array: a status of 3 would index past the end of counts.
        for (const ZQProcessStep& s : steps)
            if (s.processName == processName && s.runStatus >= 0 && s.runStatus <= 2) ++counts[s.runStatus];
    }
    int status = 0;
    const bool unfinished = counts[0] > 0;
    // Failure is tested first, so it outweighs success. Statuses 1, 2 and 0 count one of each and
    // give 1; when the last entry becomes 1 as well, the result is 4. Entries all at 0 give 0
    // without a report.
    if (counts[2] > 0)
        status = unfinished ? 1 : 4;
    else if (counts[1] > 0)
        status = unfinished ? 2 : 3;
    else if (!unfinished)
        reportProcessNotFound(rc, "ZQProcessManager::getProcessStatus", processName);
    // Called after the scope above has closed, because printProcessTable acquires the mutex
    // itself.
    if (kernelTraceLevel() > 4) printProcessTable();
    return status;
}

std::shared_ptr<ZQabsEventSemaphore> ZQProcessManager::getEventSemaphore(const ZQSTRING& processName, ZQRC rc) {
    static constexpr const char* kMethod = "ZQProcessManager::getEventSemaphore";
    KernelTrace trace(kMethod);
    std::shared_ptr<ZQabsEventSemaphore> semaphore;
    bool found = false;
    {
        Held held(*mutex);
        auto entry = std::find_if(steps.begin(), steps.end(),
                                  [&](const ZQProcessStep& s) { return s.processName == processName; });
        // Copied under the mutex, so the semaphore outlives an entry that is deleted right
        // afterwards. The separate flag tells a missing entry from one holding a null semaphore,
        // which is returned without a report.
        if ((found = entry != steps.end())) semaphore = entry->eventSemaphore;
    }
    if (!found) reportProcessNotFound(rc, kMethod, processName);
    return semaphore;
}

void ZQProcessManager::wakeAll() {
    KernelTrace trace("ZQProcessManager::wakeAll");
    Held held(*mutex);
    // Entries that share a semaphore set it once each; a failed set is ignored so that the rest
    // are still signalled.
    for (const ZQProcessStep& s : steps)
        if (s.eventSemaphore) (void)s.eventSemaphore->SetSignal();
}

void ZQProcessManager::printProcessTable() {
    KernelTrace trace("ZQProcessManager::printProcessTable");
    if (kernelTraceLevel() == 0) return;
    (void)mutex->Acquire();  // a failure shows nowhere: the table is only printed
    int index = 0;
    for (const ZQProcessStep& s : steps)
        traceWrite("\tStep[" + std::to_string(index++) + "]: process name=" + s.processName.toAscii() +
                   "; source step name=" + s.sourceStepName.toAscii() + "; target step name=" +
                   s.targetStepName.toAscii() + "; run status=" + std::to_string(s.runStatus));
    (void)mutex->Release();
}
