#include "FrameReceiver.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "FrameBudget.h"
#include "ZQSocket.h"
#include "socketerror.h"
#include "socketio.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

constexpr const char* kReceive = "ZQSocket::Receive";
constexpr std::string_view kZQTrace = "ZQTrace: ts=";

// Bytes asked for by the first receive call of a frame: the length and a
// payload of this size come in one call, as most messages do.
constexpr std::size_t kFirstBlock = 4096;
// Connections accepted in one turn of the loop, and receive calls made for
// one connection, before the others get their turn.
constexpr int kAcceptsPerTurn = 32;
constexpr int kReadsPerTurn = 8;
constexpr int kEventsPerWait = 64;
// After an accept fails for want of descriptors or memory: no accept for
// this long, so that the loop does not spin on a listening socket that
// stays readable.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// The dotted address of a peer ("?" for none that prints).
std::string peerText(in_addr_t peer) {
    in_addr address{};
    address.s_addr = peer;
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// A refused frame's line, whatever the trace level (one line per refused
// connection): the code and the peer that sent it in the line itself, and
// the socket error, or that the peer closed the connection mid-frame.
void traceRefused(std::string_view what, int code, in_addr_t peer, int error) {
    std::string line(what);
    line += " rc=" + std::to_string(code) + " from " + peerText(peer);
    line += error != 0 ? ", socket error " + std::to_string(error) : std::string(", the peer closed the connection");
    traceDetail(kZQTrace, line);
}

}  // namespace

struct FrameReceiver::Connection {
    int fd = -1;
    in_addr_t peer = 0;
    Clock::time_point deadline;
    Clock::time_point accepted;
    unsigned char head[4]{};
    std::size_t headGot = 0;
    std::uint32_t announced = 0;
    // The payload so far: capacity bytes made, bodyGot of them received;
    // room is what the budget holds for it (its capacity, 0 without one).
    std::unique_ptr<unsigned char[]> body;
    std::size_t capacity = 0;
    std::size_t bodyGot = 0;
    std::size_t room = 0;
    bool registered = false;
    // Held back at its peer's share: accepted, not read, no deadline.
    bool heldBack = false;
    // Waiting for room in the budget, since then; early holds the payload
    // bytes that came with the length until the payload is made.
    bool waiting = false;
    Clock::time_point waitingSince;
    std::vector<unsigned char> early;
    // The sizes of the blocks received, kept only for a trace that dumps them.
    bool dumping = false;
    std::vector<std::size_t> blocks;
};

FrameReceiver::FrameReceiver(int listenSocket, const ReceiveLimits& limits) : listen_(listenSocket), limits_(limits) {}

FrameReceiver::~FrameReceiver() {
    close();
    if (wakeEvent_ >= 0) ::close(wakeEvent_);
    if (epoll_ >= 0) ::close(epoll_);
}

int FrameReceiver::open() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return errno;
    wakeEvent_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeEvent_ < 0) return errno;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeEvent_;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeEvent_, &event) != 0) return errno;
    return 0;
}

int FrameReceiver::setBudget(FrameBudget* budget) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = budget->eventDescriptor();
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, event.data.fd, &event) != 0) return errno;
    budget_ = budget;
    return 0;
}

void FrameReceiver::wake() {
    woken_ = true;
    const std::uint64_t one = 1;
    if (wakeEvent_ >= 0) (void)!write(wakeEvent_, &one, sizeof one);  // a full counter wakes all the same
}

void FrameReceiver::close() {
    closed_ = true;  // nothing held back is opened any more
    for (Outcome& outcome : ready_) discard(outcome);
    ready_.clear();
    while (!connections_.empty()) finish(connections_.begin()->second);
    closeEnded();
    waiting_.clear();
    listening_ = false;
}

ZQRC FrameReceiver::next(unsigned char** buffer, int* length, std::string& peer) {
    peer.clear();
    closeEnded();  // those of the frames handed out before
    for (;;) {
        if (!ready_.empty()) return handOut(buffer, length, peer);
        if (woken_ || closed_) return stoppedResult();
        const Clock::time_point now = Clock::now();
        resumeWaiting(now);
        expire(now);
        if (ready_.empty()) waitForEvents(now);
    }
}

