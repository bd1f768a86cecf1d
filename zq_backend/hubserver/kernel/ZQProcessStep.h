// ZQProcessStep: one entry of the process table (ZQProcessManager): a step
// that a running process has started, the step whose end started it (empty
// for a step the process job started itself), the process's event semaphore
// (shared by the process job, the process's entries and whoever is setting
// it: it lives until the last of them lets go) and the step's run status: 0
// not finished, 1 finished successfully, 2 finished with an error.
#pragma once

#include <memory>

#include "ZQSTRING.h"
#include "ZQabsEventSemaphore.h"

class ZQProcessStep {
public:
    ZQProcessStep(const ZQSTRING& processName, const ZQSTRING& sourceStepName, const ZQSTRING& targetStepName,
                  std::shared_ptr<ZQabsEventSemaphore> eventSemaphore);
    ZQProcessStep(const ZQProcessStep& other);
    ZQProcessStep& operator=(const ZQProcessStep& other) = default;
    ~ZQProcessStep();

    ZQSTRING processName;
    ZQSTRING sourceStepName;
    ZQSTRING targetStepName;
    std::shared_ptr<ZQabsEventSemaphore> eventSemaphore;
    int runStatus = 0;
};
