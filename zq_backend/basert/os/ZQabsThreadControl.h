// ZQabsThreadControl: sleeps of the calling thread, obtained from ZQabsFactory.
#pragma once

#include "ZQRC.h"

class ZQabsThreadControl {
public:
    ZQabsThreadControl() = default;
    virtual ~ZQabsThreadControl() = default;
    // Suspends the calling thread for the given time; a thread asked to stop
    // (ZQabsThread::TerminateThread) wakes at once; ZQ_INFINITE or more
    // sleeps until then. Always succeeds.
    virtual ZQRC Sleep(unsigned long milliseconds);
};
