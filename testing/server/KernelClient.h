// Test support: a client of the warehouse server's kernel. It listens on a
// queue of its own, sends kernel requests to the kernel's port on loopback
// with that queue as their origin, and takes the answers there.
#pragma once

#include <functional>
#include <optional>

#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"

class KernelClient {
public:
    // Listens on a free port; throws std::runtime_error when it cannot.
    explicit KernelClient(unsigned kernelPort);
    ~KernelClient();
    KernelClient(const KernelClient&) = delete;
    KernelClient& operator=(const KernelClient&) = delete;

    // Sends a request of the command (replyNeeded 1 or 0), its other fields
    // set by fill; the send's result.
    ZQRC send(int command, bool replyNeeded, const std::function<void(ZQKernelMessage&)>& fill = {});
    // The next answer within millis real milliseconds; none when none came.
    std::optional<ZQKernelMessage> answer(unsigned millis);
    // The code the answer carries.
    static int codeOf(const ZQKernelMessage& answer);

    unsigned port() const { return queue_.GetPort(); }
    void setKernelPort(unsigned port) { kernelPort_ = port; }

private:
    ZQMessageQ queue_;
    unsigned kernelPort_;
};
