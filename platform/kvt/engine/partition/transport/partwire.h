// The frames of a conversation between nodes (tables/partframes.def) as a
// reader sees them, without sockets: the bodies of HELLO, REQUEST, REPLY,
// INTERRUPT and INTERRUPTED, and the stream of one side's frames with the
// bytes of its DATA and CONV frames. Pure: the transport, its tests and the
// fuzzer of the frames share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvt::part {

inline constexpr uint32_t kHelloVersion = 1;
inline constexpr uint32_t kMaxBody = 65536;
inline constexpr uint32_t kHeaderSize = 272;
inline constexpr uint32_t kReplySize = 200;
inline constexpr uint32_t kMaxName = 128;  // an instance or database name in a frame
inline constexpr int kNodes = 1000;

struct Hello {
    uint32_t version = 0;
    std::string instance;
    int node = -1;
};
struct Request {
    uint32_t code = 0;
    uint8_t header[kHeaderSize] = {};
    std::string database;
    // The process of the application's home (where it connected), when the
    // requester named it: the node keeps the application's held locks while
    // that process lives. 0: not named.
    uint32_t home = 0;
};

std::vector<uint8_t> helloBody(const std::string& instance, int node);
std::vector<uint8_t> requestBody(uint32_t code, const uint8_t* header, const std::string& database,
                                 uint32_t home = 0);
// False for a body that is not exactly one of its kind (lengths checked
// before anything is copied).
bool readHello(const uint8_t* body, uint32_t length, Hello& hello);
bool readRequest(const uint8_t* body, uint32_t length, Request& request);

// One side's frames of a conversation, in order. The node's side expects
// HELLO, then REQUEST or INTERRUPT, then the requester's messages; the
// requester's side expects the node's REPLY before any data (or
// INTERRUPTED on an interrupt's connection), a REPLY once, and one more
// each time the requester armed it by answering in the conversation (a
// sub-agent's start reply, answered, then its final reply). Any other frame,
// or a body of the wrong length, is Bad: the conversation is closed.
class InboundStream {
public:
    enum class Side { Node, Requester };
    enum class Event { Hello, Request, Interrupt, Interrupted, Reply, Data, Complete, Close, Bad };

    explicit InboundStream(Side side) : m_side(side) {}

    Event take(uint32_t kind, const uint8_t* body, uint32_t length);

    // The data bytes not yet handed out (at most two frames' worth).
    std::size_t available() const { return m_data.size() - m_at; }
    // Hands out up to `n` of them.
    std::size_t read(uint8_t* to, std::size_t n);
    // Drops what is left.
    void drop() {
        m_data.clear();
        m_at = 0;
    }

    const Hello& hello() const { return m_hello; }
    const Request& request() const { return m_request; }
    const uint8_t* reply() const { return m_reply; }
    const uint8_t* interrupt() const { return m_request.header; }
    int interruptedNode() const { return m_interruptedNode; }
    bool replied() const { return m_replied; }
    // The requester answered after the node's reply: one further REPLY may come.
    void armNextReply() { m_armed = m_replied; }
    bool armed() const { return m_armed; }

private:
    Event takeNode(uint32_t kind, const uint8_t* body, uint32_t length);
    Event takeRequester(uint32_t kind, const uint8_t* body, uint32_t length);
    Event data(const uint8_t* body, uint32_t length);

    const Side m_side;
    bool m_helloSeen = false;
    bool m_started = false;   // node side: the REQUEST or INTERRUPT came
    bool m_replied = false;   // requester side: the REPLY came
    bool m_armed = false;     // requester side: a further REPLY is allowed
    bool m_bad = false;
    Hello m_hello;
    Request m_request;
    uint8_t m_reply[kReplySize] = {};
    int m_interruptedNode = -1;
    std::vector<uint8_t> m_data;
    std::size_t m_at = 0;
};

}  // namespace kvt::part
