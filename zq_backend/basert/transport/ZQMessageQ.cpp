// ZQMessageQ: creation, the receive thread, storage and teardown. Reading
// is in ZQMessageQRead.cpp, client polling in ZQMessageQPoll.cpp.
#include "ZQMessageQ.h"


#include <stop_token>

#include "FrameBudget.h"
#include "ZQSocket.h"
#include "ZQabsFactory.h"
#include "failure.h"
#include "messagequeuedetail.h"
#include "trace.h"
#include "transportsettings.h"
#include "zqcodes.h"

namespace {

constexpr unsigned int kStopWaitMillis = 10000;
// Frames from this size on are followed by giving free memory back.

}  // namespace

ZQMessageQ::ZQMessageQ() {
    BasertTrace trace("ZQMessageQ::ZQMessageQ");
    ZQabsFactory* factory = ZQabsFactory::Instance();
    pQueueMutex.reset(factory->CreateMutexSemaphore(ZQSTRING()));
    if (!pQueueMutex || pQueueMutex->state != 1) {
        basertDetail(3, "Could not create the mutex");
        nCtorState = 2;
        return;
    }
    pReceiveThread.reset(factory->CreateThread(StartReceiveThread, this));
    pMessageEvent.reset(factory->CreateEventSemaphore(ZQSTRING()));
    frameBudget = std::make_unique<FrameBudget>(queueByteBound());
    if (!pReceiveThread || !pMessageEvent || pMessageEvent->state != 1 || frameBudget->eventDescriptor() < 0) {
        basertDetail(3, "Could not create the event");
        nCtorState = 2;
        return;
    }
    for (unsigned int i = 0; i < kMaxPollClients; ++i) pollArguments[i] = {this, i};
    nCtorState = 1;
}

// Teardown goes on step by step whatever fails. Poll threads go first: they
// use the records, the list, the lock and the event.
ZQMessageQ::~ZQMessageQ() {
    BasertTrace trace("ZQMessageQ::~ZQMessageQ");
    try {
        stopPolling();
    } catch (...) {
        basertDetail(3, "ZQMessageQ::~ZQMessageQ: stopping the polls failed");
    }
    try {
        // A thread that cannot be stopped is waited for: the socket and the
        // list must outlive it.
        // The wait fails only for a thread never started.
        if (pServerSocket && bCreated && stopReceiving() != 0)
            (void)pReceiveThread->WaitForTermination(ZQ_INFINITE);
        pServerSocket.reset();
        pReceiveThread.reset();
    } catch (...) {
        basertDetail(3, "ZQMessageQ::~ZQMessageQ: stopping the receive thread failed");
    }
    if (pQueueMutex && pQueueMutex->state == 1) {
        ListLock lock(*pQueueMutex, "ZQMessageQ::~ZQMessageQ");
        clearList();
    }
}

ZQRC ZQMessageQ::Create(unsigned int nQueuePort, unsigned int nInstanceCount) {
    BasertTrace trace("ZQMessageQ::Create");
    ZQRC rc;
    if (nCtorState != 1) {
        basertDetail(3, "Semaphores not created during ZQMessageQ ctor.");
        return makeFailure({.code = zqcode::kQueueSemaphores});
    }
    if (bCreated) {
        FormatZQRC(rc, "ZQMessageQ::Create", zqcode::kQueueCreated);
        return rc;
    }
    // A socket left by a failed attempt is closed before a new one is made.
    pServerSocket = std::make_unique<ZQSocket>();
    rc = pServerSocket->InitializeReceive(nQueuePort, nInstanceCount);
    if (rc != 0) return rc;
    rc = pServerSocket->SetFrameBudget(frameBudget.get());
    if (rc == 0) rc = pReceiveThread->StartThread();
    if (rc != 0) {
        // Nothing would take in what arrives: stop listening at once, so
        // that senders fail instead of filling the backlog.
        pServerSocket.reset();
        return rc;
    }
    bCreated = 1;
    return pServerSocket->GetReceivePort(nPort);
}

std::uint32_t StartReceiveThread(void* queue) {
    auto* q = static_cast<ZQMessageQ*>(queue);
    ZQRC rc;
    try {
        rc = q->ReceiveThread();
    } catch (...) {
        rc = makeFailure({.code = zqcode::kThreadCreate});
        traceDetail("ZQTrace: ts =", "StartReceiveThread->HandleException");
    }
    return static_cast<std::uint32_t>(rc.GetCode());
}

