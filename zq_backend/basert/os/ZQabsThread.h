// ZQabsThread: a thread of the runtime, obtained from ZQabsFactory. The
// object does not own its thread: deleting it leaves the thread running.
//
// Threads stop cooperatively. TerminateThread asks the thread to stop, wakes
// it where it waits in the runtime (ZQabsThreadControl::Sleep,
// ZQabsEventSemaphore::Wait, or a std::stop_callback on StopToken()) and
// waits up to kStopGraceMillis for it to end. A routine that runs long
// between such waits tests StopRequested() now and then.
#pragma once

#include <cstdint>
#include <stop_token>

#include "ZQRC.h"

// The routine of a thread: takes the thread's argument, returns its exit code.
using ZQThreadRoutine = std::uint32_t (*)(void* argument);

// A time-out of this many milliseconds waits without limit.
inline constexpr std::uint32_t ZQ_INFINITE = 0xFFFFFFFFu;

class ZQabsThread {
public:
    // How long TerminateThread waits for the thread to end after asking it to stop.
    static constexpr unsigned int kStopGraceMillis = 10000;

    ZQabsThread(ZQThreadRoutine routine, void* argument);
    virtual ~ZQabsThread();

    // Starts the thread: 9006 when the system cannot, 9008 when already started.
    virtual ZQRC StartThread();
    // Asks the thread to stop and waits a bounded time for it: 9007 when it
    // does not end in time, 9009 when it was never started.
    virtual ZQRC TerminateThread();
    // Waits at most the given time (ZQ_INFINITE: no limit) for the thread to
    // end; success whether it ended or not, 9009 when it was never started.
    virtual ZQRC WaitForTermination(unsigned int milliseconds);
    virtual void clearHandle();

    // Whether the calling thread has been asked to stop; false for threads
    // not started through a ZQabsThread.
    static bool StopRequested();
    // The calling thread's stop token (one that never stops for threads not
    // started through a ZQabsThread), for waits of the routine's own.
    static std::stop_token StopToken();

    ZQabsThread(const ZQabsThread&) = delete;
    ZQabsThread& operator=(const ZQabsThread&) = delete;

protected:
    // Binds the calling thread to the token that StopRequested and StopToken report.
    static void BindStopToken(std::stop_token token);

    ZQThreadRoutine routine;
    void* argument;  // handed to the routine; not owned
};
