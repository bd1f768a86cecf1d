// ZQDispatcher: the kernel's one agent pool (ZQHotPool), a process-wide
// singleton. The kernel initializes it with its queue at start-up and
// terminates it at server end; jobs get and release their agents through it.
#pragma once

#include "ZQHotPool.h"

class ZQDispatcher : public ZQHotPool {
public:
    // The pool, made on the first call (from any thread).
    static ZQDispatcher* Instance();
    // For tests only: the pool goes (with the agents it still owns), and the
    // next Instance makes a new one, as in a new process. No other thread
    // may use it.
    static void resetForTests();

    ~ZQDispatcher() override;

private:
    ZQDispatcher();
};
