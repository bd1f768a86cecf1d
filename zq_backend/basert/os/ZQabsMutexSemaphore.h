// ZQabsMutexSemaphore: a recursive mutex owned by the thread that acquires
// it, obtained from ZQabsFactory::CreateMutexSemaphore. Objects created with
// the same non-empty name share one mutex; an empty name makes it private.
#pragma once

#include <atomic>

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQabsMutexSemaphore {
public:
    explicit ZQabsMutexSemaphore(const ZQSTRING& name);
    virtual ~ZQabsMutexSemaphore();

    // Takes the mutex, waiting without limit; the holder may take it again
    // and must then release it as often. A mutex whose holder ended without
    // releasing it is taken as abandoned, with success. 9015 when the mutex
    // was not created.
    virtual ZQRC Acquire();
    // Gives the mutex back: 9012 when the calling thread does not hold it.
    virtual ZQRC Release();

    ZQabsMutexSemaphore(const ZQabsMutexSemaphore&) = delete;
    ZQabsMutexSemaphore& operator=(const ZQabsMutexSemaphore&) = delete;

    // 0 not created yet, 1 created or opened, 2 creation failed.
    std::atomic<int> state{0};

protected:
    ZQSTRING name;
};