ZQRC FrameReceiver::handOut(unsigned char** buffer, int* length, std::string& peer) {
    Outcome outcome = std::move(ready_.front());
    ready_.pop_front();
    if (outcome.peer != 0) peer = peerText(outcome.peer);
    if (outcome.hasLength) *length = static_cast<int>(outcome.length);
    if (outcome.rc == 0) {
        *buffer = outcome.frame.release();
    } else if (outcome.hasLength) {
        *buffer = nullptr;
    }
    return outcome.rc;
}

ZQRC FrameReceiver::stoppedResult() const {
    ZQRC rc;
    ZQSocket::FormatZQRC(rc, kReceive, woken_ ? wsa::kInterrupted : wsa::kNotSocket, zqcode::kSocketAccept);
    basertDetail(3, "\tAccept Socket rc=", long{zqcode::kSocketAccept});
    return rc;
}

bool FrameReceiver::acceptAllowed(Clock::time_point now) const {
    return connections_.size() < limits_.connections && waiting_.empty() && !(budget_ && budget_->exhausted()) &&
           now >= acceptPausedUntil_;
}

// The wait ends at the earliest deadline of a connection being read, or
// when accepting may start again.
int FrameReceiver::waitTimeout(Clock::time_point now) const {
    Clock::time_point until = Clock::time_point::max();
    for (const auto& [fd, c] : connections_)
        if (!c.waiting && !c.heldBack) until = std::min(until, c.deadline);
    if (!listening_ && acceptPausedUntil_ > now) until = std::min(until, acceptPausedUntil_);
    if (until == Clock::time_point::max()) return -1;
    if (until <= now) return 0;
    // Rounded up, so that a deadline has passed when the wait ends.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::min<long long>(ms, 86400000));
}

void FrameReceiver::waitForEvents(Clock::time_point now) {
    watchListen(acceptAllowed(now));
    epoll_event events[kEventsPerWait];
    const int count = epoll_wait(epoll_, events, kEventsPerWait, waitTimeout(now));
    // Only a signal can interrupt the wait on a set this object made.
    if (count > 0 && dispatch(events, count)) acceptSome();
}

// Reads the open connections that have something to read, and takes the
// events of the wake-up and the budget. True when the listening socket has
// connections waiting.
bool FrameReceiver::dispatch(const epoll_event* events, int count) {
    bool acceptNow = false;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wakeEvent_) {
            std::uint64_t value = 0;
            (void)!read(wakeEvent_, &value, sizeof value);
        } else if (budget_ && fd == budget_->eventDescriptor()) {
            budget_->clearEvent();  // the next turn resumes the waiting connections
        } else if (fd == listen_) {
            acceptNow = true;
        } else {
            service(fd);
        }
    }
    return acceptNow;
}

// New connections are read only after the open ones that have something to
// read: a connection accepted before its sender wrote may have its frame by
// now, and that sender's next connection, made after the frame was written,
// is the one about to be read. So its frame never completes first.
void FrameReceiver::serviceReadable() {
    epoll_event events[kEventsPerWait];
    int count = 0;
    do {
        count = epoll_wait(epoll_, events, kEventsPerWait, 0);
        if (count > 0) (void)dispatch(events, count);  // accepting is the caller's
    } while (count == kEventsPerWait);
}

void FrameReceiver::watchListen(bool on) {
    if (on == listening_) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_;
    if (epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listen_, &event) == 0) listening_ = on;
}

void FrameReceiver::watch(Connection& c, bool on) {
    if (on == c.registered) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = c.fd;
    if (epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, c.fd, &event) == 0) c.registered = on;
}

