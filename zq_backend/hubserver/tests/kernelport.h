// Test support: a queue of the test at the kernel's own port. The services
// file names it (beside the logger stand-in's entry), the configuration
// rows KERNELSERVICENAME and KERNELHOSTNAME point at it, and the kernel's
// address is resolved, so that what the server sends to itself (the
// scheduler's populate requests) arrives here.
#pragma once

#include <optional>
#include <string>

#include "ZQMessageQ.h"
#include "loggerstandin.h"

class KernelPort {
public:
    struct Request {
        int command;
        std::string name;
        int edition;
        int replyNeeded;
    };

    // Listens and points the kernel at the queue; throws
    // std::runtime_error when it cannot.
    explicit KernelPort(const LoggerStandIn& logger);
    ~KernelPort();
    KernelPort(const KernelPort&) = delete;
    KernelPort& operator=(const KernelPort&) = delete;

    // The next request within `millis` real milliseconds; none when none came.
    std::optional<Request> next(unsigned millis);
    // Stops listening: sends to the port then fail.
    void close();

private:
    ZQMessageQ queue_;
    bool open_ = true;
};
