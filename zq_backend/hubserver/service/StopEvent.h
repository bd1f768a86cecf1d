// StopEvent: a service program's request to stop. Loops look at isSet;
// within waits for the request, so a wait that began before it ends at
// once and one that begins after it does not wait at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class StopEvent {
public:
    // Asks for the stop; from any thread, any number of times.
    void set();
    bool isSet() const { return set_; }
    // Waits up to ms; true when the stop was asked for, before or meanwhile.
    bool within(unsigned ms);
    // Forgets the request, for a program whose work starts again (tests).
    void reset();

private:
    std::atomic<bool> set_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
