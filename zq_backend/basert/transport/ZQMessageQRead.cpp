// ZQMessageQ: reading. Every look at the list and every change of it is made
// under the queue's lock; waits are made without it, on the event.
#include <chrono>
#include <exception>

#include "ZQMessageQ.h"
#include "ZQabsEventSemaphore.h"
#include "messageprint.h"
#include "messagequeuedetail.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, 0 when it has passed.
std::uint32_t millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
}

// Makes the lines that follow an exception in Receive visible, then says so.
void traceCaughtException() {
    if (getDebugBasert() < 3) {
        setDebugBasert(3);
        traceDetail(kBasertTsSpaced, "... kqbase::Receive() TRACELVL set to 3 for basert");
    }
    traceDetail(kBasertTsSpaced, "... kqbase::Receive() caught exception");
}

}  // namespace

// Returns success with the lock held and a message queued, or the failure
// (9117 when the time ran out) without the lock. The event is reset only
// while the list is seen empty under the lock, so no append is missed, and
// a set event with nothing queued does not end the wait early. A message
// found only as the time ran out is taken too; reportLate writes a line
// about it.
ZQRC ZQMessageQ::awaitMessage(ListLock& lock, unsigned int timeout, const char* method, bool reportLate) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
    basertDetail(2, "\tWaiting for message to arrive or until timeout=", static_cast<long>(timeout / 1000));
    for (;;) {
        lock.lock();
        if (!lock.held()) return lock.failure();
        if (!messageList.empty()) return ZQRC();
        const ZQRC reset = pMessageEvent->ResetSignal();
        lock.unlock();
        if (reset != 0) {
            logEventFailure(method, "ResetSignal");
            return reset;
        }

        const ZQRC waited = pMessageEvent->Wait(timeout == ZQ_INFINITE ? ZQ_INFINITE : millisecondsLeft(deadline));
        if (waited == zqcode::kEventTimeout) {
            // A message that arrived as the time ran out is still taken.
            lock.lock();
            if (!lock.held()) return lock.failure();
            if (!messageList.empty()) {
                if (reportLate) traceWrite("We timed out but still have a message on the queue");
                return ZQRC();
            }
            lock.unlock();
            basertDetail(2, "Waiting for message timed out.");
            ZQRC rc;
            FormatZQRC(rc, method, zqcode::kQueueTimeout);
            return rc;
        }
        if (waited != 0) return waited;
    }
}

// Removes the poll-failure notice at index: 9124 with its text as token 1.
ZQRC ZQMessageQ::takeNotice(std::size_t index, const char* method) {
    ZQRC rc;
    FormatZQRC(rc, method, zqcode::kPollClientDead, ZQSTRING(messageList[index]->text()));
    removeAt(index);
    return rc;
}

ZQRC ZQMessageQ::Receive(ZQBaseMessage& message, unsigned int timeout) {
    static constexpr const char* kMethod = "ZQMessageQ::Receive";
    BasertTrace trace(kMethod);
    ZQRC rc;
    try {
        if (!bCreated) {
            FormatZQRC(rc, kMethod, zqcode::kQueueNotCreated);
        } else {
            ListLock lock(*pQueueMutex, kMethod, false);
            rc = awaitMessage(lock, timeout, kMethod, false);
            if (rc == 0) {
                if (pMessageEvent->ResetSignal() != 0) logEventFailure(kMethod, "ResetSignal");
                rc = RetrieveMessageFromQ(message, &lock);
            }
        }
        if (getDebugBasert() >= 3) traceDetail(kBasertTsSpaced, summaryLine(message, "received"));
        return rc;
    } catch (const ZQRC& thrown) {
        // A failure record thrown where none could be returned tells it all.
        traceCaughtException();
        return thrown != 0 ? thrown : lostToException(kMethod, "a success record was thrown");
    } catch (const std::exception& e) {
        traceCaughtException();
        return lostToException(kMethod, e.what());
    } catch (...) {
        traceCaughtException();
        return lostToException(kMethod, "an exception of unknown type");
    }
}

