// Test support: a kernel that records and answers. A queue on a loopback
// port stands at the kernel's address (KernelPort: the services file, the
// configuration rows and the resolved address point at it), a thread of its
// own records every request that arrives and answers the populate (2),
// replace (5) and purge (6) requests that want a reply on their origin
// port, as the real kernel does when the job of the request ends: the
// request comes back as a reply with the same command, step and edition,
// carrying the answer's code.
//
// What each request is answered with comes from the test's table, by step
// name and kind (run: populate or replace; purge): the first request of the
// step takes the first answer, the next the second, and so on; past the
// end of the list (or without one) the default answer, success at once. An
// answer may carry the warning flag, wait a delay (the thread records and
// answers other requests meanwhile), or be none: the request is then held
// until the test answers it (answerHeld).
//
// The configuration table must exist; the logger's port (when not 0) goes
// into the same services file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "KernelPort.h"
#include "ScratchFolder.h"
#include "ZQRequest.h"

class RecordingKernel {
public:
    using Request = KernelPort::Request;

    struct Answer {
        int code = 0;
        bool warning = false;
        unsigned delayMillis = 0;
        bool none = false;  // recorded, held, not answered
    };
    // The answer kinds: populate and replace requests, purge requests.
    enum class Kind { Run, Purge };

    // Listens and points the kernel at the queue; throws std::runtime_error
    // when it cannot.
    RecordingKernel(const zqtest::ScratchFolder& folder, unsigned loggerPort);
    // Stops the thread; answers still waiting for their delay are dropped.
    ~RecordingKernel();
    RecordingKernel(const RecordingKernel&) = delete;
    RecordingKernel& operator=(const RecordingKernel&) = delete;

    // The answers to the step's next requests of the kind, in order (they
    // replace what the table held for it).
    void answer(const std::string& step, std::vector<Answer> answers, Kind kind = Kind::Run);
    // The answer to every request the table has nothing for.
    void answerByDefault(const Answer& answer);
    // Answers the first held request of the step (of either kind) now;
    // false when none is held.
    bool answerHeld(const std::string& step, const Answer& answer);

    // Every request so far, in the order they arrived.
    std::vector<Request> requests() const;
    // Waits until the requests so far satisfy `done`; false when `millis`
    // passed first.
    bool waitFor(const std::function<bool(const std::vector<Request>&)>& done, unsigned millis) const;
    // Waits until `count` requests have arrived.
    bool waitForCount(std::size_t count, unsigned millis) const;
    // The number of replies sent so far.
    std::size_t answered() const;

    unsigned port() const { return port_.port(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::unique_ptr<ZQRequest> request;
        Answer answer;
    };
    struct Held {
        std::string step;
        std::unique_ptr<ZQRequest> request;
    };

    void run();
    // Records the message and plans (or holds) its answer.
    void take(const ZQKernelMessage& message, const std::string& sender);
    Answer next(Kind kind, const std::string& step);
    // Sends the answers that are due; the time to the next one.
    std::chrono::milliseconds sendDue();
    static void send(ZQRequest& request, const Answer& answer);

    KernelPort port_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Request> requests_;
    std::map<std::pair<Kind, std::string>, std::vector<Answer>> table_;
    Answer default_;
    std::vector<Pending> pending_;
    std::vector<Held> held_;
    std::size_t answered_ = 0;
    bool stop_ = false;
    std::thread thread_;
};