// Accepts what waits in the backlog, as far as the caps and the budget let
// it, and reads each new connection at once: most frames are whole by then.
void FrameReceiver::acceptSome() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        const Clock::time_point now = Clock::now();
        if (!acceptAllowed(now)) return;
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const int fd = accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED) continue;
            if (wouldBlock(err)) return;
            acceptPausedUntil_ = now + kAcceptPause;
            Outcome& failed = ready_.emplace_back();
            ZQSocket::FormatZQRC(failed.rc, kReceive, winsockError(err), zqcode::kSocketAccept);
            basertDetail(3, "\tAccept Socket rc=", long{zqcode::kSocketAccept});
            return;
        }
        Connection& c = connections_[fd];
        c.fd = fd;
        c.peer = peer.sin_addr.s_addr;
        if (const auto count = perPeer_.find(c.peer); count != perPeer_.end() && count->second >= limits_.peerConnections) {
            holdBack(c);
            continue;
        }
        countOpen(c, now);
        serviceReadable();
        service(fd);
        const auto open = connections_.find(fd);
        if (open != connections_.end() && !open->second.waiting) watch(open->second, true);
    }
}

// Counts the connection as one of its peer's open ones and starts its
// deadline.
void FrameReceiver::countOpen(Connection& c, Clock::time_point now) {
    ++perPeer_[c.peer];
    c.heldBack = false;
    c.accepted = now;
    c.deadline = now + limits_.lengthTimeout;
}

// A peer address that holds its share of open connections gets no more: the
// new one waits, unread, until one of the peer's open ones ends. Closing it
// would drop a frame that its sender has been told arrived.
void FrameReceiver::holdBack(Connection& c) {
    c.heldBack = true;
    heldBack_[c.peer].push_back(c.fd);
    ++heldBackCount_[c.peer];
}

// One of the peer's open connections ended: its oldest held-back one is
// read from now on. When none is left, the trace says how many were held.
void FrameReceiver::promote(in_addr_t peer) {
    const auto held = heldBack_.find(peer);
    if (held == heldBack_.end()) return;
    Connection& c = connections_.at(held->second.front());
    held->second.pop_front();
    if (held->second.empty()) {
        heldBack_.erase(held);
        traceDetail(kZQTrace, "\tRead " + std::to_string(heldBackCount_[peer]) + " connection(s) of " + peerText(peer) +
                                  " held back at its share of open connections",
                    long{limits_.peerConnections});
        heldBackCount_.erase(peer);
    }
    countOpen(c, Clock::now());
    watch(c, true);
}

void FrameReceiver::service(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& c = found->second;
    if (c.waiting || c.heldBack) return;
    if (c.headGot < 4 && !readHead(c)) return;
    readBody(c);
}

