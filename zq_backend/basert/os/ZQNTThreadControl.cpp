#include "ZQNTThreadControl.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ZQabsThread.h"
#include "trace.h"

ZQNTThreadControl::ZQNTThreadControl() {
    BasertTrace trace("ZQNTThreadControl::ZQNTThreadControl()");
}

ZQNTThreadControl::~ZQNTThreadControl() {
    BasertTrace trace("ZQNTThreadControl::~ZQNTThreadControl()");
}

ZQRC ZQNTThreadControl::Sleep(unsigned long milliseconds) {
    BasertTrace trace("ZQNTThreadControl::Sleep()");
    // A wait on nothing but the calling thread's stop request.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock<std::mutex> lock(mutex);
    auto never = [] { return false; };
    if (milliseconds >= ZQ_INFINITE)
        wake.wait(lock, ZQabsThread::StopToken(), never);
    else
        wake.wait_for(lock, ZQabsThread::StopToken(), std::chrono::milliseconds(milliseconds),
                      never);
    return ZQRC();
}
