// What the parts of ZQMessageQ share: the texts with a fixed meaning and the
// lock over the message list.
#pragma once

#include <string>
#include <string_view>

#include "ZQMessageQ.h"
#include "ZQabsMutexSemaphore.h"
#include "trace.h"

inline constexpr std::u16string_view kPingPrefix = u"PING SEND TO ";
inline constexpr std::u16string_view kStopText = u"STOP RECEIVING";
inline constexpr std::u16string_view kNoticePrefix = u"PING ERROR ";

// Logs, whatever the trace level, that a call on the queue's event failed:
// "<method>: <call> != ZQ_OK".
inline void logEventFailure(std::string_view method, std::string_view call) {
    std::string text(method);
    text += ": ";
    text += call;
    text += " != ZQ_OK";
    traceDetail("ZQTrace: ts =", text);
}

// Holds the queue's mutex for a scope. A failure to take or give it back is
// logged, whatever the trace level, as "<method>: mutex->Acquire != ZQ_OK"
// or "... Release ..."; a caller that did not get the lock leaves the list
// alone.
class ZQMessageQ::ListLock {
public:
    ListLock(ZQabsMutexSemaphore& mutex, std::string_view method, bool take = true)
        : mutex_(mutex), method_(method) {
        if (take) lock();
    }
    ~ListLock() { unlock(); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    void lock() {
        failure_ = mutex_.Acquire();
        held_ = failure_ == 0;
        if (!held_) log(": mutex->Acquire != ZQ_OK");
    }
    void unlock() {
        if (!held_) return;
        held_ = false;
        if (mutex_.Release() != 0) log(": mutex->Release != ZQ_OK");
    }
    bool held() const { return held_; }
    // Why the lock could not be taken.
    const ZQRC& failure() const { return failure_; }

private:
    void log(std::string_view what) const {
        std::string text(method_);
        text += what;
        traceDetail("ZQTrace: ts =", text);
    }

    ZQabsMutexSemaphore& mutex_;
    std::string_view method_;
    bool held_ = false;
    ZQRC failure_;
};
