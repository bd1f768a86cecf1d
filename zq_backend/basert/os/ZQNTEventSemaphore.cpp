/*
 * Models an event with a mutex, a condition variable and two values, a flag and a pulse count,
 * kept in a Core that handle_ shares. The constructor calls Create, which records in state whether
 * a Core was obtained, and the other operations look at state before they touch it. Wait sleeps
 * until the flag is set or the count has moved; Signal, SetSignal and ResetSignal all go through
 * Core::change, which wakes the sleepers.
 */
#include "ZQNTEventSemaphore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ZQabsThread.h"
#include "namedobjects.h"
#include "osdetail.h"
#include "trace.h"
#include "zqcodes.h"

// A manual-reset event. A pulse counts a generation: exactly the waiters
// that began before it see the count move, later ones do not.
struct ZQNTEventSemaphore::Core {
    // Guards set and pulses.
    std::mutex mutex;
    // The _any variant is needed because its waits accept a stop token; std::condition_variable
    // has none.
    std::condition_variable_any changed;
    bool set = false;
    // Compared only for being different from a waiter's starting value, never for order.
    std::uint64_t pulses = 0;

    // Sets or clears the event; a pulse also counts a generation. Waiters
    // are woken when either may let them through.
    void change(bool nowSet, bool pulse) {
        {
            // Changing the values under the mutex keeps a waiter from missing the change between
            // its check and its sleep. The block ends before the notify, so woken waiters don't
            // run into a mutex still held here.
            std::lock_guard<std::mutex> lock(mutex);
            set = nowSet;
            if (pulse) ++pulses;
        }
        // Clearing alone can't make a waiter's condition true, so it wakes nobody.
        if (nowSet || pulse) changed.notify_all();
    }
};

ZQNTEventSemaphore::ZQNTEventSemaphore(const ZQSTRING& name) : ZQabsEventSemaphore(name) {
    BasertTrace trace("ZQNTEventSemaphore::ZQNTEventSemaphore()");
    (void)Create();  // the outcome is kept in state
}

ZQNTEventSemaphore::~ZQNTEventSemaphore() {
    BasertTrace trace("ZQNTEventSemaphore::~ZQNTEventSemaphore()");
}

ZQRC ZQNTEventSemaphore::Create() {
    BasertTrace trace("ZQNTEventSemaphore::Create()");
    ZQRC rc;
    int error = 0;
    if (name.empty()) {
        basertDetailSpaced("\tCreateEvent(0,True,False,0)");
        handle_ = std::make_shared<Core>();
    } else {
        basertDetailSpaced("\tCreateEvent(0,True,False,name)");
        // The pointer cast is not checked at run time: it relies on the Event kind holding nothing
        // but Cores.
        handle_ = std::static_pointer_cast<Core>(win::openNamedObject(
            win::NamedKind::Event, std::string(name.toAscii()),
            [] { return std::make_shared<Core>(); }, error));
    }
    if (handle_) {
        basertDetail(3, "\tOpened - handle", handleValue(handle_.get()));
        // 1 means usable, 2 means creation failed; requireCreated accepts only 1.
        state = 1;
    } else {
        state = 2;
        setFailure(rc, zqcode::kEventNotCreated, error, ZQRC::Windows,
                   "ZQNTEventSemaphore::Create");
        basertDetail(3, "Event create failed, rc = ", static_cast<long>(error));
    }
    basertDetail(3, "Create event semaphore return code = ", static_cast<long>(rc.GetCode()));
    basertDetail(3, "Created event semaphore, handle = ", handleValue(handle_.get()));
    return rc;
}

ZQRC ZQNTEventSemaphore::requireCreated(const char* method, const char* line) const {
    ZQRC rc;
    if (state != 1) {
        setFailure(rc, zqcode::kEventNotCreated, 0, ZQRC::Windows, method);
        basertDetailSpaced(line);
    }
    return rc;
}

ZQRC ZQNTEventSemaphore::Wait(std::uint32_t milliseconds) {
    BasertTrace trace("ZQNTEventSemaphore::Wait()");
    ZQRC rc = requireCreated("ZQNTEventSemaphore::Wait", "Wait -> Event not created.");
    if (rc == 0) {
        Core& core = *handle_;
        std::unique_lock<std::mutex> lock(core.mutex);
        // Taken under the mutex, before sleeping. With pulses at 4, this waiter starts at 4 and a
        // pulse to 5 releases it although set is false; a waiter that begins afterwards starts at
        // 5 and sleeps on.
        const std::uint64_t start = core.pulses;
        auto signalled = [&] { return core.set || core.pulses != start; };
        // A stop request of the calling thread ends the wait early, as a time-out.
        const std::stop_token stop = ZQabsThread::StopToken();
        // Both forms test the condition before sleeping, so a set event returns at once even with
        // 0 milliseconds, and both return its final value: a signal that coincides with a stop
        // request still counts. ZQ_INFINITE needs its own branch because as a duration it would
        // run out.
        const bool woken = milliseconds == ZQ_INFINITE
                               ? core.changed.wait(lock, stop, signalled)
                               : core.changed.wait_for(
                                     lock, stop, std::chrono::milliseconds(milliseconds), signalled);
        // Nothing below reads the Core, so signallers needn't wait for the tracing.
        lock.unlock();
        if (woken) {
            basertDetailSpaced("\tEvent has been signaled");
        } else {
            rc = makeFailure({.code = zqcode::kEventTimeout});  // no method name
            basertDetailSpaced("\tEvent wait time out.");
        }
    }
    basertDetail(3, "Wait for event semaphore return code = ", static_cast<long>(rc.GetCode()));
    return rc;
}

ZQRC ZQNTEventSemaphore::Signal() {
    BasertTrace trace("ZQNTEventSemaphore::Signal()");
    ZQRC rc = requireCreated("ZQNTEventSemaphore::Signal", "Signal -> Event not created");
    if (rc == 0) {
        basertDetail(3, "\tSignal the event - use pulse for handle", handleValue(handle_.get()));
        // A pulse leaves the event cleared, even if SetSignal had set it before.
        handle_->change(false, true);
        basertDetailSpaced("\tEvent was signaled successfully");
    }
    basertDetail(3, "Signal event semaphore return code = ", static_cast<long>(rc.GetCode()));
    return rc;
}

ZQRC ZQNTEventSemaphore::SetSignal() {
    BasertTrace trace("ZQNTEventSemaphore::SetSignal()");
    ZQRC rc = requireCreated("ZQNTEventSemaphore::SetSignal", "SetSignal -> Event not created");
    // No generation is counted: the flag alone lets present and later waiters through until it is
    // cleared.
    if (rc == 0) handle_->change(true, false);
    basertDetail(3, "Set event semaphore signal return code = ", static_cast<long>(rc.GetCode()));
    return rc;
}

// Without a created event this does nothing and returns an empty ZQRC. The pulse count stays, so a
// waiter already released by a pulse is not held back.
ZQRC ZQNTEventSemaphore::ResetSignal() {
    BasertTrace trace("ZQNTEventSemaphore::ResetSignal()");
    ZQRC rc;
    if (state == 1) handle_->change(false, false);
    basertDetail(3, "Reset event semaphore signal return code = ", static_cast<long>(rc.GetCode()));
    return rc;
}
