// FrameBudget: the bytes of received frames that a queue holds in memory,
// whether still arriving on a connection or taken in and waiting for a
// reader, against the queue's bound. The receiving socket reserves room for
// a frame's bytes as they arrive, before it allocates them (FrameReceiver);
// the queue gives the bytes back when the frame leaves it. While a
// reservation does not fit, the socket reads and accepts nothing new (the
// peers' data waits in the system's buffers and backlog); a release then
// signals the event descriptor, which the socket watches.
//
// Anything fits while nothing is held, and the socket lets a frame take the
// rest of its length beyond the bound when only frames that wait for room
// hold any, so a bound below the largest frame cannot stop a queue.
// Reservations and releases come from any thread.
#pragma once

#include <cstddef>
#include <mutex>

class FrameBudget {
public:
    explicit FrameBudget(std::size_t bound);
    ~FrameBudget();
    FrameBudget(const FrameBudget&) = delete;
    FrameBudget& operator=(const FrameBudget&) = delete;

    // Holds bytes when they fit; false (and a wish for a signal) when not.
    bool reserve(std::size_t bytes);
    // Holds bytes whether or not they fit: what the process itself puts on
    // the queue.
    void charge(std::size_t bytes);
    // Gives bytes back; signals the event when a reservation was refused
    // since the last signal.
    void release(std::size_t bytes);
    // Whether the bound is reached; when it is, the next release signals
    // the event, as after a refused reservation.
    bool exhausted();
    std::size_t held() const;

    // Readable after a release that a refused reservation waits for; -1
    // when the event could not be made.
    int eventDescriptor() const { return event_; }
    // Empties the event once the socket has seen it.
    void clearEvent() const;

    // After a large buffer of frame bytes is freed (a frame left the queue, or
    // a growing payload moved to a larger buffer), gives the allocator's free
    // pages back, so that the process's memory follows what the budget holds.
    static void freed(std::size_t bytes);

private:
    mutable std::mutex mutex_;
    const std::size_t bound_;
    std::size_t held_ = 0;
    bool wanted_ = false;
    int event_;
};
