// FrameReceiver: the receiving work of a listening ZQSocket. One thread (the
// queue's receive thread, through ZQSocket::Receive) reads many connections
// at once in one epoll loop, so that no peer that is slow, stalled or idle
// holds up the others:
//   - each connection has its own deadline from accept: the length time-out
//     for the 4 length bytes, then an allowance that grows with the
//     announced length (ReceiveLimits); a peer that misses it is dropped;
//   - connections are capped in all (further ones wait in the backlog) and
//     per peer address: a peer's connections beyond its share are held
//     back, accepted but unread and without a deadline, until one of its
//     open connections ends, so that no sender's frame is dropped that the
//     system has acknowledged; held-back connections count in the cap in all;
//   - with a budget (FrameBudget), a frame's room is reserved as it
//     arrives: the first block, then twice what the frame holds, never
//     more than announced, so that a peer holds only room for what it
//     sent. While the next part does not fit, the connection waits without
//     reading and without its deadline running, and nothing new is
//     accepted, so the system's buffers and backlog push back on senders.
//     Should every frame that holds room wait for more while nothing else
//     holds any (no release can come), the oldest waiting frame takes the
//     rest of its length beyond the bound.
// Frames are handed out in the order they complete, one per next(), each
// failed connection as its failure.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZQRC.h"
#include "transportsettings.h"

class FrameBudget;

class FrameReceiver {
public:
    // Works on the listening socket (non-blocking), which stays the caller's.
    FrameReceiver(int listenSocket, const ReceiveLimits& limits);
    ~FrameReceiver();
    FrameReceiver(const FrameReceiver&) = delete;
    FrameReceiver& operator=(const FrameReceiver&) = delete;

    // Makes the epoll set and the wake-up event: 0, or the errno.
    int open();
    // Bounds the frames in memory by budget, which outlives this object.
    // Set it before the first next(). 0, or the errno of watching its event.
    int setBudget(FrameBudget* budget);

    // The next completed frame (*buffer new[], the caller's; *length its
    // size) or the next connection's failure, as ZQSocket::Receive gives
    // them; peer gets the dotted address of the connection it came from
    // (empty when none). Once woken: what had completed, then 6107 with 10004.
    ZQRC next(unsigned char** buffer, int* length, std::string& peer);
    // Ends a waiting next(), now and for good; from any thread.
    void wake();
    // Drops every connection and what they hold; later calls of next()
    // answer 6107 with 10038. The listening socket is left to its owner.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    // What next() hands out: a frame, or a failure (with the announced
    // length when the failure came after it).
    struct Outcome {
        ZQRC rc;
        std::unique_ptr<unsigned char[]> frame;
        std::uint32_t length = 0;
        bool hasLength = false;
        bool reserved = false;
        in_addr_t peer = 0;
    };

    ZQRC handOut(unsigned char** buffer, int* length, std::string& peer);
    ZQRC stoppedResult() const;
    void waitForEvents(Clock::time_point now);
    bool dispatch(const struct epoll_event* events, int count);
    void serviceReadable();
    int waitTimeout(Clock::time_point now) const;
    bool acceptAllowed(Clock::time_point now) const;
    void watchListen(bool on);
    void watch(Connection& c, bool on);
    void acceptSome();
    void countOpen(Connection& c, Clock::time_point now);
    void holdBack(Connection& c);
    void promote(in_addr_t peer);
    void service(int fd);
    bool readHead(Connection& c);
    bool grow(Connection& c);
    std::size_t nextCapacity(const Connection& c) const;
    void enlarge(Connection& c, std::size_t capacity);
    void awaitRoom(Connection& c);
    bool stalled() const;
    void readBody(Connection& c);
    void complete(Connection& c);
    void fail(Connection& c, int code, int error);
    void finish(Connection& c);
    void closeEnded();
    void expire(Clock::time_point now);
    void resumeWaiting(Clock::time_point now);
    void discard(Outcome& outcome);

    const int listen_;
    const ReceiveLimits limits_;
    FrameBudget* budget_ = nullptr;
    int epoll_ = -1;
    int wakeEvent_ = -1;
    bool listening_ = false;
    bool closed_ = false;
    std::atomic<bool> woken_{false};
    Clock::time_point acceptPausedUntil_{};
    std::unordered_map<int, Connection> connections_;
    // Open connections of each peer address, its held-back ones in the
    // order they came, and how many it had held back since its last one
    // was opened (written to the trace when none is left).
    std::unordered_map<in_addr_t, unsigned> perPeer_;
    std::unordered_map<in_addr_t, std::deque<int>> heldBack_;
    std::unordered_map<in_addr_t, unsigned> heldBackCount_;
    // Connections whose frame waits for room in the budget, in the order
    // they asked.
    std::deque<int> waiting_;
    std::deque<Outcome> ready_;
    // Connections that ended, still to be closed.
    std::vector<int> closing_;
};