// The message that raised the exception is gone (taken off the list before
// it was unpacked, the lock given back as the stack unwound); the caller's
// object holds no message it could take for one.
ZQRC ZQMessageQ::lostToException(const char* method, const char* what) {
    ZQRC rc;
    FormatZQRC(rc, method, zqcode::kQueueNoMessage);
    return rc.AddComment(what);
}

ZQRC ZQMessageQ::ReceiveType(EMSGTYPE& type, unsigned int timeout) {
    static constexpr const char* kMethod = "ZQMessageQ::ReceiveType";
    BasertTrace trace(kMethod);
    ZQRC rc;
    if (!bCreated) {
        FormatZQRC(rc, kMethod, zqcode::kQueueNotCreated);
        return rc;
    }
    ListLock lock(*pQueueMutex, kMethod, false);
    rc = awaitMessage(lock, timeout, kMethod, true);
    return rc == 0 ? RetrieveMessageTypeFromQ(type) : rc;
}

ZQRC ZQMessageQ::Peek(ZQBaseMessage& message, unsigned int position, unsigned int& count) {
    static constexpr const char* kMethod = "ZQMessageQ::Peek()";
    BasertTrace trace(kMethod);
    ZQRC rc;
    if (!bCreated) {
        FormatZQRC(rc, kMethod, zqcode::kQueueNotCreated);
        return rc;
    }
    ListLock lock(*pQueueMutex, kMethod);
    if (!lock.held()) return lock.failure();
    count = static_cast<unsigned int>(messageList.size());
    if (count == 0) return rc;
    if (position >= count) {
        FormatZQRC(rc, kMethod, zqcode::kQueuePosition);
        return rc;
    }
    const ZQMessageBuffer& entry = *messageList[position];
    if (entry.startsWith(kNoticePrefix)) return takeNotice(position, kMethod);
    message.SetUnpackLimit(entry.length);
    return message.UnpackMessage(entry.data);
}

ZQRC ZQMessageQ::RetrieveMessageFromQ(ZQBaseMessage& message, ListLock* lock) {
    if (messageList.empty()) {
        ZQRC rc;
        if (getDebugBasert() < 3) setDebugBasert(3);
        FormatZQRC(rc, "ZQMessageQ::RetrieveMessageFromQ", zqcode::kQueueNoMessage);
        basertDetail(2, "... kqbase::RetrieveMessageFromQ No valid message found in queue.");
        return rc;
    }
    if (messageList.front()->startsWith(kNoticePrefix))
        return takeNotice(0, "ZQMessageQ::RetrieveMessageFromQ");
    // Taken off the list first: a message that fails to unpack, or throws,
    // is gone all the same and cannot block the queue.
    std::unique_ptr<ZQMessageBuffer> head = std::move(messageList.front());
    messageList.pop_front();
    lastSender = head->peer;
    if (lock) lock->unlock();
    message.SetUnpackLimit(head->length);
    ZQRC rc;
    try {
        rc = message.UnpackMessage(head->data);
    } catch (...) {
        release(std::move(head));
        throw;
    }
    release(std::move(head));
    return rc;
}

ZQRC ZQMessageQ::RetrieveMessageTypeFromQ(EMSGTYPE& type) {
    ZQRC rc;
    if (messageList.empty()) {
        FormatZQRC(rc, "ZQMessageQ::RetrieveMessageTypeFromQ", zqcode::kQueueNoMessage);
        return rc;
    }
    const ZQMessageBuffer& head = *messageList.front();
    if (head.startsWith(kNoticePrefix)) return takeNotice(0, "ZQMessageQ::RetrieveMessageTypeFromQ");
    // The type is read by the base unpacking, with all of its checks.
    ZQBaseMessage scratch;
    scratch.SetUnpackLimit(head.length);
    rc = scratch.ZQBaseMessage::UnpackMessage(head.data);
    if (rc == 0) type = scratch.GetMessageType();
    return rc;
}
