// Test support (header-only): a node of the test's own on an instance's
// channel socket, in place of kvtinstd: it answers CONNECT and DISCONNECT
// with success and each UTILITY frame with the test's answer, and keeps
// what came (the requests as the node received them, the CONNECT bodies,
// every byte), so that a test sees what a call sends and how it takes
// answers that lie.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "requestframe.h"
#include "sqle.h"
#include "sqlo.h"

namespace kvtutiltest {

// A UTILITY request as the node received it.
struct Received {
    int fd = -1;  // the connection it came on
    uint16_t type = 0;
    std::vector<uint32_t> kinds;
    std::vector<std::vector<unsigned char>> data;  // an input's bytes, an output's zeroed room
    std::string text(size_t k) const {
        return k < data.size() ? std::string(reinterpret_cast<const char*>(data[k].data()), strnlen(reinterpret_cast<const char*>(data[k].data()), data[k].size())) : "";
    }
    uint32_t u32(size_t k) const {
        uint32_t v = 0;
        if (k < data.size() && data[k].size() >= 4) std::memcpy(&v, data[k].data(), 4);
        return v;
    }
};

// The answer a node gives: every output room of the request filled from
// `outputs` (by triplet, cut or padded to the room), or raw bytes.
using Answer = std::function<std::vector<unsigned char>(const Received&)>;

inline std::vector<unsigned char> answerOf(const Received& r, int32_t sqlcode,
                                    const std::map<size_t, std::vector<unsigned char>>& outputs) {
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    ca.sqlcode = sqlcode;
    std::vector<unsigned char> bytes(KVT_SQLCA_SIZE);
    kvtSqlcaToBytes(&ca, bytes.data());
    for (size_t k = 1; k < r.kinds.size(); ++k) {
        if (!(r.kinds[k] & SQLE_KVTRA_OUTPUT)) continue;
        std::vector<unsigned char> room(r.data[k].size());
        const auto given = outputs.find(k);
        if (given != outputs.end()) std::memcpy(room.data(), given->second.data(), std::min(room.size(), given->second.size()));
        bytes.insert(bytes.end(), room.begin(), room.end());
    }
    return bytes;
}

inline std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
inline std::vector<unsigned char> u32Bytes(uint32_t v) {
    std::vector<unsigned char> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// An answer that waits (boundedly) for the caller's INTERRUPT on the
// request's connection: -952 when it came, else success.
inline std::vector<unsigned char> answerAtInterrupt(const Received& r, std::atomic<bool>& waiting) {
    waiting = true;
    std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
    uint32_t kind = 0, length = 0;
    const bool interrupted = kvtChannelReceive(r.fd, &kind, body.data(), uint32_t(body.size()), &length, 30000) == 0 &&
                             kind == KVT_CHANNEL_INTERRUPT;
    return answerOf(r, interrupted ? -952 : 0, {});
}

// A node of the test's own on the instance's channel: answers CONNECT and
// DISCONNECT with success, each UTILITY frame with the test's answer.
class FakeNode {
public:
    explicit FakeNode(const std::string& instance) : m_instance(instance) {
        EXPECT_EQ(kvtChannelListen(instance.c_str(), 0, &m_listener), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeNode() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        kvtChannelUnlisten(m_instance.c_str(), 0, m_listener);
    }
    void answer(Answer a) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_answer = std::move(a);
    }
    std::vector<Received> received() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_received;
    }
    std::vector<std::vector<unsigned char>> connects() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_connects;
    }
    // Every frame's bytes, to look for what must not travel.
    std::string allBytes() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_all;
    }

private:
    void serve() {
        while (!m_stop) {
            int fd = -1;
            if (kvtChannelAccept(m_listener, 100, &fd, nullptr) != 0) continue;
            talk(fd);
            kvtChannelClose(fd);
        }
    }
    void talk(int fd) {
        std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
        for (;;) {
            uint32_t kind = 0, length = 0;
            const int rc = kvtChannelReceive(fd, &kind, body.data(), uint32_t(body.size()), &length, 200);
            if (rc == SQLO_TIMED_OUT && !m_stop) continue;
            if (rc != 0) return;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_all.append(reinterpret_cast<const char*>(body.data()), length);
                if (kind == KVT_CHANNEL_CONNECT) m_connects.emplace_back(body.begin(), body.begin() + length);
            }
            if (kind != KVT_CHANNEL_UTILITY) {
                if (kind == KVT_CHANNEL_INTERRUPT) continue;
                sendSqlca(fd, kind, 0);
                continue;
            }
            Received r;
            r.fd = fd;
            kvt::agent::FrameSize size;
            if (kvt::agent::measureFrame(body.data(), length, size) != 0) return;
            std::vector<uint64_t> memory((size.blockBytes + 7) / 8);
            sqle_kvtra* block = kvt::agent::buildRequest(body.data(), size, memory.data());
            r.type = block->requestType;
            for (uint16_t k = 0; k < block->count; ++k) {
                const auto* p = static_cast<const unsigned char*>(block->triplet[k].data);
                r.kinds.push_back(block->triplet[k].kind);
                r.data.emplace_back(p, p + (p ? block->triplet[k].length : 0));
            }
            Answer a;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                m_received.push_back(r);
                a = m_answer;
            }
            const std::vector<unsigned char> reply = a ? a(r) : answerOf(r, 0, {});
            kvtChannelSend(fd, KVT_CHANNEL_UTILITY, reply.data(), uint32_t(reply.size()));
        }
    }
    static void sendSqlca(int fd, uint32_t kind, int32_t code) {
        sqlca ca{};
        ca.sqlcabc = sizeof ca;
        ca.sqlcode = code;
        unsigned char bytes[KVT_SQLCA_SIZE];
        kvtSqlcaToBytes(&ca, bytes);
        kvtChannelSend(fd, kind, bytes, sizeof bytes);
    }

    std::string m_instance;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    Answer m_answer;
    std::vector<Received> m_received;
    std::vector<std::vector<unsigned char>> m_connects;
    std::string m_all;
};

}  // namespace kvtutiltest
