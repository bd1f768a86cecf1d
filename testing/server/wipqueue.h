// Test support: a work-in-progress client of the test, a queue on a free
// port of every interface that receives what the server announces.
#pragma once

#include <vector>

#include "ZQClient.h"
#include "ZQMessageQ.h"
#include "ZQWipMessage.h"

class WipQueue {
public:
    // Listens at once; throws std::runtime_error when it cannot.
    WipQueue();
    ~WipQueue();
    WipQueue(const WipQueue&) = delete;
    WipQueue& operator=(const WipQueue&) = delete;

    // The client at this queue: its port, host "localhost", 127.0.0.1.
    ZQClient client() const;
    unsigned port() const { return queue_.GetPort(); }
    // The messages that arrived before a marker sent now (a sender's
    // messages arrive in the order sent), so everything announced so far.
    std::vector<ZQWipMessage> drain();
    // Stops listening: the port then refuses connections.
    void close();

private:
    ZQMessageQ queue_;
    bool open_ = true;
};
