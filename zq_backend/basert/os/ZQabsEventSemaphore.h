// ZQabsEventSemaphore: a manual-reset event, obtained from
// ZQabsFactory::CreateEventSemaphore. Objects created with the same
// non-empty name share one event; an empty name makes it private.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsThread.h"  // ZQ_INFINITE

class ZQabsEventSemaphore {
public:
    explicit ZQabsEventSemaphore(const ZQSTRING& name);
    virtual ~ZQabsEventSemaphore();

    // Waits until the event is set or pulsed, at most the given time
    // (ZQ_INFINITE: no limit). 9001 when the time ran out
    // (also at once for a thread asked to stop), 9018 when the event was not
    // created.
    virtual ZQRC Wait(std::uint32_t milliseconds);
    // Pulse: wakes the threads waiting now and leaves the event not set.
    // 9018 when the event was not created.
    virtual ZQRC Signal();
    // Sets the event: every wait passes until ResetSignal. 9018 when the
    // event was not created.
    virtual ZQRC SetSignal();
    // Sets the event back to not set; does nothing for an event not created.
    virtual ZQRC ResetSignal();

    ZQabsEventSemaphore(const ZQabsEventSemaphore&) = delete;
    ZQabsEventSemaphore& operator=(const ZQabsEventSemaphore&) = delete;

    // 0 not created yet, 1 created or opened, 2 creation failed.
    std::atomic<int> state{0};

protected:
    ZQSTRING name;
};
