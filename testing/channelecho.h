// Test support for benchmarks of the node's channel: the bare transport of
// its frames, a SOCK_SEQPACKET pair with a thread that answers each frame
// with a given number of bytes, both ends waiting as the channel's peers
// do (kvtChannelReceiveSoon: a short look without sleeping, then a sleep).
// What a request on the channel costs beyond this is the node's.
//
// The echoing thread runs where the thread that makes the echo runs (make
// it inside a zqtest::PinnedScope to place it). Needs libkvtsys.so.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "kvtchannel.h"

namespace zqtest {

class ChannelEcho {
public:
    // Answers every frame with `answer` bytes of body, in the frame's kind.
    explicit ChannelEcho(uint32_t answer) : answer_(answer) {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair_) != 0) pair_[0] = pair_[1] = -1;
        else thread_ = std::thread([this] { serve(); });
    }
    ~ChannelEcho() {
        if (pair_[0] >= 0) close(pair_[0]);  // the echoing thread sees the end
        if (thread_.joinable()) thread_.join();
    }
    ChannelEcho(const ChannelEcho&) = delete;
    ChannelEcho& operator=(const ChannelEcho&) = delete;

    // One exchange of a frame and its answer: 0 or the channel's reason code.
    int roundTrip(uint32_t kind, const std::vector<unsigned char>& frame) {
        if (const int rc = kvtChannelSend(pair_[0], kind, frame.data(), uint32_t(frame.size()))) return rc;
        return receiveSoon(pair_[0], body_);
    }

    // A frame as the channel's peers wait for the one they expect at once.
    static int receiveSoon(int socket, std::vector<unsigned char>& body) {
        uint32_t kind = 0, length = 0;
        body.resize(KVT_CHANNEL_MAX_BODY);
        return kvtChannelReceiveSoon(socket, &kind, body.data(), uint32_t(body.size()), &length,
                                     KVT_CHANNEL_WAIT_FOREVER, KVT_CHANNEL_SPIN_MICROSECONDS);
    }

private:
    void serve() {
        std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
        uint32_t kind = 0, length = 0;
        while (kvtChannelReceiveSoon(pair_[1], &kind, body.data(), uint32_t(body.size()), &length,
                                     KVT_CHANNEL_WAIT_FOREVER, KVT_CHANNEL_SPIN_MICROSECONDS) == 0)
            kvtChannelSend(pair_[1], kind, body.data(), answer_);
        close(pair_[1]);
    }

    const uint32_t answer_;
    int pair_[2] = {-1, -1};
    std::vector<unsigned char> body_ = std::vector<unsigned char>(KVT_CHANNEL_MAX_BODY);
    std::thread thread_;
};

}  // namespace zqtest
