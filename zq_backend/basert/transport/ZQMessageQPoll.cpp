// ZQMessageQ: client polling. A poll thread per watched client pings the
// client's queue, one connection per ping; a ping that cannot be delivered
// marks the client dead and puts a poll-failure notice on this queue.
//
// The records' bInUse, texts and nPollClients change only under pollMutex;
// bHalt and bDead are atomic flags shared with the poll threads. A record's
// texts are written only while no poll thread uses it.
#include <cstring>
#include <memory>

#include "FrameBudget.h"
#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "ZQabsFactory.h"
#include "failure.h"
#include "messagequeuedetail.h"
#include "trace.h"
#include "transportsettings.h"
#include "zqcodes.h"

namespace {

constexpr unsigned long kPauseMillis = 1000;

// Ends a poll thread and releases its object: the thread is asked to stop
// (which ends its pauses) and joined, waited for without limit when it does
// not end within the grace period.
void joinPollThread(std::unique_ptr<ZQabsThread>& thread) {
    if (!thread) return;
    if (const ZQRC rc = thread->TerminateThread(); rc != 0 && rc != zqcode::kThreadNotStarted)
        (void)thread->WaitForTermination(ZQ_INFINITE);  // fails only for a thread never started
    thread.reset();
}

void pause(unsigned long milliseconds) {
    const std::unique_ptr<ZQabsThreadControl> control(ZQabsFactory::Instance()->CreateThreadControl());
    if (control) (void)control->Sleep(milliseconds);  // a sleep cannot fail; a stop ends it early
}

}  // namespace

// "PING SEND TO <name> <host> <port> FROM <local host> <queue port>"
std::u16string ZQMessageQ::pingText(const ZQSTRING& name, const ZQSTRING& host, unsigned int port) {
    ZQSTRING local;
    (void)ZQSocket().GetHostName(local);  // a name that cannot be read is sent empty
    return std::u16string(kPingPrefix) + name + u" " + host + u" " + ZQSTRING::number(port) + u" FROM " + local +
           u" " + ZQSTRING::number(nPort);
}

// Sends one text over a connection of its own.
ZQRC ZQMessageQ::sendText(const std::u16string& text, const ZQSTRING& host, unsigned int port) {
    ZQSocket socket;
    unsigned char* payload = nullptr;
    ZQRC rc = socket.InitializeSend(&payload, static_cast<int>(text.size() * 2));
    if (rc != 0) return rc;
    std::memcpy(payload, text.data(), text.size() * 2);
    return socket.Send(host, port);
}

ZQRC ZQMessageQ::PollClient(const ZQSTRING& name, const ZQSTRING& host, unsigned int port, unsigned int interval) {
    static constexpr const char* kMethod = "ZQMessageQ::PollClient";
    BasertTrace trace(kMethod);
    ZQRC rc;
    if (nPort == 0) {
        FormatZQRC(rc, kMethod, zqcode::kQueueNotCreated);
        return rc;
    }
    std::lock_guard<std::mutex> lock(pollMutex);
    if (nPollClients + 1 > kMaxPollClients) {
        FormatZQRC(rc, kMethod, zqcode::kPollClientsFull, ZQSTRING::number(nPollClients));
        return rc;
    }
    unsigned int index = 0;
    while (index < kMaxPollClients && pollClients[index].bInUse) ++index;
    if (index == kMaxPollClients) {
        FormatZQRC(rc, kMethod, zqcode::kPollNoRecord, "10");
        return rc;
    }
    // The record's earlier thread has given it up; it is joined before the
    // record is written again.
    joinPollThread(pPollThreads[index]);
    ZQPollClient& client = pollClients[index];
    client.bInUse = 1;
    ++nPollClients;
    client.szClientName = name;
    client.szHostName = host;
    client.nClientPort = port;
    client.nInterval = interval;
    client.bHalt = 0;
    client.bDead = 0;
    pPollThreads[index].reset(ZQabsFactory::Instance()->CreateThread(StartPollClientThread, &pollArguments[index]));
    if (!pPollThreads[index]) {
        FormatZQRC(rc, kMethod, zqcode::kThreadCreate);
        return rc;
    }
    return pPollThreads[index]->StartThread();
}

std::uint32_t StartPollClientThread(void* argument) {
    const auto* poll = static_cast<ZQMessageQ::PollArgument*>(argument);
    ZQRC rc;
    try {
        rc = poll->queue->PollClientThread(poll->index);
    } catch (...) {
        rc = makeFailure({.code = zqcode::kThreadCreate});
        traceDetail("ZQTrace: ts =", "StartPollClientThread->HandleException");
    }
    return static_cast<std::uint32_t>(rc.GetCode());
}

