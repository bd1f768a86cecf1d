// AnswerWatch: a time-out on this side of the calls that a service program
// makes to its control database. A call that has not answered within the
// answer time is reported once as an outage (StoreOutage: the log and the
// system log) while it goes on waiting, and its end once when a store has
// succeeded again (answered): a server that answers every try only with its
// statement time-out or a failure is one outage.
// The answer time is ZQS_DB_TIMEOUT seconds (30 when not set, none for 0).
//
// The call itself is not cut short: a server whose process is stopped
// answers neither the statement time-out nor a cancel, and the session it
// holds keeps the program's claim, so a new connection could not take the
// store over. What waits meanwhile stays where the store policy keeps it,
// and a stop takes it to the fallback file (see HubLogger).
//
// One thread calls watched at a time; the watch runs on a thread of its
// own, started at the first call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "StoreOutage.h"

class AnswerWatch {
public:
    using Clock = std::chrono::steady_clock;

    // The answer time from ZQS_DB_TIMEOUT; zero for none.
    static std::chrono::seconds configuredTime();

    AnswerWatch(OutageVoice voice, std::chrono::milliseconds answerTime);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Runs call under the watch; its result.
    template <class Call>
    auto watched(Call&& call) {
        const Scope scope(*this);
        return call();
    }
    // A store succeeded: reports the end of an outage that was reported.
    void answered();

private:
    class Scope {
    public:
        explicit Scope(AnswerWatch& watch) : watch_(watch) { watch_.begin(); }
        ~Scope() { watch_.end(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AnswerWatch& watch_;
    };

    void begin();
    void end();
    void run();

    const std::chrono::milliseconds answerTime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_: when the watched call began, the outage, the end.
    std::optional<Clock::time_point> since_;
    StoreOutage outage_;
    bool quit_ = false;
    std::thread thread_;
};
