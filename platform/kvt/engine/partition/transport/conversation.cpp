// The socket work of a conversation between nodes (transportblock.h).
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlolatch.h"
#include "sqlt.h"
#include "transportblock.h"

namespace kvt::part {

namespace {

constexpr uint32_t kComponent = 0x58;
constexpr uint32_t kFunction = 1;
// How long a wait sleeps before it looks at the application's interrupt
// mark again (an EDU interrupt also ends the sleep).
constexpr int32_t kSliceMs = 100;

bool setBit(uint8_t* mask, int node) {
    const uint8_t bit = uint8_t(0x80 >> (node % 8));
    const bool was = mask[node / 8] & bit;
    mask[node / 8] |= bit;
    return !was;
}

void breakConversation(Conversation& c, const char* why) {
    if (!c.broken)
        logTransport("Conversation with node " + std::to_string(c.node) + " failed: " + why, SQLT_LEVEL_WARNING);
    c.broken = true;
}

}  // namespace

Block* blockOf(void* address) {
    auto* b = static_cast<Block*>(address);
    return b && b->mark == kBlockMark ? b : nullptr;
}

void logTransport(const std::string& text, int level) {
    sqlt_logerr_str(kComponent, kFunction, 1, text.c_str(), nullptr, 0, level);
}

void recordFailure(sqle_appcb* application, int node) {
    if (!application || node < 0 || node >= kNodes) return;
    sqloxltcEx(&application->nodesLatch);
    if (setBit(application->failedNodes, node)) ++application->failedCount;
    sqloxultEx(&application->nodesLatch);
}

int32_t nextFrame(Block& block, Conversation& c, InboundStream::Event& event, int32_t waitMs) {
    if (c.broken || c.fd < 0) return SQLKD_NODE_FAILURE;
    if (!c.frame) c.frame = std::make_unique<uint8_t[]>(kMaxBody);
    int32_t waited = 0;
    for (bool first = true;; first = false) {
        if (block.agent && sqleqint2(block.agent)) return SQLKD_INTERRUPTED;
        uint32_t kind = 0, length = 0;
        const int32_t slice = waitMs >= 0 && waitMs - waited < kSliceMs ? waitMs - waited : kSliceMs;
        // The peer's next frame mostly comes at once: looked for without
        // sleeping first, as the channel does.
        const int rc = first ? kvtChannelReceiveSoon(c.fd, &kind, c.frame.get(), kMaxBody, &length, slice,
                                                     KVT_CHANNEL_SPIN_MICROSECONDS)
                             : kvtChannelReceive(c.fd, &kind, c.frame.get(), kMaxBody, &length, slice);
        if (rc == SQLO_TIMED_OUT) {
            waited += slice;
            if (waitMs >= 0 && waited >= waitMs) return SQLO_TIMED_OUT;
            continue;
        }
        if (rc == SQLO_CONNECTION_CLOSED) {
            breakConversation(c, "the node's end closed");
            return SQLKD_NODE_FAILURE;
        }
        if (rc != 0) {
            breakConversation(c, "a frame could not be read");
            return SQLKD_NODE_FAILURE;
        }
        event = c.in.take(kind, c.frame.get(), length);
        if (event == InboundStream::Event::Bad) {
            breakConversation(c, ("a frame of kind " + std::to_string(kind) + " out of place").c_str());
            return SQLKD_NODE_FAILURE;
        }
        if (event == InboundStream::Event::Close) c.ended = true;
        return 0;
    }
}

namespace {

// Whether frames of the peer wait unread on the socket. A reset the peer's
// close left is reported once, ahead of them: looked past.
bool framesWaiting(int fd) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        char byte;
        const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return true;
        if (n == 0 || errno != ECONNRESET) return false;
    }
    return false;
}

// Whether the peer's CLOSE is among the frames waiting unread (what it
// sent before, such as its request's COMPLETE, is passed over: the
// conversation is over). The frames are taken off the socket, one packet
// each; a reset the peer's close left is looked past, as above.
bool closeAmongWaiting(Conversation& c) {
    for (int resets = 0; resets < 2;) {
        unsigned char header[KVT_CHANNEL_HEADER_SIZE];
        const ssize_t n = recv(c.fd, header, sizeof header, MSG_DONTWAIT);
        if (n == ssize_t(sizeof header)) {
            uint32_t kind = 0;  // little-endian, after the body's length
            for (int i = 0; i < 4; ++i) kind |= uint32_t(header[4 + i]) << (8 * i);
            if (kind == KVT_PART_CLOSE) return c.ended = true;
            continue;
        }
        if (n >= 0 || errno != ECONNRESET) return false;
        ++resets;
    }
    return false;
}

}  // namespace

