#include "RecordingKernel.h"

#include <algorithm>

#include "commandcodes.h"

namespace {

// How long the thread waits for a message before it looks at its stop flag
// and its delayed answers again.
constexpr std::chrono::milliseconds kPoll{50};

}  // namespace

RecordingKernel::RecordingKernel(const zqtest::ScratchFolder& folder, unsigned loggerPort)
    : port_(folder, loggerPort), thread_([this] { run(); }) {}

RecordingKernel::~RecordingKernel() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void RecordingKernel::answer(const std::string& step, std::vector<Answer> answers, Kind kind) {
    std::lock_guard lock(mutex_);
    table_[{kind, step}] = std::move(answers);
}

void RecordingKernel::answerByDefault(const Answer& answer) {
    std::lock_guard lock(mutex_);
    default_ = answer;
}

bool RecordingKernel::answerHeld(const std::string& step, const Answer& answer) {
    std::unique_ptr<ZQRequest> request;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.step == step; });
        if (it == held_.end()) return false;
        request = std::move(it->request);
        held_.erase(it);
    }
    send(*request, answer);
    std::lock_guard lock(mutex_);
    ++answered_;
    changed_.notify_all();
    return true;
}

std::vector<RecordingKernel::Request> RecordingKernel::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool RecordingKernel::waitFor(const std::function<bool(const std::vector<Request>&)>& done, unsigned millis) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(millis), [&] { return done(requests_); });
}

bool RecordingKernel::waitForCount(std::size_t count, unsigned millis) const {
    return waitFor([count](const std::vector<Request>& r) { return r.size() >= count; }, millis);
}

std::size_t RecordingKernel::answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

void RecordingKernel::run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        const auto wait = std::min(kPoll, sendDue());
        ZQKernelMessage message;
        std::string sender;
        if (port_.receive(message, sender, static_cast<unsigned>(std::max<long>(wait.count(), 1))))
            take(message, sender);
    }
}

void RecordingKernel::take(const ZQKernelMessage& message, const std::string& sender) {
    const Request request = KernelPort::describe(message);
    const int command = request.command;
    const bool answered = request.replyNeeded && (command == POPULATE_BE || command == REPLACE_BE || command == PURGE_BE);
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (answered) {
        const Answer a = next(command == PURGE_BE ? Kind::Purge : Kind::Run, request.name);
        auto saved = std::make_unique<ZQRequest>(message, ZQSTRING(sender));
        if (a.none)
            held_.push_back({.step = request.name, .request = std::move(saved)});
        else
            pending_.push_back(
                {.due = Clock::now() + std::chrono::milliseconds(a.delayMillis), .request = std::move(saved), .answer = a});
    }
    changed_.notify_all();
}

RecordingKernel::Answer RecordingKernel::next(Kind kind, const std::string& step) {
    auto it = table_.find({kind, step});
    if (it == table_.end() || it->second.empty()) return default_;
    const Answer a = it->second.front();
    it->second.erase(it->second.begin());
    return a;
}

std::chrono::milliseconds RecordingKernel::sendDue() {
    std::vector<Pending> due;
    auto untilNext = kPoll;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        // Due answers go in the order they were planned.
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                untilNext = std::min(untilNext, std::chrono::ceil<std::chrono::milliseconds>(it->due - now));
                ++it;
            }
        }
    }
    for (Pending& p : due) send(*p.request, p.answer);
    if (!due.empty()) {
        std::lock_guard lock(mutex_);
        answered_ += due.size();
        changed_.notify_all();
    }
    return untilNext;
}

void RecordingKernel::send(ZQRequest& request, const Answer& answer) {
    ZQRC result(answer.code, 0, ZQRC::WhsSrv);
    result.SetWarning(answer.warning ? 1 : 0);
    (void)request.NfyDone(result);
}
