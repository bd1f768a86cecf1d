// ZQProcessManager: the process-wide table of the steps that running
// processes have started, one entry (ZQProcessStep) per started step, in the
// order they were added. The process job adds the steps it starts and waits
// on its process's event semaphore; as each step ends, the step's status is
// set (1 succeeded, 2 failed), the steps it starts next are added, and the
// semaphore set; the process job then reads the process status:
//
//   0  no step has finished yet (or the process has no entry)
//   1  a step failed, and another has not finished
//   2  none failed, one succeeded, and another has not finished
//   3  all finished, all succeeded
//   4  all finished, one or more failed
//
// Every operation holds the named mutex "ZQProcessManagerMutex" (from
// ZQabsFactory, made with the table) while it reads or changes the entries.
// A failure to take or give it back shows only on the trace ("Acquire mutex
// rc = ", "Release mutex rc = " at kernel trace level 4) and the operation
// goes on. Names compare exactly, case counts. Reports (7600, 7601) are
// made after the mutex is given back.
//
// The last argument of the operations is the caller's working return code
// (success), which a report rewrites; nothing is returned through it.
#pragma once

#include <list>
#include <memory>

#include "ZQProcessStep.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsEventSemaphore.h"
#include "ZQabsMutexSemaphore.h"

class ZQProcessManager {
public:
    // The table, made on the first call with its mutex from the factory of
    // the moment.
    static ZQProcessManager* getInstance();
    // For tests only: the table goes, and the next getInstance makes a new
    // one (with a new mutex), as in a new process. No other thread may use it.
    static void resetForTests();

    ZQProcessManager(const ZQProcessManager&) = delete;
    ZQProcessManager& operator=(const ZQProcessManager&) = delete;

    // Appends an unfinished entry.
    void addStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName, const ZQSTRING& targetStepName,
                 std::shared_ptr<ZQabsEventSemaphore> eventSemaphore, ZQRC rc = ZQRC());
    // Removes the first entry with these three names, if any.
    void deleteStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName, const ZQSTRING& targetStepName,
                    ZQRC rc = ZQRC());
    // Removes every entry of the process; its event semaphore is left alone.
    void deleteProcessSteps(const ZQSTRING& processName, ZQRC rc = ZQRC());
    // Sets the status of the first unfinished entry of the process and
    // target step whose source step is sourceStepName (any source when that
    // is empty). A finished entry never changes again. None: 7600 reported
    // (step the target, token 1 the source, token 2 the process).
    void setStepStatus(const ZQSTRING& processName, const ZQSTRING& sourceStepName,
                       const ZQSTRING& targetStepName, int status, ZQRC rc = ZQRC());
    // The process status (0 to 4) from the statuses 0 to 2 of its entries;
    // entries holding any other status are not counted. No counted entry:
    // 7601 reported, 0. At kernel trace level 5 the table is printed after.
    int getProcessStatus(const ZQSTRING& processName, ZQRC rc = ZQRC());
    // The event semaphore of the process's first entry; none: 7601
    // reported, null. The caller shares it: a step's end may set it while
    // the process job completes and lets go of its own.
    std::shared_ptr<ZQabsEventSemaphore> getEventSemaphore(const ZQSTRING& processName, ZQRC rc = ZQRC());
    // Writes one line per entry at kernel trace level 1 or more:
    // "\tStep[<i>]: process name=...; source step name=...; target step
    // name=...; run status=<n>".
    void printProcessTable();
    // Sets the event of every entry, so that each waiting process run looks
    // at the table again: the server's shutdown, after its run state.
    void wakeAll();

private:
    ZQProcessManager();
    class Held;

    std::list<ZQProcessStep> steps;
    std::unique_ptr<ZQabsMutexSemaphore> mutex;
};