// Reads what has arrived of the length and the first block of the payload.
// True when the payload can be read on; false when the length is not in
// yet, the connection waits for room, or it is finished.
bool FrameReceiver::readHead(Connection& c) {
    unsigned char block[4 + kFirstBlock];
    const std::size_t missing = 4 - c.headGot;
    ssize_t got = 0;
    do {
        got = recv(c.fd, block, missing + kFirstBlock, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && wouldBlock(errno)) return false;
    if (got <= 0) {
        fail(c, zqcode::kSocketReceiveLength, got == 0 ? 0 : winsockError(errno));
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(got);
    const std::size_t headBytes = std::min(missing, bytes);
    std::memcpy(c.head + c.headGot, block, headBytes);
    c.headGot += headBytes;
    if (c.headGot < 4) return false;

    std::uint32_t announced = 0;
    std::memcpy(&announced, c.head, 4);
    c.announced = ntohl(announced);
    if (c.announced > static_cast<std::uint32_t>(ZQSocket::kMaxPayload)) {
        fail(c, zqcode::kSocketTooLarge, 0);
        return false;
    }
    // A frame of length 0 fails at once: the system sends no empty message.
    if (c.announced == 0) {
        fail(c, zqcode::kSocketReceive, 0);
        return false;
    }
    c.dumping = getDebugBasert() > 3;
    c.deadline = c.accepted + limits_.frameAllowance(c.announced);
    const std::size_t early = std::min<std::size_t>(bytes - headBytes, c.announced);
    c.early.assign(block + headBytes, block + headBytes + early);
    return grow(c);
}

// Makes room for the next part of the payload, reserved in the budget
// first; when it does not fit, the connection waits for it behind those
// that wait already. True when the payload can take more.
bool FrameReceiver::grow(Connection& c) {
    const std::size_t capacity = nextCapacity(c);
    if (budget_) {
        if (!waiting_.empty() || !budget_->reserve(capacity - c.capacity)) {
            awaitRoom(c);
            return false;
        }
        c.room += capacity - c.capacity;
    }
    enlarge(c, capacity);
    return true;
}

// The first block, then twice what the payload holds, at most its length:
// a peer holds room for little more than it has sent.
std::size_t FrameReceiver::nextCapacity(const Connection& c) const {
    return std::min<std::size_t>(c.announced, c.capacity == 0 ? kFirstBlock : c.capacity * 2);
}

void FrameReceiver::enlarge(Connection& c, std::size_t capacity) {
    std::unique_ptr<unsigned char[]> body(new unsigned char[capacity]);
    if (c.capacity == 0) {
        // The bytes that came with the length begin the payload.
        c.bodyGot = c.early.size();
        if (c.bodyGot > 0) std::memcpy(body.get(), c.early.data(), c.bodyGot);
        if (c.dumping && c.bodyGot > 0) c.blocks.push_back(c.bodyGot);
        c.early = {};
    } else {
        std::memcpy(body.get(), c.body.get(), c.bodyGot);
    }
    c.body = std::move(body);
    FrameBudget::freed(c.capacity);
    c.capacity = capacity;
}

void FrameReceiver::awaitRoom(Connection& c) {
    c.waiting = true;
    c.waitingSince = Clock::now();
    waiting_.push_back(c.fd);
    watch(c, false);
}

// Room came: the waiting connections take it in their order; the time they
// waited does not count against them. When no release can come, the first
// takes the rest of its length beyond the bound and completes.
void FrameReceiver::resumeWaiting(Clock::time_point now) {
    while (!waiting_.empty()) {
        Connection& c = connections_.at(waiting_.front());
        std::size_t capacity = nextCapacity(c);
        if (!budget_->reserve(capacity - c.capacity)) {
            if (!stalled()) return;
            capacity = c.announced;
            budget_->charge(capacity - c.capacity);
        }
        waiting_.pop_front();
        c.room += capacity - c.capacity;
        c.waiting = false;
        const Clock::duration waited = now - c.waitingSince;
        c.accepted += waited;
        c.deadline += waited;
        enlarge(c, capacity);
        watch(c, true);
    }
}

// Whether no release can come: every connection that holds room waits for
// more, and nothing else (a frame taken in) holds any.
bool FrameReceiver::stalled() const {
    std::size_t rooms = 0;
    for (const auto& [fd, c] : connections_) {
        if (c.room > 0 && !c.waiting) return false;
        rooms += c.room;
    }
    return budget_->held() <= rooms;
}

void FrameReceiver::readBody(Connection& c) {
    for (int reads = 0; c.bodyGot < c.announced; ++reads) {
        if (reads == kReadsPerTurn) return;  // the others' turn; the rest is still there
        if (c.bodyGot == c.capacity && !grow(c)) return;   // waits for room
        const ssize_t got = recv(c.fd, c.body.get() + c.bodyGot, c.capacity - c.bodyGot, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && wouldBlock(errno)) return;
        if (got <= 0) {
            fail(c, zqcode::kSocketReceive, got == 0 ? 0 : winsockError(errno));
            return;
        }
        if (c.dumping) c.blocks.push_back(static_cast<std::size_t>(got));
        c.bodyGot += static_cast<std::size_t>(got);
    }
    complete(c);
}

void FrameReceiver::complete(Connection& c) {
    basertDetail(2, "ZQSocket::Recieve MsgLen = ", static_cast<long>(c.announced));
    swapUnits(c.body.get(), c.announced);
    if (getDebugBasert() > 3) {
        TracedPayload traced(c.body.get(), c.announced);
        traced.hexDumpBlocks(c.blocks);
        traced.traceText(kBasertTs, kReceive, 200);
    }
    Outcome& done = ready_.emplace_back();
    done.peer = c.peer;
    done.frame = std::move(c.body);
    done.length = c.announced;
    done.hasLength = true;
    done.reserved = c.room != 0;  // the whole length by now
    c.room = 0;                   // the reservation goes with the frame
    finish(c);
}

void FrameReceiver::fail(Connection& c, int code, int error) {
    Outcome& failed = ready_.emplace_back();
    failed.peer = c.peer;
    switch (code) {
        case zqcode::kSocketReceiveLength:
            ZQSocket::FormatZQRC(failed.rc, kReceive, error, code, "4");
            traceRefused("\tReceive Socket message length failed with", code, c.peer, error);
            break;
        case zqcode::kSocketTooLarge:
            ZQSocket::FormatZQRC(failed.rc, kReceive, 0, code, ZQSTRING::number(ZQSocket::kMaxPayload),
                                 ZQSTRING::number(c.announced));
            traceDetail(kZQTrace, "\tReceive Socket message length above the limit rc=" + std::to_string(code) +
                                      " from " + peerText(c.peer) + ", length " + std::to_string(c.announced));
            break;
        default:
            ZQSocket::FormatZQRC(failed.rc, kReceive, error, code, ZQSTRING::number(c.announced));
            traceRefused("\tReceive ZQ TCPIP Message data", code, c.peer, error);
            failed.length = c.announced;
            failed.hasLength = true;
            break;
    }
    finish(c);
}

// Closes the connection and forgets it; a reservation it holds goes back,
// and an open one makes room for its peer's next held-back one.
void FrameReceiver::finish(Connection& c) {
    const int fd = c.fd;
    const in_addr_t peer = c.peer;
    const bool wasOpen = !c.heldBack;
    if (c.room > 0 && budget_) budget_->release(c.room);
    if (c.waiting) waiting_.erase(std::find(waiting_.begin(), waiting_.end(), fd));
    if (!wasOpen) {
        std::deque<int>& held = heldBack_.at(peer);
        held.erase(std::find(held.begin(), held.end(), fd));
        if (held.empty()) heldBack_.erase(peer);
    } else if (const auto count = perPeer_.find(peer); count != perPeer_.end() && --count->second == 0) {
        perPeer_.erase(count);
    }
    closing_.push_back(fd);
    connections_.erase(fd);
    if (wasOpen && !closed_) promote(peer);
}

// Closing a socket takes long next to the rest of a small frame's work, and
// the peer waits for none of it: the connections that ended are closed once
// their frames have been handed out, before the next wait. Until then their
// descriptors stay taken, so no new connection can come with the same one.
void FrameReceiver::closeEnded() {
    for (const int fd : closing_) {
        if (::close(fd) == 0) continue;
        const int error = winsockError(errno);
        traceWrite("\t closesocket failed; rc = -1");
        traceWrite("\t Method name: ZQSocket::Receive");
        traceWrite("\t iSocketErr : " + std::to_string(error));
        traceWrite("\t erro: ZQERR_S_CLOSESOCKET_FAILED : " + std::to_string(zqcode::kSocketClose));
    }
    closing_.clear();
}

// Drops every connection being read whose deadline has passed.
void FrameReceiver::expire(Clock::time_point now) {
    std::vector<int> late;
    for (const auto& [fd, c] : connections_)
        if (!c.waiting && !c.heldBack && c.deadline <= now) late.push_back(fd);
    for (const int fd : late) {
        Connection& c = connections_.at(fd);
        fail(c, c.headGot < 4 ? zqcode::kSocketReceiveLength : zqcode::kSocketReceive, wsa::kTimedOut);
    }
}

void FrameReceiver::discard(Outcome& outcome) {
    if (outcome.reserved && budget_) budget_->release(outcome.length);
    outcome.reserved = false;
}
