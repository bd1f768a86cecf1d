// A peer of the tests' own on a loopback port, in place of the DRDA peer:
// it answers the connect chain as the peer does (attributes, log-on and
// access granted) and keeps what it received, then takes the connection's
// further bytes as they come, counting them, and sends the chunks a test
// queues (each with a send of its own). It ends when the client closes, or
// after a bound, so that no test waits for it for ever.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dssframe.h"

namespace jdbctest {

class ScriptedPeer {
public:
    ScriptedPeer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        (void)bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        (void)::listen(listen_, 4);
        (void)getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedPeer() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        ::close(listen_);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::string service() const { return std::to_string(port_); }

    // The objects of the connect chain.
    std::vector<kvt::drda::DdmObject> connectRequest() {
        std::lock_guard<std::mutex> g(mutex_);
        return connect_;
    }
    // The bytes received after the connect.
    std::string received() {
        std::lock_guard<std::mutex> g(mutex_);
        return bytes_;
    }
    // Queues chunks to send, each with a send of its own, a little apart.
    void send(const std::vector<std::string>& chunks) {
        std::lock_guard<std::mutex> g(mutex_);
        for (const std::string& c : chunks) queue_.push_back(c);
        changed_.notify_all();
    }
    // Waits (bounded) until `count` bytes came after the connect.
    bool waitForBytes(std::size_t count) {
        std::unique_lock<std::mutex> g(mutex_);
        return changed_.wait_for(g, std::chrono::seconds(60), [&] { return bytes_.size() >= count; });
    }
    bool closedByClient() {
        std::lock_guard<std::mutex> g(mutex_);
        return closed_;
    }

private:
    void run() {
        // The accept waits in short steps, so that an end without a client is quick.
        for (int step = 0;; ++step) {
            pollfd wait{listen_, POLLIN, 0};
            if (poll(&wait, 1, 50) == 1) break;
            std::lock_guard<std::mutex> g(mutex_);
            if (stop_ || step > 1200) return;
        }
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string pending;
        bool connected = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::unique_lock<std::mutex> g(mutex_);
                if (stop_) break;
                while (!queue_.empty()) {
                    const std::string chunk = queue_.front();
                    queue_.pop_front();
                    g.unlock();
                    (void)::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    g.lock();
                }
            }
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 10) != 1) continue;
            char buffer[65536];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::lock_guard<std::mutex> g(mutex_);
                closed_ = true;
                break;
            }
            if (connected) {
                std::lock_guard<std::mutex> g(mutex_);
                bytes_.append(buffer, std::size_t(n));
                changed_.notify_all();
                continue;
            }
            pending.append(buffer, std::size_t(n));
            std::vector<kvt::drda::DdmObject> objects;
            if (kvt::drda::parseChain(pending, objects, nullptr) != kvt::drda::Parse::Ok) continue;
            connected = true;
            {
                std::lock_guard<std::mutex> g(mutex_);
                connect_ = objects;
            }
            namespace drda = kvt::drda;
            const std::string reply = drda::buildChain(
                drda::kReply, 1,
                {{drda::kExcsatrd, drda::serverAttributes()}, {drda::kSecchkrm, ""}, {drda::kSqlcard, drda::sqlcard(0, "00000")},
                 {drda::kAccrdbrm, ""}, {drda::kSqlcard, drda::sqlcard(0, "00000")}});
            (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    int listen_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<kvt::drda::DdmObject> connect_;
    std::string bytes_;
    std::deque<std::string> queue_;
    bool stop_ = false, closed_ = false;
};

}  // namespace jdbctest