ZQRC ZQMessageQ::PollClientThread(unsigned int index) {
    BasertTrace trace("ZQMessageQ::PollClientThread");
    ZQPollClient& client = pollClients[index];
    const std::unique_ptr<ZQabsThreadControl> control(ZQabsFactory::Instance()->CreateThreadControl());
    const ZQSTRING name = client.szClientName;
    const ZQSTRING host = client.szHostName;
    const unsigned int port = client.nClientPort;
    const std::u16string ping = pingText(name, host, port);
    const auto halted = [&client] { return client.bHalt || ZQabsThread::StopRequested(); };

    for (;;) {
        const ZQRC sent = sendText(ping, host, port);
        basertDetail(3, "\tPing sent, rc", static_cast<long>(sent.GetCode()));
        if (sent != 0) {
            traceDetail("ZQTrace: ts=", "Ping failed for (port/clientName/hostname) with (rc). Values = ",
                        (ZQSTRING::number(port) + "/" + name + "/" + host + " (" +
                         ZQSTRING::number(sent.GetCode()) + ")")
                            .toAscii());
            break;
        }
        // A sleep cannot fail; a stop ends it early.
        for (unsigned int s = 0; s < client.nInterval && !halted(); ++s)
            (void)control->Sleep(kPauseMillis);
        if (halted()) {
            basertDetail(3, "\tPing OK and slept 1 second; Poll has been halted; exit poll client.");
            releasePollRecord(index);
            return ZQRC();
        }
    }
    // Dead. From here on the thread touches the record no more: the owner
    // may hand it out and reuse it. The notice goes straight onto this
    // queue's own list, which no peer can write.
    client.bDead = 1;
    PostDeadClientNotice(ping);
    ZQRC rc;
    FormatZQRC(rc, "ZQMessageQ::PollClientThread", zqcode::kPollClientDead);
    return rc;
}

void ZQMessageQ::PostDeadClientNotice(const std::u16string& text) {
    const std::u16string notice = std::u16string(kNoticePrefix) + text;
    auto message = std::make_unique<ZQMessageBuffer>(static_cast<std::uint32_t>(notice.size() * 2));
    std::memcpy(message->data, notice.data(), message->length);
    frameBudget->charge(message->length);
    append(std::move(message));
}

void ZQMessageQ::releasePollRecord(unsigned int index) {
    std::lock_guard<std::mutex> lock(pollMutex);
    pollClients[index].bInUse = 0;
    --nPollClients;
}

ZQRC ZQMessageQ::PingClient(const ZQSTRING& name, const ZQSTRING& host, unsigned int port) {
    BasertTrace trace("ZQMessageQ::PingClient");
    return sendText(pingText(name, host, port), host, port);
}

ZQRC ZQMessageQ::HaltPollClient(const ZQSTRING& name) {
    BasertTrace trace("ZQMessageQ::HaltPollClient");
    ZQRC rc;
    {
        std::lock_guard<std::mutex> lock(pollMutex);
        ZQPollClient* found = nullptr;
        // A poll asked to stop already may hold its record a moment longer;
        // the halt goes to the next live poll of the name.
        for (ZQPollClient& client : pollClients)
            if (client.bInUse && !client.bHalt && client.szClientName == name) {
                found = &client;
                break;
            }
        if (!found) {
            FormatZQRC(rc, "ZQMessageQ::HaltPollClient", zqcode::kPollClientUnknown, name);
            return rc;
        }
        found->bHalt = 1;
    }
    pause(static_cast<unsigned long>(pollHaltPause().count()));  // in which the poll thread sees the flag
    return rc;
}

ZQRC ZQMessageQ::HaltAllPollClients() {
    BasertTrace trace("ZQMessageQ::HaltAllPollClients");
    ZQRC rc;
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(pollMutex);
        for (ZQPollClient& client : pollClients)
            if (client.bInUse) {
                client.bHalt = 1;
                any = true;
            }
    }
    if (!any) {
        FormatZQRC(rc, "ZQMessageQ::HaltAllPollClients", zqcode::kPollNone);
        return rc;
    }
    pause(static_cast<unsigned long>(pollHaltPause().count()));
    return rc;
}

ZQRC ZQMessageQ::GetDeadClientName(ZQSTRING& name, unsigned int& left) {
    BasertTrace trace("ZQMessageQ::GetDeadClientName");
    ZQRC rc;
    std::lock_guard<std::mutex> lock(pollMutex);
    ZQPollClient* first = nullptr;
    unsigned int dead = 0;
    for (ZQPollClient& client : pollClients)
        if (client.bInUse && client.bDead) {
            if (!first) first = &client;
            ++dead;
        }
    left = dead == 0 ? 0 : dead - 1;
    if (!first) {
        FormatZQRC(rc, "ZQMessageQ::GetDeadClientName", zqcode::kPollNone);
        return rc;
    }
    name = first->szClientName;
    first->bInUse = 0;
    --nPollClients;
    return rc;
}

unsigned int ZQMessageQ::GetDeadClientCount() {
    std::lock_guard<std::mutex> lock(pollMutex);
    unsigned int dead = 0;
    for (const ZQPollClient& client : pollClients)
        if (client.bInUse && client.bDead) ++dead;
    return dead;
}

// Halts every poll and waits for the poll threads to end: they use the
// queue's records, list, lock and event.
void ZQMessageQ::stopPolling() {
    {
        std::lock_guard<std::mutex> lock(pollMutex);
        for (ZQPollClient& client : pollClients) client.bHalt = 1;
    }
    for (auto& thread : pPollThreads) joinPollThread(thread);
}
