// KernelClient: a client of the warehouse server's kernel. It listens on a
// queue of its own, sends kernel requests to the kernel's port on this
// machine (where its listeners are, listenaddress.h) with that queue as
// their origin, and takes there the answers and, once it has registered as
// a client, the work-in-progress messages. Its requests carry the proof it
// was given (kernelproof.h): a warehouse user's log-on id and password, or,
// in the server's own process, the server's credential. The kernel command
// program and the server's tests use it.
#pragma once

#include <functional>
#include <optional>

#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQRC.h"
#include "ZQWipMessage.h"

class KernelClient {
public:
    // Listens on a free port; throws std::runtime_error when it cannot.
    explicit KernelClient(unsigned kernelPort);
    ~KernelClient();
    KernelClient(const KernelClient&) = delete;
    KernelClient& operator=(const KernelClient&) = delete;

    // The proof of the requests from now on: the user's, the server's own
    // (for a client in the server's process: the tests'), or none.
    void proveAs(const ZQSTRING& userid, const ZQSTRING& password);
    void proveAsServer();
    void proveNothing();

    // Sends a request of the command (replyNeeded 1 or 0) with the proof,
    // its other fields set by fill (which may change the proof too); the
    // send's result.
    ZQRC send(int command, bool replyNeeded, const std::function<void(ZQKernelMessage&)>& fill = {});
    // The next answer within millis real milliseconds; none when none came.
    std::optional<ZQKernelMessage> answer(unsigned millis);
    // What arrived next: an answer or a work-in-progress message.
    struct Arrival {
        std::optional<ZQKernelMessage> answer;
        std::optional<ZQWipMessage> progress;
    };
    // The next answer or work-in-progress message within millis real
    // milliseconds (messages of other kinds are dropped); both empty when
    // neither came.
    Arrival next(unsigned millis);
    // The code the answer carries.
    static int codeOf(const ZQKernelMessage& answer);

    unsigned port() const { return queue_.GetPort(); }
    void setKernelPort(unsigned port) { kernelPort_ = port; }

private:
    enum class Proof { None, User, Server };

    ZQMessageQ queue_;
    unsigned kernelPort_;
    Proof proof_ = Proof::None;
    ZQSTRING userid_;
    ZQSTRING password_;
};
