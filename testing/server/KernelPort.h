// Test support: a queue at the kernel's own port. The services file that
// it writes names it (and the logger's port, when one is given), the
// configuration rows KERNELSERVICENAME and KERNELHOSTNAME point at it, and
// the kernel's address is resolved, so that what the server sends to itself
// (the scheduler's populate requests) arrives here. For the server's tests
// and bench_scheduler; the configuration table must exist.
#pragma once

#include <optional>
#include <string>

#include "ScratchFolder.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"

class KernelPort {
public:
    struct Request {
        int command;
        std::string name;
        int edition;
        int replyNeeded;
        // Who asked for a cascaded run: the parent's id and edition, and the process step's edition.
        std::string parentId = {};
        int parentEdition = 0;
        int processStepEdition = 0;
        int rowLimit = 0;
        unsigned originPort = 0;  // the queue that waits for the reply
    };

    // Listens and points the kernel at the queue, with the services file in
    // the folder; throws std::runtime_error when it cannot.
    KernelPort(const zqtest::ScratchFolder& folder, unsigned loggerPort);
    ~KernelPort();
    KernelPort(const KernelPort&) = delete;
    KernelPort& operator=(const KernelPort&) = delete;

    unsigned port() const { return queue_.GetPort(); }
    // The next request within `millis` real milliseconds; none when none came.
    std::optional<Request> next(unsigned millis);
    // The next message whole, with the dotted address of its sender; false
    // when none came within `millis`.
    bool receive(ZQKernelMessage& message, std::string& sender, unsigned millis);
    // What a request names.
    static Request describe(const ZQKernelMessage& message);
    // Stops listening: sends to the port then fail.
    void close();

private:
    ZQMessageQ queue_;
    bool open_ = true;
};