ZQRC ZQMessageQ::ReceiveThread() {
    BasertTrace trace("ZQMessageQ::ReceiveThread");
    // A stop request from the thread object wakes the socket as Destroy does.
    const std::stop_callback onStop(ZQabsThread::StopToken(), [this] {
        stopRequested = true;
        pServerSocket->WakeReceive();
    });
    for (;;) {
        unsigned char* buffer = nullptr;
        int length = 0;
        rcLastReceive = pServerSocket->Receive(&buffer, &length);
        if (rcLastReceive != 0) {
            // A bad frame ends its own connection only. A woken socket
            // hands out what had completed before it fails for good.
            if (stopRequested && rcLastReceive == zqcode::kSocketAccept) break;
            continue;
        }
        auto message = std::make_unique<ZQMessageBuffer>(buffer, static_cast<std::uint32_t>(length));
        message->peer = pServerSocket->LastPeer();
        if (message->startsWith(kPingPrefix)) {
            basertDetail(3, "\tDiscarded PING message.");
            release(std::move(message));
            continue;
        }
        if (message->startsWith(kStopText) || message->startsWith(kNoticePrefix)) {
            basertDetail(3, "\tDiscarded a control text sent by a peer.");
            release(std::move(message));
            continue;
        }
        // Setting the event wakes a waiting reader; giving up the time slice
        // as well would only hand it to other processes of a busy machine.
        append(std::move(message));
    }
    return ZQRC();
}

// The event is set once the lock is given back, so that the reader it wakes
// does not at once wait for the lock. A reader that looks in between finds
// the message all the same: readers look at the list before they wait.
void ZQMessageQ::append(std::unique_ptr<ZQMessageBuffer> message) {
    {
        ListLock lock(*pQueueMutex, "ZQMessageQ::ReceiveThread");
        if (!lock.held()) {
            release(std::move(message));
            return;
        }
        messageList.push_back(std::move(message));
    }
    // The message is queued all the same: a reader finds it when it next looks.
    if (pMessageEvent->SetSignal() != 0) logEventFailure("ZQMessageQ::ReceiveThread", "SetSignal");
}

// Stops the receive thread: it is woken out of its accept or its frame and
// ends; the socket is closed only once the thread has been joined.
ZQRC ZQMessageQ::stopReceiving() {
    stopRequested = true;
    pServerSocket->WakeReceive();
    // Ended or not, the wait succeeds; TerminateThread reports a thread that did not end.
    (void)pReceiveThread->WaitForTermination(kStopWaitMillis);
    ZQRC rc = pReceiveThread->TerminateThread();  // joins a thread that has ended
    if (rc != 0 && rc != zqcode::kThreadNotStarted) return rc;
    rc = pServerSocket->HaltReceive();
    if (rc != 0) return rc;
    pServerSocket.reset();
    return ZQRC();
}

ZQRC ZQMessageQ::Destroy(int purge) {
    BasertTrace trace("ZQMessageQ::Destroy");
    if (!pServerSocket || !pReceiveThread || !bCreated) return ZQRC();
    ZQRC rc = stopReceiving();
    if (rc != 0 || !purge) return rc;
    return Purge(kAllMessages);
}

void ZQMessageQ::removeAt(std::size_t index) {
    const auto at = messageList.begin() + static_cast<std::ptrdiff_t>(index);
    release(std::move(*at));
    messageList.erase(at);
}

void ZQMessageQ::clearList() {
    for (auto& message : messageList) release(std::move(message));
    messageList.clear();
}

void ZQMessageQ::release(std::unique_ptr<ZQMessageBuffer> message) {
    const std::uint32_t bytes = message->length;
    message.reset();
    frameBudget->release(bytes);
    FrameBudget::freed(bytes);
}

ZQRC ZQMessageQ::Purge(unsigned int index) {
    static constexpr const char* kMethod = "ZQMessageQ::Purge";
    BasertTrace trace(kMethod);
    ZQRC rc;
    if (!bCreated) {
        FormatZQRC(rc, kMethod, zqcode::kQueueNotCreated);
        return rc;
    }
    ListLock lock(*pQueueMutex, kMethod);
    if (!lock.held()) return lock.failure();
    if (index == kAllMessages) {
        clearList();
    } else if (index >= messageList.size()) {
        FormatZQRC(rc, kMethod, zqcode::kQueuePurgeMissing);
    } else {
        removeAt(index);
    }
    if (ZQRC reset = pMessageEvent->ResetSignal(); reset != 0) {
        logEventFailure(kMethod, "ResetSignal");
        if (rc == 0) rc = reset;
    }
    return rc;
}

void ZQMessageQ::FormatZQRC(ZQRC& rc, const ZQSTRING& method, unsigned int code, const ZQSTRING& token1,
                            const ZQSTRING& token2, const ZQSTRING& token3, const ZQSTRING& token4) {
    fillFailure(rc, {.code = static_cast<int>(code),
                     .method = method,
                     .origin = kProcessAndHostOrigin,
                     .tokens = {token1, token2, token3, token4}});
}