int32_t sendFrame(Conversation& c, uint32_t kind, const void* body, uint32_t length) {
    if (c.broken || c.fd < 0) return SQLKD_NODE_FAILURE;
    if (c.peerDone) return 0;
    if (const int rc = kvtChannelSend(c.fd, kind, body, length); rc != 0) {
        // A node may answer and close before the request's last frames
        // (its COMPLETE) are sent: its reply and CLOSE still wait here, and
        // the receive reads them. Only a node that left nothing has failed.
        if (rc == SQLO_CONNECTION_CLOSED && c.requester && (c.ended || framesWaiting(c.fd))) {
            c.peerDone = true;
            return 0;
        }
        // Likewise a requester may take a node's whole reply and end the
        // conversation before the reply's COMPLETE is sent: its CLOSE waits
        // here, and the reply has reached it.
        if (rc == SQLO_CONNECTION_CLOSED && !c.requester && kind == KVT_PART_COMPLETE &&
            (c.ended || closeAmongWaiting(c))) {
            c.peerDone = true;
            return 0;
        }
        char why[80];
        std::snprintf(why, sizeof why, "a frame of kind %u could not be sent (0x%08X)", kind, unsigned(rc));
        breakConversation(c, why);
        return SQLKD_NODE_FAILURE;
    }
    return 0;
}

int32_t sendArray(Block& block, Conversation& c, uint32_t kind, const SQLKD_DATA_ARRAY* array) {
    if (!array) return 0;
    if (!block.out) block.out = std::make_unique<uint8_t[]>(kMaxBody);
    uint32_t used = 0;
    for (uint32_t i = 0; i < array->count; ++i) {
        const SQLKD_DATA_ELEMENT& e = array->element[i];
        if (e.length && !e.address) return SQLO_CALL_FAILED;
        const auto* from = static_cast<const uint8_t*>(e.address);
        uint32_t left = e.length;
        while (left > 0) {
            // A whole frame of one element goes from its own bytes: the
            // frames are the same, without the copy.
            if (used == 0 && left >= kMaxBody) {
                if (const int32_t rc = sendFrame(c, kind, from, kMaxBody)) return rc;
                from += kMaxBody;
                left -= kMaxBody;
                continue;
            }
            const uint32_t n = left < kMaxBody - used ? left : kMaxBody - used;
            std::memcpy(block.out.get() + used, from, n);
            used += n;
            from += n;
            left -= n;
            if (used == kMaxBody) {
                if (const int32_t rc = sendFrame(c, kind, block.out.get(), used)) return rc;
                used = 0;
            }
        }
    }
    return used ? sendFrame(c, kind, block.out.get(), used) : 0;
}

int32_t receiveArray(Block& block, Conversation& c, const SQLKD_DATA_ARRAY* array, bool nextMessage) {
    if (!array) return 0;
    bool took = false;
    for (uint32_t i = 0; i < array->count; ++i) {
        const SQLKD_DATA_ELEMENT& e = array->element[i];
        if (e.length && !e.address) return SQLO_CALL_FAILED;
        auto* to = static_cast<uint8_t*>(e.address);
        uint32_t left = e.length;
        while (left > 0) {
            if (c.in.available()) {
                const std::size_t n = c.in.read(to, left);
                to += n;
                left -= uint32_t(n);
                took = c.midMessage = true;
                continue;
            }
            if (c.ended) return SQLKD_CONVERSATION_ENDED;
            InboundStream::Event event;
            if (const int32_t rc = nextFrame(block, c, event)) return rc;
            if (event == InboundStream::Event::Complete) {
                const bool previous = nextMessage && !took && c.midMessage;
                c.midMessage = false;
                if (previous) continue;
                return SQLKD_NO_MORE_DATA;
            }
            if (event == InboundStream::Event::Close) return SQLKD_CONVERSATION_ENDED;
            if (event != InboundStream::Event::Data) {
                breakConversation(c, "a frame other than data inside a message");
                return SQLKD_NODE_FAILURE;
            }
        }
    }
    return 0;
}

void closeConversation(Conversation& c) {
    if (c.fd < 0) return;
    if (!c.broken) (void)kvtChannelSend(c.fd, KVT_PART_CLOSE, nullptr, 0);
    // A socket closed with unread frames resets its peer, whose CLOSE
    // would then be lost: what the peer sent and nobody wanted goes first.
    char ignored[16];
    while (recv(c.fd, ignored, sizeof ignored, MSG_DONTWAIT) > 0) {
    }
    close(c.fd);
    c.fd = -1;
}

}  // namespace kvt::part
