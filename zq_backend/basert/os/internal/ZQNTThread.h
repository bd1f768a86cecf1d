// ZQNTThread: a ZQabsThread over a POSIX thread. Internal to basert.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>

#include "ZQabsThread.h"

class ZQNTThread : public ZQabsThread {
public:
    ZQNTThread(ZQThreadRoutine routine, void* argument);
    ~ZQNTThread() override;

    ZQRC StartThread() override;
    ZQRC TerminateThread() override;
    ZQRC WaitForTermination(unsigned int milliseconds) override;

    struct Run;  // what the object and its running thread share

private:
    static void* threadMain(void* run);
    // The id for a trace line: the running thread's (waited for until it
    // has published it), else the last one kept.
    std::uint32_t tracedId() const;

    std::shared_ptr<Run> run_;  // the started thread's; null when there is no handle
    pthread_t handle_{};
    std::uint32_t id_ = 0;      // the joined thread's kernel id, kept after termination
};
