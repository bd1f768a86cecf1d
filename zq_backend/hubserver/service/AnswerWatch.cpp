/*
 * Reports a database call that takes longer than the answer time. begin and end mark the call in
 * since_, and the thread running run sleeps until that mark is due. since_, outage_ and quit_ are
 * shared under mutex_, and changed_ wakes the thread for a new call or the end.
 */
#include "AnswerWatch.h"

#include <cstdlib>
#include <string>
#include <utility>

std::chrono::seconds AnswerWatch::configuredTime() {
    constexpr long kDefaultSeconds = 30;
    const char* text = std::getenv("ZQS_DB_TIMEOUT");
    // "45" gives 45 seconds; "5s" stops at the s and gives the default 30; "0" gives zero, for
    // which begin and end do nothing.
    if (!text || !*text) return std::chrono::seconds(kDefaultSeconds);
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    // A text that is no count of seconds leaves the default.
    if (*end != '\0' || seconds < 0) return std::chrono::seconds(kDefaultSeconds);
    return std::chrono::seconds(seconds);
}

AnswerWatch::AnswerWatch(OutageVoice voice, std::chrono::milliseconds answerTime)
    : answerTime_(answerTime), outage_(std::move(voice), "the control database does not answer") {}

AnswerWatch::~AnswerWatch() {
    {
        // Set under the lock so that run cannot miss the wake-up between testing quit_ and
        // starting to wait.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AnswerWatch::begin() {
    if (answerTime_.count() == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        since_ = Clock::now();
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void AnswerWatch::end() {
    if (answerTime_.count() == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // No notify is needed: a thread still waiting for the old due time wakes, finds since_ empty
    // and waits on.
    since_.reset();
}

void AnswerWatch::answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    outage_.end();
}

// Waits for a watched call to pass the answer time, then reports it once.
void AnswerWatch::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        // While an outage is active there is no deadline to wait for, which keeps it to a single
        // report.
        if (!since_ || outage_.active()) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point due = *since_ + answerTime_;
        if (Clock::now() < due) {
            changed_.wait_until(lock, due);
            continue;  // looks again: the call may have answered meanwhile
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(answerTime_).count();
        outage_.begin("no answer within " + std::to_string(seconds) + " s");
    }
}
