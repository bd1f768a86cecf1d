#include "ZQNTThread.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "osdetail.h"
#include "trace.h"
#include "zqcodes.h"

struct ZQNTThread::Run {
    ZQThreadRoutine routine;
    void* argument;
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable changed;
    bool idKnown = false;   // the thread has published its id
    bool finished = false;  // the routine has returned
    std::uint32_t id = 0;

    // The thread's kernel id, waited for until the thread has published it.
    std::uint32_t knownId() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return idKnown; });
        return id;
    }

    // Waits until the routine has returned, at most the given time
    // (ZQ_INFINITE: no limit). True when it has.
    bool waitFinished(std::uint32_t milliseconds) {
        std::unique_lock<std::mutex> lock(mutex);
        auto done = [this] { return finished; };
        if (milliseconds == ZQ_INFINITE) {
            changed.wait(lock, done);
            return true;
        }
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    }
};

ZQNTThread::ZQNTThread(ZQThreadRoutine routine, void* argument) : ZQabsThread(routine, argument) {
    BasertTrace trace("ZQNTThread::ZQNTThread()");
}

namespace {

// The run state of the calling thread when a ZQNTThread started it.
thread_local const ZQNTThread::Run* t_currentRun = nullptr;

}  // namespace

ZQNTThread::~ZQNTThread() {
    BasertTrace trace("ZQNTThread::~ZQNTThread()");
    // The thread keeps running on its own; its share of the run state
    // outlives this object.
    if (run_ && pthread_detach(handle_) != 0) traceWrite("Error closing thread handle");
}

namespace {

// A thread's failure record names its origin, process and host.
void threadFailure(ZQRC& rc, int code, int secondary, ZQRC::domainType domain, const char* method) {
    setFailure(rc, code, secondary, domain, method, kProcessAndHostOrigin);
}

}  // namespace

void* ZQNTThread::threadMain(void* arg) {
    std::unique_ptr<std::shared_ptr<Run>> owner(static_cast<std::shared_ptr<Run>*>(arg));
    Run& run = **owner;
    BindStopToken(run.stop.get_token());
    t_currentRun = &run;
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.id = static_cast<std::uint32_t>(currentThreadId());
        run.idKnown = true;
    }
    run.changed.notify_all();
    // The routine starts at once: the starter does not wait for the thread,
    // and what the routine may use of its own thread object (the run state,
    // the id) is the thread's own or was made before the thread.
    run.routine(run.argument);
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.finished = true;
    }
    run.changed.notify_all();
    return nullptr;
}

ZQRC ZQNTThread::StartThread() {
    BasertTrace trace("ZQNTThread::StartThread()");
    ZQRC rc;
    if (run_) {
        threadFailure(rc, zqcode::kThreadStarted, 0, ZQRC::WhsSrv, "ZQNTThread::StartThread");
        basertDetailSpaced(" Thread already created.");
    } else {
        run_ = std::make_shared<Run>();
        run_->routine = routine;
        run_->argument = argument;
        auto* arg = new std::shared_ptr<Run>(run_);
        if (const int err = pthread_create(&handle_, nullptr, &threadMain, arg); err != 0) {
            delete arg;
            run_.reset();
            threadFailure(rc, zqcode::kThreadCreate, err, ZQRC::Windows, "ZQNTThread::StartThread");
            basertDetail(3, " Failed to create thread; rc = ", static_cast<long>(err));
        }
    }
    // The identifier is the thread's kernel id, known once it runs: only
    // the trace line waits for it.
    if (getDebugBasert() > 3) basertDetail(3, "Thread started with ID = ", static_cast<long>(tracedId()));
    return rc;
}

ZQRC ZQNTThread::TerminateThread() {
    static constexpr const char* kMethod = "ZQNTThread::TerminateThread";
    BasertTrace trace("ZQNTThread::TerminateThread()");
    ZQRC rc;
    if (!run_) {
        threadFailure(rc, zqcode::kThreadNotStarted, 0, ZQRC::WhsSrv, kMethod);
        basertDetail(3, " Thread not created; rc = ", static_cast<long>(rc.GetSecondaryCode()));
    } else if (t_currentRun == run_.get()) {
        // A thread cannot wait for its own end: it is asked to stop and
        // finds out when it next looks.
        run_->stop.request_stop();
        threadFailure(rc, zqcode::kThreadEnd, EDEADLK, ZQRC::Windows, kMethod);
        basertDetail(3, " Failed to terminate thread; rc = ", static_cast<long>(EDEADLK));
    } else {
        // No thread can be ended safely from outside: ask it to stop, which
        // wakes its runtime sleeps and waits, and give it a grace period.
        run_->stop.request_stop();
        if (run_->waitFinished(kStopGraceMillis)) {
            if (pthread_join(handle_, nullptr) != 0) traceWrite("Error closing Thread handle");
            id_ = run_->knownId();
            run_.reset();
        } else {
            threadFailure(rc, zqcode::kThreadEnd, ETIMEDOUT, ZQRC::Windows, kMethod);
            basertDetail(3, " Failed to terminate thread; rc = ", static_cast<long>(ETIMEDOUT));
        }
    }
    if (getDebugBasert() > 3) basertDetail(3, "Thread Terminated, ID = ", static_cast<long>(tracedId()));
    return rc;
}

ZQRC ZQNTThread::WaitForTermination(unsigned int milliseconds) {
    BasertTrace trace("ZQNTThread::WaitForTermination()");
    ZQRC rc;
    if (run_) {
        run_->waitFinished(milliseconds);  // ended or not, the wait succeeds
    } else {
        threadFailure(rc, zqcode::kThreadNotStarted, 0, ZQRC::WhsSrv,
                      "ZQNTThread::WaitForTermination");
        basertDetailSpaced(" Thread not created. ");
    }
    if (getDebugBasert() > 3) basertDetail(3, "Waiting to terminate thread, ID = ", static_cast<long>(tracedId()));
    return rc;
}

std::uint32_t ZQNTThread::tracedId() const { return run_ ? run_->knownId() : id_; }
