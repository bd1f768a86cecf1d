#include "logsender.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "exitstatus.h"
#include "logdir.h"
#include "messageprint.h"
#include "trace.h"
#include "transportsettings.h"

namespace {

// Set in a child made by fork: the sender's thread and entries are the parent's.
std::atomic<bool> forkedChild{false};
thread_local bool onSenderThread = false;

constexpr int kTracedSendLevel = 3;

// What stays past the end's wait beyond the connect time-out of the send under way.
constexpr auto kEndMargin = std::chrono::seconds(1);

void stopAtEnd() { LogSender::instance().stop(); }

}  // namespace

LogSender& LogSender::instance() {
    static LogSender* const sender = [] {
        pthread_atfork(nullptr, nullptr, [] { forkedChild.store(true, std::memory_order_relaxed); });
        return new LogSender;
    }();
    return *sender;
}

void LogSender::post(const ZQLogMessage& entry) {
    if (forkedChild.load(std::memory_order_relaxed)) {
        (void)ZQLogMessage(entry).sendNow();
        return;
    }
    // A send that writes trace lines (runtime level 3 or more) writes them
    // on the caller's thread, in the order of its other lines.
    if (getDebugBasert() >= kTracedSendLevel) {
        const DirectSend turn;
        (void)ZQLogMessage(entry).sendNow();
        return;
    }
    auto copy = std::make_unique<ZQLogMessage>(entry);
    std::unique_lock lock(mutex_);
    if (!started_ && !stopping_) {
        // The first entry is sent on the caller's thread: what a send makes
        // on first use (the host name read once, its address) is made before
        // the end is registered, so exit destroys it only after the end ran.
        lock.unlock();
        {
            const DirectSend turn;
            (void)copy->sendNow();
        }
        lock.lock();
        if (started_ || stopping_) return;
        try {
            thread_ = std::thread([this] { run(); });
            started_ = true;
            // Both ends of the program: exit runs this, exitWithCode its flushes.
            std::atexit(stopAtEnd);
            addExitFlush(stopAtEnd);
        } catch (const std::system_error&) {
            // No thread to be had: the next entry tries again.
        }
        return;
    }
    if (stopping_) {
        lock.unlock();
        const DirectSend turn;
        (void)copy->sendNow();
        return;
    }
    waiting_.push_back(std::move(copy));
    ++unsent_;
    lock.unlock();
    work_.notify_one();
}

void LogSender::run() {
    onSenderThread = true;
    // exit destroys the objects made after a handler's registration before
    // it runs that handler. A failed send makes some on first use (the
    // fallback file's folder): the end is registered again after the first
    // failure, so that it runs while they still exist; the end waits once.
    bool endAfterFailed = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return (!waiting_.empty() && directs_ == 0) || (stopping_ && waiting_.empty()); });
        if (waiting_.empty()) return;
        std::unique_ptr<ZQLogMessage> entry = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        if (entry->sendNow() != 0 && !endAfterFailed) {
            endAfterFailed = true;
            std::atexit(stopAtEnd);
        }
        entry.reset();
        lock.lock();
        if (--unsent_ == 0) idle_.notify_all();
    }
}

void LogSender::flush() {
    if (forkedChild.load(std::memory_order_relaxed) || onSenderThread) return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return unsent_ == 0; });
}

void LogSender::stop() {
    if (forkedChild.load(std::memory_order_relaxed) || onSenderThread) return;
    std::unique_lock lock(mutex_);
    if (!started_ || stopping_) return;
    stopping_ = true;
    work_.notify_all();
    if (idle_.wait_for(lock, connectTimeout() + kEndMargin, [&] { return unsent_ == 0; })) {
        lock.unlock();
        thread_.join();
        return;
    }
    // The logger holds up the send under way: what waits behind it is kept
    // in the fallback file, as an entry that cannot be delivered is.
    const ZQSTRING fallback = setupLogDir() + kDumpFileName;
    for (const std::unique_ptr<ZQLogMessage>& entry : waiting_) entry->Print(fallback);
    unsent_ -= waiting_.size();
    waiting_.clear();
    thread_.detach();
}

void LogSender::beginDirect() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return unsent_ == 0; });
    ++directs_;
}

void LogSender::endDirect() {
    std::unique_lock lock(mutex_);
    if (--directs_ == 0 && !waiting_.empty()) work_.notify_one();
}

LogSender::DirectSend::DirectSend() {
    if (forkedChild.load(std::memory_order_relaxed) || onSenderThread) return;
    instance().beginDirect();
    counted_ = true;
}

LogSender::DirectSend::~DirectSend() {
    if (counted_) instance().endDirect();
}
