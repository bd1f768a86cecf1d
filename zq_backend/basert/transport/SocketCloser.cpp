/*
 * Closes descriptors on a background thread, so that callers need not wait for it. A caller adds
 * to a pending list; the thread takes the whole list as one batch and closes it with the mutex
 * released. Without a started thread, or with a full list, the caller closes the descriptor
 * itself.
 */
#include "SocketCloser.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "socketerror.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

// More waiting than this and the caller closes itself: the thread is behind.
constexpr std::size_t kMostPending = 256;

}  // namespace

int SocketCloser::start() {
    try {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

// The thread, stopped and joined as it goes, wakes from its wait at the stop.
SocketCloser::~SocketCloser() { flush(); }

void SocketCloser::close(int fd) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable() && pending_.size() < kMostPending) {
            pending_.push_back(fd);
            // The thread sleeps only while the list is empty, so later additions need no wake-up.
            if (pending_.size() == 1) changed_.notify_all();
            return;
        }
    }
    closeNow(fd);
}

void SocketCloser::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && closing_ == 0; });
}

void SocketCloser::run(std::stop_token stop) {
    std::vector<int> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [this] { return !pending_.empty(); });
        // A stop ends the thread only once the list is empty; what is pending is closed first.
        if (pending_.empty()) return;  // stopped
        batch.swap(pending_);
        // Counts the batch just taken off the list, so that flush keeps waiting until those closes
        // are done.
        closing_ = batch.size();
        lock.unlock();
        for (const int fd : batch) closeNow(fd);
        batch.clear();
        lock.lock();
        closing_ = 0;
        changed_.notify_all();
    }
}

void SocketCloser::closeNow(int fd) {
    if (::close(fd) == 0) return;
    const int error = winsockError(errno);
    traceWrite("\t closesocket failed; rc = -1");
    traceWrite("\t Method name: ZQSocket::Receive");
    traceWrite("\t iSocketErr : " + std::to_string(error));
    traceWrite("\t erro: ZQERR_S_CLOSESOCKET_FAILED : " + std::to_string(zqcode::kSocketClose));
}
