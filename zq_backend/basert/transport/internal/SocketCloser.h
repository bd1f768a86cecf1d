// SocketCloser: closes the sockets of a receiver's finished connections on a
// thread of its own, so that the receiving thread goes back to accepting at
// once. On loopback a close carries the connection's end through the
// network stack inline: about half of what a connection costs the thread
// that accepts it.
//
// A descriptor handed over stays open until the thread closes it, so its
// number is not reused meanwhile; take it out of every epoll set first.
// flush() returns once every descriptor handed over is closed. When many
// wait, close() closes in the caller, so that descriptors never pile up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class SocketCloser {
public:
    // Starts the thread: 0, or the errno of the failure (then close()
    // closes in the caller).
    int start();
    // Flushes, then ends the thread.
    ~SocketCloser();

    void close(int fd);
    void flush();

private:
    void run(std::stop_token stop);
    static void closeNow(int fd);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<int> pending_;
    // Taken off pending_ and not yet closed.
    std::size_t closing_ = 0;
    std::jthread thread_;
};
