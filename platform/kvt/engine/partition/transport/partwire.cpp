// The frames of a conversation between nodes as a reader sees them
// (partwire.h).
#include "partwire.h"

#include <cstring>

#include "kvtnumbers.h"

namespace kvt::part {

namespace {

// Little-endian whatever the host's byte order, and only the low 16 bits of `v` are kept: 258 goes
// out as bytes 2, 1.
void put16(std::vector<uint8_t>& to, uint32_t v) {
    to.push_back(uint8_t(v));
    to.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& to, uint32_t v) {
    for (int i = 0; i < 4; ++i) to.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get16(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A {u16 length, bytes} text at `at` of a body of `length` bytes: false
// when it does not lie inside or is longer than kMaxName.
bool readText(const uint8_t* body, uint32_t length, uint32_t& at, std::string& text) {
    if (length - at < 2) return false;
    const uint32_t n = get16(body + at);
    at += 2;
    if (n > kMaxName || length - at < n) return false;
    text.assign(reinterpret_cast<const char*>(body + at), n);
    at += n;
    return true;
}

}  // namespace

// Layout: version (4), name length (2), name, node (2). Instance "kvt1" gives 4 + 2 + 4 + 2 = 12
// bytes. readHello refuses a name over kMaxName bytes.
std::vector<uint8_t> helloBody(const std::string& instance, int node) {
    std::vector<uint8_t> b;
    put32(b, kHelloVersion);
    put16(b, uint32_t(instance.size()));
    b.insert(b.end(), instance.begin(), instance.end());
    put16(b, uint32_t(node));
    return b;
}

// `header` must point to kHeaderSize readable bytes.
std::vector<uint8_t> requestBody(uint32_t code, const uint8_t* header, const std::string& database,
                                 uint32_t home) {
    std::vector<uint8_t> b;
    put32(b, code);
    b.insert(b.end(), header, header + kHeaderSize);
    put16(b, uint32_t(database.size()));
    b.insert(b.end(), database.begin(), database.end());
    // The field is left out, not written as zero, when no home is named. readRequest tells the two
    // forms apart by length alone: with a 6-byte database name the body is 4 + 272 + 2 + 6 = 284
    // bytes, or 288 with a home.
    if (home) put32(b, home);
    return b;
}

bool readHello(const uint8_t* body, uint32_t length, Hello& hello) {
    if (length < 4) return false;
    uint32_t at = 4;
    hello.version = get32(body);
    // Exactly the two node bytes must remain, so trailing bytes make the body invalid. The version
    // is only stored here, not compared with kHelloVersion.
    if (!readText(body, length, at, hello.instance) || length - at != 2) return false;
    hello.node = int(get16(body + at));
    return true;
}

// `request` may be partly filled when this returns false, so its fields count only after true.
bool readRequest(const uint8_t* body, uint32_t length, Request& request) {
    if (length < 4 + kHeaderSize) return false;
    request.code = get32(body);
    std::memcpy(request.header, body + 4, kHeaderSize);
    uint32_t at = 4 + kHeaderSize;
    if (!readText(body, length, at, request.database)) return false;
    // Set explicitly because the short form of the body carries no home and returns on the next
    // line.
    request.home = 0;
    if (at == length) return true;
    // The home process, never written as 0.
    if (length - at != 4) return false;
    request.home = get32(body + at);
    return request.home != 0;
}

// Bad is sticky: after one bad frame each later call returns Bad without looking at its frame, so
// a stream that lost its order cannot come back into step.
InboundStream::Event InboundStream::take(uint32_t kind, const uint8_t* body, uint32_t length) {
    if (length > kMaxBody) m_bad = true;  // no frame is longer: the stream is not one of ours
    if (m_bad) return Event::Bad;
    const Event e = m_side == Side::Node ? takeNode(kind, body, length) : takeRequester(kind, body, length);
    if (e == Event::Bad) m_bad = true;
    return e;
}

// Two flags drive the order: m_helloSeen, then m_started. Once started, a second HELLO or REQUEST
// falls to the default case and is Bad.
InboundStream::Event InboundStream::takeNode(uint32_t kind, const uint8_t* body, uint32_t length) {
    if (!m_helloSeen) {
        if (kind != KVT_PART_HELLO || !readHello(body, length, m_hello)) return Event::Bad;
        m_helloSeen = true;
        return Event::Hello;
    }
    if (!m_started) {
        if (kind == KVT_PART_REQUEST) {
            if (!readRequest(body, length, m_request)) return Event::Bad;
            m_started = true;
            return Event::Request;
        }
        if (kind == KVT_PART_INTERRUPT && length == kHeaderSize) {
            // An interrupt shares the request's header field, which interrupt() hands out; the
            // request's code, database and home keep their defaults.
            std::memcpy(m_request.header, body, kHeaderSize);
            m_started = true;
            return Event::Interrupt;
        }
        return Event::Bad;
    }
    switch (kind) {
    case KVT_PART_DATA:
    case KVT_PART_CONV:
        return data(body, length);
    case KVT_PART_COMPLETE:
        return length == 0 ? Event::Complete : Event::Bad;
    case KVT_PART_CLOSE:
        return length == 0 ? Event::Close : Event::Bad;
    default:
        return Event::Bad;
    }
}

InboundStream::Event InboundStream::takeRequester(uint32_t kind, const uint8_t* body, uint32_t length) {
    switch (kind) {
    case KVT_PART_REPLY:
        // A second reply of the same node would fill another's slot,
        // unless the requester armed it.
        if ((m_replied && !m_armed) || length != kReplySize) return Event::Bad;
        std::memcpy(m_reply, body, kReplySize);
        m_replied = true;
        // Arming is used up by one reply, so a third REPLY needs another armNextReply().
        m_armed = false;
        return Event::Reply;
    case KVT_PART_DATA:
    case KVT_PART_CONV:
        return m_replied ? data(body, length) : Event::Bad;
    case KVT_PART_COMPLETE:
        return length == 0 && m_replied ? Event::Complete : Event::Bad;
    case KVT_PART_CLOSE:
        // Unlike COMPLETE, CLOSE is accepted before any reply: a node may end the conversation
        // without answering.
        return length == 0 ? Event::Close : Event::Bad;
    case KVT_PART_INTERRUPTED:
        if (m_replied || length != 2) return Event::Bad;
        m_interruptedNode = int(get16(body));
        return m_interruptedNode < kNodes ? Event::Interrupted : Event::Bad;
    default:
        return Event::Bad;
    }
}

InboundStream::Event InboundStream::data(const uint8_t* body, uint32_t length) {
    // The transport reads a frame only when what it holds is handed out;
    // a stream that piles up more than two frames is not one of its.
    if (available() + length > 2 * kMaxBody) return Event::Bad;
    // Bytes already read are cut off only when new ones arrive, so read() merely moves m_at. With
    // 100 bytes held and 40 read, 60 move to the front before the new body is appended.
    if (m_at > 0) {
        m_data.erase(m_data.begin(), m_data.begin() + std::ptrdiff_t(m_at));
        m_at = 0;
    }
    m_data.insert(m_data.end(), body, body + length);
    return Event::Data;
}

std::size_t InboundStream::read(uint8_t* to, std::size_t n) {
    const std::size_t k = n < available() ? n : available();
    // With nothing to copy the vector's data() may be null, which memcpy must not be given.
    if (k) std::memcpy(to, m_data.data() + m_at, k);
    m_at += k;
    // Once the last byte is handed out, buffer and offset both restart at zero.
    if (m_at == m_data.size()) drop();
    return k;
}

}  // namespace kvt::part
