#include "KernelClient.h"

#include <stdexcept>

KernelClient::KernelClient(unsigned kernelPort) : kernelPort_(kernelPort) {
    if (queue_.Create(0, 100) != 0) throw std::runtime_error("the kernel client's queue cannot listen");
}

KernelClient::~KernelClient() { (void)queue_.Destroy(1); }

ZQRC KernelClient::send(int command, bool replyNeeded, const std::function<void(ZQKernelMessage&)>& fill) {
    ZQKernelMessage request;
    ZQRC rc = request.SetRouting(ZQCharUnicode, 0, queue_.GetPort(), "127.0.0.1", kernelPort_, replyNeeded ? 1 : 0);
    if (rc != 0) return rc;
    request.SetCommand(command);
    if (fill) fill(request);
    return request.Send();
}

std::optional<ZQKernelMessage> KernelClient::answer(unsigned millis) {
    ZQKernelMessage m;
    if (queue_.Receive(m, millis) != 0) return std::nullopt;
    return m;
}

int KernelClient::codeOf(const ZQKernelMessage& answer) {
    ZQRC rc;
    (void)answer.GetRCFromReply(rc);
    return rc.GetCode();
}
