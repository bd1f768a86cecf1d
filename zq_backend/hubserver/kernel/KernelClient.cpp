/*
 * One queue is both the return address of outgoing requests and the inbox for what comes back.
 * send stamps its port and the current proof on a message; answer and next read from that same
 * queue. Nothing here pairs an answer with its request, so a caller with several requests open
 * must tell the answers apart.
 */
#include "KernelClient.h"

#include <chrono>
#include <stdexcept>

#include "kernelproof.h"
#include "listenaddress.h"

KernelClient::KernelClient(unsigned kernelPort) : kernelPort_(kernelPort) {
    if (queue_.Create(0, 100) != 0) throw std::runtime_error("the kernel client's queue cannot listen");
}

KernelClient::~KernelClient() { (void)queue_.Destroy(1); }

void KernelClient::proveAs(const ZQSTRING& userid, const ZQSTRING& password) {
    proof_ = Proof::User;
    userid_ = userid;
    password_ = password;
}

void KernelClient::proveAsServer() { proof_ = Proof::Server; }

void KernelClient::proveNothing() { proof_ = Proof::None; }

ZQRC KernelClient::send(int command, bool replyNeeded, const std::function<void(ZQKernelMessage&)>& fill) {
    ZQKernelMessage request;
    ZQRC rc = request.SetRouting(ZQCharUnicode, 0, queue_.GetPort(), ZQSTRING(ownListenerHost()), kernelPort_,
                                 replyNeeded ? 1 : 0);
    if (rc != 0) return rc;
    request.SetCommand(command);
    if (proof_ == Proof::User) {
        request.Userid = userid_;
        request.Password = password_;
    } else if (proof_ == Proof::Server) {
        proveWithServerCredential(request);
    }
    // Runs last so that it can override the proof set above; calling an empty std::function would
    // throw, hence the test.
    if (fill) fill(request);
    return request.Send();
}

std::optional<ZQKernelMessage> KernelClient::answer(unsigned millis) {
    ZQKernelMessage m;
    if (queue_.Receive(m, millis) != 0) return std::nullopt;
    return m;
}

KernelClient::Arrival KernelClient::next(unsigned millis) {
    using Clock = std::chrono::steady_clock;
    // A fixed end keeps dropped messages from stretching the wait: with millis 500, one dropped
    // after 200 leaves 300.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(millis);
    Arrival arrival;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        EMSGTYPE type{};
        // Less than a whole millisecond truncates to 0, so next(0) returns empty without looking
        // at the queue.
        if (left <= 0 || queue_.ReceiveType(type, static_cast<unsigned>(left)) != 0) return arrival;
        if (type == ZQWipMsg) {
            ZQWipMessage m;
            if (queue_.Receive(m, 0) == 0) arrival.progress = m;
        } else {
            // An answer; a message of another kind is read as one and dropped.
            ZQKernelMessage m;
            // The read precedes the type test, or the short circuit would skip reading an unwanted
            // message.
            if (queue_.Receive(m, 0) == 0 && type == ZQKernelMsg) arrival.answer = m;
        }
        if (arrival.answer || arrival.progress) return arrival;
    }
}

int KernelClient::codeOf(const ZQKernelMessage& answer) {
    ZQRC rc;
    (void)answer.GetRCFromReply(rc);
    return rc.GetCode();
}
