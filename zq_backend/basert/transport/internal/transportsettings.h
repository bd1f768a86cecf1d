// The transport's settings, read from the environment each time a listening
// socket, a queue or a connect needs them (so that they can differ between
// queues of one test). A value that is not a positive number counts as the
// default; one above its limit as the limit.
#pragma once

#include <chrono>
#include <cstddef>

// What bounds the connections of one listening socket.
struct ReceiveLimits {
    // From accept, how long a peer may take to deliver the 4 length bytes
    // ($ZQS_LENGTH_TIMEOUT, 5000 ms), never more than receiveTimeout.
    std::chrono::milliseconds lengthTimeout;
    // From accept, the longest a peer may take to deliver its whole frame
    // ($ZQS_RECEIVE_TIMEOUT, 30000 ms).
    std::chrono::milliseconds receiveTimeout;
    // Open connections in all ($ZQS_CONNECTIONS, 512) and from one peer
    // address ($ZQS_PEER_CONNECTIONS, 256).
    unsigned connections;
    unsigned peerConnections;

    // How long a frame that announced bytes may take from accept: the
    // length time-out, plus a second for every 64 KiB announced, at most
    // the receive time-out.
    std::chrono::milliseconds frameAllowance(std::size_t bytes) const;
};

ReceiveLimits receiveLimits();

// The most bytes of received frames a queue holds in memory, taken in or
// still arriving ($ZQS_QUEUE_BYTES, 64 MiB).
std::size_t queueByteBound();

// How long a sender waits for its connection to be made
// ($ZQS_CONNECT_TIMEOUT, 30000 ms).
std::chrono::milliseconds connectTimeout();

// How long HaltPollClient pauses after asking a poll to stop, so that the
// poll thread sees it ($ZQS_POLL_HALT_PAUSE, 1000 ms).
std::chrono::milliseconds pollHaltPause();
